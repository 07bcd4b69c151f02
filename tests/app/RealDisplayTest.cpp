// The main window on a real X server with no window manager (an Xvfb the tests' main()
// starts): what offscreen tests cannot see. A paste while no program owns the clipboard, the
// first activation that a user's click must bring, the context menu on a row, and the Pinging
// box driven over the accessibility bus as a screen reader drives it.
#include "support/RealDisplay.h"
#include "app/OutputTab.h"
#include "app/TForm_Main.h"
#include "common/ui/PanelBar.h"
#include "documents/ui/InputTab.h"
#include "generator/ui/GeneratorTab.h"
#include "iplist/ListText.h"
#include "iplist/ui/HostListView.h"
#include "ping/RunController.h"
#include "ping/ui/PingTab.h"
#include "session/Session.h"
#include "support/ScriptedEcho.h"
#include "support/TestSupport.h"
#include "trace/ui/TraceTab.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

class RealDisplayWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!RealDisplay::available())
            GTEST_SKIP() << qPrintable(RealDisplay::unavailableReason());
        ASSERT_TRUE(folder.isValid());
        form = std::make_unique<TForm_Main>(folder.path());
    }

    void TearDown() override
    {
        EXPECT_TRUE(TestSupport::waitForWorkers());
        form.reset();
    }

    // A left click where a user would give one: into the middle of the Ping view.
    void clickIntoTheWindow()
    {
        const QPoint at = form->TabSheet_Ping->ListView->mapToGlobal(
            form->TabSheet_Ping->ListView->rect().center());
        ASSERT_TRUE(RealDisplay::click(at.x(), at.y(), 1)) << "no XTEST extension";
    }

    // Shown as the program shows it, and started.
    void start()
    {
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(TestSupport::pumpUntil([this] { return form->activated(); }));
    }

    QTemporaryDir folder;
    std::unique_ptr<TForm_Main> form;
};

// Without a window manager nobody gives a new window the focus: the window asks for it, and
// its first activation starts the program (the remembered list loaded, the Ping tab shown).
TEST_F(RealDisplayWindow, TheWindowStartsWithoutAWindowManager)
{
    start();
    EXPECT_TRUE(form->isActiveWindow());
    EXPECT_EQ(form->PageControl->currentWidget(), form->TabSheet_Ping);
    EXPECT_GT(form->TabSheet_Ping->ListView->model()->rowCount(), 0)
        << "the list was loaded and shown";
}

// A window shown without taking the focus starts at the user's first click into it.
TEST_F(RealDisplayWindow, TheFirstActivationComesWithTheFirstClick)
{
    form->setAttribute(Qt::WA_ShowWithoutActivating);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTest::qWait(200);
    ASSERT_FALSE(form->activated()) << "nothing gave it the focus yet";
    clickIntoTheWindow();
    EXPECT_TRUE(TestSupport::pumpUntil([this] { return form->activated(); }));
    EXPECT_TRUE(form->isActiveWindow());
    EXPECT_EQ(form->PageControl->currentWidget(), form->TabSheet_Ping);
}

