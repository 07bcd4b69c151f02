// The Ping tab's ">> Input  " on a real editor: the lines, the bulk change, the busy state.
#include "iplist/ui/ListToInputController.h"
#include "documents/ui/EditorText.h"
#include "iplist/HostTableModel.h"
#include "iplist/ListText.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Joins the controller to a real button and editor and to a list of three entries. Tests start the
// write by a click or by a direct call, and look inside it through duringTheWrite().
class ListToInput : public ::testing::Test
{
protected:
    // Three entries, one of them a comment, so no localhost is added and the written text has
    // exactly three lines. The old text differs from it in content and line count.
    void SetUp() override
    {
        ParseInput(
            {QStringLiteral("; lab"), QStringLiteral("a = 10.0.0.1 ; first"), QStringLiteral("b")},
            hosts);
        editor->setPlainText(QStringLiteral("old text\nof two lines"));
        window.show();
    }

    // Runs probe once from inside the first pump of the next write.
    void duringTheWrite(const std::function<void()> &probe)
    {
        QTimer::singleShot(0, &window, probe);
    }

    // Declared first and so destroyed last. It owns the button and the editor as their parent, and
    // both must outlive input and controller, which are declared further down.
    QWidget window;
    QPushButton *button = new QPushButton(QStringLiteral(">> Input  "), &window);
    QPlainTextEdit *editor = new QPlainTextEdit(&window);
    HostList hosts;
    HostTableModel rows{hosts};
    int tabShown = 0;
    CommandGate gate;
    EditorText input{editor};
    ListToInputController controller{hosts, gate, button, input, [this] { ++tabShown; }};
};

// The old text's lines: a few, and more than the editor gives up in one slice.
class ListToInputOverOldText : public ListToInput, public ::testing::WithParamInterface<int>
{};

TEST_P(ListToInputOverOldText, TheClickReplacesTheEditorsTextInOneUndoableChange)
{
    QStringList old;
    for (int i = 0; i < GetParam(); ++i)
        old << QStringLiteral("old line %1").arg(i);
    editor->setPlainText(old.join(u'\n'));
    // Created after setPlainText(), so the count covers the write alone.
    QSignalSpy changes(editor, &QPlainTextEdit::textChanged);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(editor->toPlainText().toStdString(), "; lab\na = 10.0.0.1 ;  first\nb = b");
    EXPECT_EQ(tabShown, 1);
    EXPECT_EQ(changes.count(), 1);
    // setPlainText() clears the undo history, so a single undo that restores the old lines shows
    // that the whole write is one step.
    editor->undo();
    EXPECT_EQ(editor->toPlainText(), old.join(u'\n'));
}

INSTANTIATE_TEST_SUITE_P(OldLines, ListToInputOverOldText, ::testing::Values(2, 10000),
                         [](const auto &info) {
                             // gtest allows only letters, digits and underscores in these names.
                             // 10000 lines lie above the bound of 4096 and 2 below it.
                             return info.param > 4096 ? "longer_than_a_slice" : "a_few_lines";
                         });

TEST_F(ListToInput, WhileWritingTheCursorIsBusyAndTheEditorTakesNoKeys)
{
    // The three values start as they are when idle, so the checks fail if the probe never ran.
    Qt::CursorShape shape = Qt::ArrowCursor;
    bool readOnly = false;
    bool writing = false;
    duringTheWrite([&] {
        shape = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape()
                                               : Qt::ArrowCursor;
        readOnly = editor->isReadOnly();
        writing = controller.isWriting();
    });
    controller.IPListToInput();
    EXPECT_EQ(shape, Qt::WaitCursor);
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(writing);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(editor->isReadOnly());
    EXPECT_FALSE(controller.isWriting());
    EXPECT_TRUE(editor->updatesEnabled());
}

TEST_F(ListToInput, ASecondClickDuringTheWriteIsIgnored)
{
    // The click arrives while the first write is still under way. Three blocks and one tab change
    // afterwards show that it neither added lines nor started a second write.
    duringTheWrite([&] { button->click(); });
    controller.IPListToInput();
    EXPECT_EQ(editor->document()->blockCount(), 3);
    EXPECT_EQ(tabShown, 1);
}

TEST_F(ListToInput, TheTableAndItsRowsStayAsTheyAre)
{
    HostVisit visit;
    visit.verdict = HostVisit::Verdict::Good;
    visit.status = HostVisit::Status::Ok;
    visit.requests = visit.good = 1;
    // Entries count from 1 and model rows from 0, so entry 2, host b, is row 1 in the checks
    // below.
    hosts.publishVisit(2, visit);
    const HostTable before = hosts.table();
    // Both spies start after the visit is published; otherwise its own row update could be counted
    // as a change made by the write.
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    controller.IPListToInput();
    EXPECT_EQ(hosts.table().IPList, before.IPList);
    EXPECT_EQ(rows.rowImage(1), HostTableModel::GoodImage);
    EXPECT_EQ(rows.rowText(1, HostTableModel::StatusColumn), QStringLiteral(" OK "));
    EXPECT_EQ(changed.count() + reset.count(), 0);
}

} // namespace