// While no program owns the clipboard, each paste path of each editor leaves the program
// running and the text as it was; Shift+Insert still flips the Input editor's Insert mark.
TEST_F(RealDisplayWindow, APasteWithAnEmptyClipboardChangesNothingInAnyEditor)
{
    start();
    const QMimeData *offered = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(!offered || offered->formats().isEmpty()) << "something owns the clipboard";

    form->PageControl->setCurrentWidget(form->TabSheet_Input);
    form->TabSheet_Input->RichEdit_Input->setPlainText(QStringLiteral("127.0.0.1"));
    ASSERT_EQ(form->TabSheet_Input->StatusBar_Input->panelText(2), QStringLiteral("Insert"));
    form->TabSheet_Input->RichEdit_Input->setFocus();
    QTest::keyClick(form->TabSheet_Input->RichEdit_Input, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(form->TabSheet_Input->StatusBar_Input->panelText(2), QStringLiteral("Overwrite"));
    QTest::keyClick(form->TabSheet_Input->RichEdit_Input, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form->TabSheet_Input->RichEdit_Input->toPlainText(), QStringLiteral("127.0.0.1"));

    struct Editor
    {
        const char *name;
        QWidget *tab;
        QWidget *keys;  // where the keys go
        QWidget *mouse; // where the middle button pastes the selection
        std::function<QString()> text;
    };
    auto plain = [](QPlainTextEdit *edit) { return [edit] { return edit->toPlainText(); }; };
    auto line = [](QComboBox *combo) { return [combo] { return combo->currentText(); }; };
    TForm_Main &f = *form;
    const Editor editors[] = {
        {"Input", f.TabSheet_Input, f.TabSheet_Input->RichEdit_Input,
         f.TabSheet_Input->RichEdit_Input->viewport(), plain(f.TabSheet_Input->RichEdit_Input)},
        {"Output", f.TabSheet_Output, f.TabSheet_Output->RichEdit_Output,
         f.TabSheet_Output->RichEdit_Output->viewport(), plain(f.TabSheet_Output->RichEdit_Output)},
        {"Output, shell log", f.TabSheet_Output, f.TabSheet_Output->RichEdit_Output1,
         f.TabSheet_Output->RichEdit_Output1->viewport(),
         plain(f.TabSheet_Output->RichEdit_Output1)},
        {"Output, trace lookups", f.TabSheet_Output, f.TabSheet_Output->RichEdit_Output2,
         f.TabSheet_Output->RichEdit_Output2->viewport(),
         plain(f.TabSheet_Output->RichEdit_Output2)},
        {"generated addresses", f.TabSheet_Gen, f.TabSheet_Gen->RichEdit_Gen,
         f.TabSheet_Gen->RichEdit_Gen->viewport(), plain(f.TabSheet_Gen->RichEdit_Gen)},
        {"Destination", f.TabSheet_Trace, f.TabSheet_Trace->Edit_Trace->lineEdit(),
         f.TabSheet_Trace->Edit_Trace->lineEdit(), line(f.TabSheet_Trace->Edit_Trace)},
        {"SubNet Mask", f.TabSheet_Gen, f.TabSheet_Gen->ComboBox_Mask->lineEdit(),
         f.TabSheet_Gen->ComboBox_Mask->lineEdit(), line(f.TabSheet_Gen->ComboBox_Mask)},
    };
    for (const Editor &editor : editors) {
        SCOPED_TRACE(editor.name);
        form->PageControl->setCurrentWidget(editor.tab);
        editor.keys->setFocus();
        const QString before = editor.text();
        QTest::keyClick(editor.keys, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(editor.keys, Qt::Key_Insert, Qt::ShiftModifier);
        QTest::mouseClick(editor.mouse, Qt::MiddleButton, {}, QPoint(5, 5));
        if (auto *edit = qobject_cast<QPlainTextEdit *>(editor.keys)) {
            // The context menu offers no Paste; its action would call the editor's paste().
            std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
            for (QAction *action : menu->actions()) {
                if (action->objectName() == QLatin1String("edit-paste")) {
                    EXPECT_FALSE(action->isEnabled());
                }
            }
            edit->paste();
        } else if (auto *field = qobject_cast<QLineEdit *>(editor.keys)) {
            field->paste();
        }
        QTest::qWait(20);
        EXPECT_EQ(editor.text(), before);
    }

    // A clipboard with text still pastes.
    QGuiApplication::clipboard()->setText(QStringLiteral("127.0.0.9"));
    form->PageControl->setCurrentWidget(form->TabSheet_Input);
    form->TabSheet_Input->RichEdit_Input->setFocus();
    form->TabSheet_Input->RichEdit_Input->moveCursor(QTextCursor::End);
    QTest::keyClick(form->TabSheet_Input->RichEdit_Input, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form->TabSheet_Input->RichEdit_Input->toPlainText(),
              QStringLiteral("127.0.0.1127.0.0.9"));
    form->PageControl->setCurrentWidget(form->TabSheet_Trace);
    form->TabSheet_Trace->Edit_Trace->lineEdit()->setFocus();
    form->TabSheet_Trace->Edit_Trace->lineEdit()->selectAll();
    QTest::keyClick(form->TabSheet_Trace->Edit_Trace->lineEdit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form->TabSheet_Trace->Edit_Trace->currentText(), QStringLiteral("127.0.0.9"));
}

// A real right click on a row selects it and opens the menu with that row's host; a click
// on an item runs it.
TEST_F(RealDisplayWindow, TheContextMenuOpensOnARowAndItsItemsWork)
{
    start();
    QTableView *table = form->TabSheet_Ping->ListView->tableView();
    ASSERT_GT(table->model()->rowCount(), 0);
    const QString name = table->model()->index(0, 0).data().toString();
    const QString number = table->model()->index(0, 1).data().toString();
    const QPoint row =
        table->viewport()->mapToGlobal(table->visualRect(table->model()->index(0, 0)).center());
    ASSERT_TRUE(RealDisplay::click(row.x(), row.y(), 3));
    ASSERT_TRUE(
        TestSupport::pumpUntil([this] { return form->TabSheet_Ping->PopupMenu->isVisible(); }));
    EXPECT_EQ(form->TabSheet_Ping->ListView->selectedRow(), 0);
    EXPECT_EQ(form->TabSheet_Ping->TracebyIPName1->text(), QStringLiteral("Trace    ") + name);
    EXPECT_EQ(form->TabSheet_Ping->TracebyIPNumber1->text(), QStringLiteral("Trace    ") + number);
    EXPECT_EQ(form->TabSheet_Ping->OpenhttpIPNumber1->text(), QStringLiteral("http://") + number);

    const QRect item =
        form->TabSheet_Ping->PopupMenu->actionGeometry(form->TabSheet_Ping->TracebyIPNumber1);
    const QPoint at = form->TabSheet_Ping->PopupMenu->mapToGlobal(item.center());
    ASSERT_TRUE(RealDisplay::click(at.x(), at.y(), 1));
    EXPECT_TRUE(
        TestSupport::pumpUntil([this] { return !form->TabSheet_Ping->PopupMenu->isVisible(); }));
    EXPECT_EQ(form->PageControl->currentWidget(), form->TabSheet_Trace);
    EXPECT_EQ(form->TabSheet_Trace->Edit_Trace->currentText(), number);
}

// An accessibility client's run of the box's Toggle action, over the bus (atspi-toggle.py):
// its exit status and what it said, once it ended or was ended after its time.
struct ClientRun
{
    int status = -1;
    QString said;
};

ClientRun toggleOverTheBus(const QString &boxName, const char *wanted)
{
    QProcess client;
    client.setProgram(QStringLiteral("/usr/bin/python3"));
    client.setArguments({QStringLiteral(VEXMAR_ATSPI_CLIENT),
                         QString::number(QCoreApplication::applicationPid()), boxName,
                         QLatin1String(wanted), QStringLiteral("20")});
    client.start();
    // The window answers the client's calls: it must be served while the client runs.
    const bool ended =
        TestSupport::pumpUntil([&client] { return client.state() == QProcess::NotRunning; }, 30000);
    if (!ended) {
        client.kill();
        client.waitForFinished(5000);
        return {-1, QStringLiteral("the client did not end")};
    }
    return {client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1,
            QString::fromUtf8(client.readAllStandardOutput() + client.readAllStandardError())};
}

// Why the accessibility client cannot run here, or nothing when it can.
QString accessibilityClientMissing()
{
    if (!RealDisplay::accessibilityBus())
        return RealDisplay::accessibilityUnavailableReason();
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), QStringLiteral("import gi; gi.require_version('Atspi', "
                                                      "'2.0'); from gi.repository import Atspi")});
    if (!probe.waitForFinished(20000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0)
        return QStringLiteral("no AT-SPI client library for Python (gir1.2-atspi-2.0, "
                              "python3-gi): ") +
               QString::fromUtf8(probe.readAllStandardError()).trimmed();
    return {};
}

// The Toggle action that screen readers and automation tools use on a check box changes its
// state without a click. On the Pinging box it starts a pass and stops it, as a click does:
// a box that shows checked always has its pass.
TEST_F(RealDisplayWindow, ThePingingBoxToggledOverTheAccessibilityBusStartsAndStopsAPass)
{
    if (const QString missing = accessibilityClientMissing(); !missing.isEmpty()) {
        if (RealDisplay::required())
            FAIL() << missing.toStdString();
        GTEST_SKIP() << missing.toStdString();
    }
    ScriptedNetwork network;
    RunController &run = form->session().ping();
    run.setEchoOpener(network.opener());
    start();
    ParseInput({QStringLiteral("a = 198.18.1.1"), QStringLiteral("b = 198.18.1.2"),
                QStringLiteral("c = 198.18.1.3")},
               form->session().hosts());
    network.closeGate();
    QCheckBox *box = form->TabSheet_Ping->CheckBox_Ping;

    const ClientRun on = toggleOverTheBus(box->text(), "checked");
    ASSERT_EQ(on.status, 0) << on.said.toStdString();
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(run.isPingChecked());
    EXPECT_EQ(run.runMessage(), QStringLiteral("Pinging ... "));
    EXPECT_EQ(run.workerCount(), 2) << "a pass runs";
    EXPECT_TRUE(TestSupport::pumpUntil([&] { return network.waiting() == 2; }))
        << "its workers ping";

    const ClientRun off = toggleOverTheBus(box->text(), "unchecked");
    ASSERT_EQ(off.status, 0) << off.said.toStdString();
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(run.isPingChecked());
    EXPECT_EQ(run.runMessage(), QStringLiteral("Shutting threads ... ")) << "the pass stops";
    network.openGate();
    EXPECT_TRUE(TestSupport::pumpUntil([&] { return run.isIdle(); }));
    EXPECT_FALSE(box->isChecked());
}

} // namespace
