// The list commands on the real main window: the editor's marks, the caption, the tabs and
// the status bars, with scripted dialogs; the real boxes and dialogs as they are made; the
// example list beside the program.
#include "app/TForm_Main.h"
#include "documents/ui/InputTab.h"
#include "generator/ui/GeneratorTab.h"
#include "ping/ui/PingTab.h"
#include "ping/ui/SetupTab.h"
#include "support/StartedWindow.h"

#include "ScriptedDialogs.h"
#include "common/TempFileTest.h"
#include "common/TextCodec.h"
#include "common/ui/PanelBar.h"
#include "documents/DocumentNames.h"
#include "documents/ListDocument.h"
#include "documents/ui/WidgetDocumentDialogs.h"
#include "iplist/HostTable.h"
#include "iplist/HostTableModel.h"
#include "iplist/ListText.h"
#include "iplist/ui/HostListView.h"
#include "lookup/DnsWalk.h"
#include "lookup/QStringPrinter.h"
#include "lookup/ScriptedResolverBackend.h"
#include "ping/RunController.h"
#include "session/Session.h"
#include "support/ScriptedEcho.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

class DocumentWindow : public TempFileTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        form = std::make_unique<TForm_Main>(m_dir.path());
        form->session().ping().setEchoOpener(network.opener());
        form->TabSheet_Input->document().setDialogs(dialogs);
        appDir = form->AppDir;
        ASSERT_TRUE(TestSupport::showStarted(*form));
    }

    void TearDown() override
    {
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor is taken back";
        EXPECT_TRUE(TestSupport::waitForWorkers());
        form.reset();
    }

    QStringList editorLines() const
    {
        QStringList lines;
        for (QTextBlock b = form->TabSheet_Input->RichEdit_Input->document()->begin(); b.isValid();
             b = b.next())
            lines.append(b.text());
        return lines;
    }
    QString inputPanel(int panel) const
    {
        return form->TabSheet_Input->StatusBar_Input->panelText(panel);
    }
    int rows() const { return form->TabSheet_Ping->ListView->model()->rowCount(); }
    void typeInput(const QString &text)
    {
        form->PageControl->setCurrentWidget(form->TabSheet_Input);
        form->TabSheet_Input->RichEdit_Input->setFocus();
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(form->TabSheet_Input->RichEdit_Input, Qt::Key_Return);
            QTest::keyClicks(form->TabSheet_Input->RichEdit_Input, lines[i]);
        }
    }

    ScriptedNetwork network;
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm_Main> form;
    QString appDir;
};

const QString Prefix = DocumentNames::captionPrefix();

// No example lies beside the program here: the start gives the empty list its name.
TEST_F(DocumentWindow, StartsAsTheLayoutSays)
{
    EXPECT_EQ(form->TabSheet_Setup->Edit_File->text(), QStringLiteral("noname.IP"));
    EXPECT_EQ(form->TabSheet_Input->document().fileName(), QStringLiteral("noname.IP"));
    EXPECT_EQ(form->windowTitle(), Prefix + QStringLiteral("noname.IP"));
    EXPECT_EQ(inputPanel(0), QStringLiteral("1:1"));
    EXPECT_EQ(inputPanel(1), QString());
    EXPECT_EQ(inputPanel(2), QStringLiteral("Insert"));
    EXPECT_FALSE(form->TabSheet_Input->RichEdit_Input->overwriteMode());
}

TEST_F(DocumentWindow, TypingMarksTheTextAndTheInsertKeyFlipsTheMarkAndTheEditorsMode)
{
    typeInput(QStringLiteral("h1"));
    EXPECT_EQ(inputPanel(1), QStringLiteral("Modified"));
    EXPECT_EQ(inputPanel(0), QStringLiteral("1:3"));

    QTest::keyClick(form->TabSheet_Input->RichEdit_Input, Qt::Key_Insert);
    EXPECT_EQ(inputPanel(2), QStringLiteral("Overwrite"));
    EXPECT_TRUE(form->TabSheet_Input->RichEdit_Input->overwriteMode());
    QTest::keyClick(form->TabSheet_Input->RichEdit_Input, Qt::Key_Home);
    QTest::keyClicks(form->TabSheet_Input->RichEdit_Input, QStringLiteral("x"));
    EXPECT_EQ(form->TabSheet_Input->RichEdit_Input->toPlainText(), QStringLiteral("x1"))
        << "typed over";

    QTest::keyClick(form->TabSheet_Input->RichEdit_Input, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(inputPanel(2), QStringLiteral("Insert"));
    EXPECT_FALSE(form->TabSheet_Input->RichEdit_Input->overwriteMode());
}

TEST_F(DocumentWindow, OpenShowsTheFileInTheCaptionTheEditorAndThePingView)
{
    QDir(m_dir.path()).mkdir(QStringLiteral("Lists"));
    const QString file = appDir + QStringLiteral("Lists/Office.IP");
    put(file, "; office\r\nh1 = 10.0.0.1\r\nh2 = 10.0.0.2\r\n");
    dialogs.openPath = file;

    form->ToolButton2->click();

    EXPECT_EQ(form->windowTitle(), Prefix + QStringLiteral("Lists/Office.IP"));
    EXPECT_EQ(form->TabSheet_Setup->Edit_File->text(), file);
    EXPECT_EQ(editorLines(),
              QStringList({QStringLiteral("; office"), QStringLiteral("h1 = 10.0.0.1"),
                           QStringLiteral("h2 = 10.0.0.2")}));
    EXPECT_EQ(inputPanel(1), QString());
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(form->TabSheet_Ping->StatusBar_Ping->panelText(1), QStringLiteral("2"));
    EXPECT_EQ(form->TabSheet_Ping->StatusBar_Ping->panelText(6), QString());
    EXPECT_EQ(form->PageControl->currentWidget(), form->TabSheet_Ping);
}

TEST_F(DocumentWindow, NewAndSaveOnTheWindow)
{
    typeInput(QStringLiteral("h1"));
    dialogs.answers = {DocumentDialogs::Answer::No};
    form->ToolButton1->click();
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Save modified [noname.IP] ?")});
    EXPECT_TRUE(form->TabSheet_Input->RichEdit_Input->document()->isEmpty());
    EXPECT_EQ(form->TabSheet_Setup->Edit_File->text(), QStringLiteral("noname.IP"));
    EXPECT_EQ(form->windowTitle(), Prefix + QStringLiteral("noname.IP"));
    EXPECT_EQ(inputPanel(1), QString());
    EXPECT_EQ(form->PageControl->currentWidget(), form->TabSheet_Input);

    typeInput(QStringLiteral("h2"));
    dialogs.savePath = appDir + QStringLiteral("n.IP");
    form->ToolButton3->click();
    EXPECT_EQ(dialogs.savedFrom, QStringList{QStringLiteral("noname.IP")});
    EXPECT_EQ(get(appDir + QStringLiteral("n.IP")), QByteArray("h2\r\n"));
    EXPECT_EQ(form->TabSheet_Setup->Edit_File->text(), appDir + QStringLiteral("n.IP"));
    EXPECT_EQ(form->windowTitle(), Prefix + QStringLiteral("n.IP"));
    EXPECT_EQ(inputPanel(1), QString());
}

TEST_F(DocumentWindow, PingButtonSendsTheEditedTextToThePingView)
{
    typeInput(QStringLiteral("a\nb = 127.0.0.2\n; note"));
    form->TabSheet_Input->Button5->click();
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(form->TabSheet_Ping->StatusBar_Ping->panelText(1), QStringLiteral("2"));
    EXPECT_EQ(form->PageControl->currentWidget(), form->TabSheet_Ping);
    EXPECT_EQ(inputPanel(1), QStringLiteral("Modified"));
    EXPECT_FALSE(form->session().ping().isPingChecked());
}

// The walk is ended by the reload before the list it walks is replaced.
TEST_F(DocumentWindow, PingButtonEndsARunningDnsWalkFirst)
{
    auto backend = std::make_shared<ScriptedResolverBackend>();
    backend->otherwise(ScriptedResolverBackend::found({QStringLiteral("10.0.0.9")},
                                                      ScriptedResolverBackend::Timing::Held));
    form->session().lookups().setResolverBackend(backend);
    typeInput(QStringLiteral("alpha\nbeta"));
    form->TabSheet_Input->Button5->click();
    form->TabSheet_Ping->Button_DNS->click();
    ASSERT_TRUE(form->session().lookups().isRunning());
    ASSERT_EQ(backend->heldCount(), 1);

    typeInput(QStringLiteral("\ngamma"));
    form->TabSheet_Input->Button5->click();

    EXPECT_FALSE(form->session().lookups().isRunning());
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(form->TabSheet_Ping->ListView->model()->index(0, 1).data().toString(),
              QStringLiteral("alpha"));
}

// CR LF and LF, Windows-1252 accents and a no-break space, through the real editor: what is
// opened, saved and opened again reads the same.
TEST_F(DocumentWindow, AListOpensSavesAndOpensAgainUnchanged)
{
    const QString windowsFile = appDir + QStringLiteral("windows.IP");
    put(windowsFile, "; Liste f\xFCr B\xFCro\r\nrouter = 10.0.0.1 ; caf\xE9\xA0"
                     "bar\nh\xE9te\r\n");
    const QStringList expected = {QString::fromUtf8("; Liste f\xC3\xBCr B\xC3\xBCro"),
                                  QString::fromUtf8("router = 10.0.0.1 ; caf\xC3\xA9\xC2\xA0"
                                                    "bar"),
                                  QString::fromUtf8("h\xC3\xA9te")};
    dialogs.openPath = windowsFile;
    form->ToolButton2->click();
    ASSERT_EQ(editorLines(), expected);

    const QString savedFile = appDir + QStringLiteral("saved.IP");
    dialogs.savePath = savedFile;
    form->ToolButton3->click();
    EXPECT_EQ(get(savedFile), TextCodec::encodeLines(expected));

    form->TabSheet_Input->RichEdit_Input->clear();
    form->TabSheet_Input->document().setInputModified(false);
    dialogs.openPath = savedFile;
    form->ToolButton2->click();
    EXPECT_EQ(editorLines(), expected);
    EXPECT_EQ(form->TabSheet_Ping->ListView->model()->index(1, 4).data().toString(),
              QString::fromUtf8(" caf\xC3\xA9\xC2\xA0"
                                "bar"));
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

// Runs step on every pass of the window's queue while the test's command runs.
class EveryPump
{
public:
    explicit EveryPump(std::function<void()> step)
    {
        QObject::connect(&m_timer, &QTimer::timeout, std::move(step));
        m_timer.start(0);
    }

private:
    QTimer m_timer;
};

QByteArray longListFile(int lines, const char *prefix)
{
    QByteArray bytes;
    for (int i = 0; i < lines; ++i)
        bytes += prefix + QByteArray::number(i) + " = 127.0." + QByteArray::number(i / 256) + '.' +
                 QByteArray::number(i % 256) + (i % 2 ? "\r\n" : "\n");
    return bytes;
}

// A long list goes into the editor in parts with the window served between them. Meanwhile
// the text takes no keys, and New, Open, ">> Ping  " and both ">> Input  " do nothing; the
// text ends up whole, with no undo history and the caret at its start, as after a short one.
TEST_F(DocumentWindow, OpenOfALongListServesTheWindowAndTakesNoSecondListCommand)
{
    constexpr int Lines = 3 * 4096 + 5;
    const QString file = appDir + QStringLiteral("long.IP");
    put(file, longListFile(Lines, "h"));
    const QString other = appDir + QStringLiteral("other.IP");
    put(other, "other\r\n");
    dialogs.openPath = file;
    typeInput(QStringLiteral("typed"));
    dialogs.answers = {DocumentDialogs::Answer::No};

    int servedWhileWritten = 0;
    {
        EveryPump during([&] {
            if (!form->TabSheet_Input->RichEdit_Input->isReadOnly())
                return;
            ++servedWhileWritten;
            dialogs.openPath = other;
            form->ToolButton1->click();
            form->ToolButton2->click();
            form->TabSheet_Input->Button5->click();
            form->TabSheet_Ping->Button_PingToInput->click();
            form->TabSheet_Gen->Button4->click(); // the generator's ">> Input  "
            QTest::keyClicks(form->TabSheet_Input->RichEdit_Input, QStringLiteral("x"));
        });
        form->ToolButton2->click();
    }

    EXPECT_GT(servedWhileWritten, 2);
    EXPECT_EQ(dialogs.openedIn.size(), 1) << "no second Open";
    EXPECT_EQ(dialogs.questions.size(), 1) << "no prompt of New";
    EXPECT_EQ(form->TabSheet_Setup->Edit_File->text(), file);
    const QStringList lines = editorLines();
    ASSERT_EQ(lines.size(), Lines);
    EXPECT_EQ(lines.front(), QStringLiteral("h0 = 127.0.0.0"));
    EXPECT_EQ(lines.back(), QStringLiteral("h12292 = 127.0.48.4"));
    EXPECT_EQ(lines.filter(QStringLiteral("x")).size(), 0) << "no key went into the text";
    EXPECT_EQ(rows(), Lines);
    EXPECT_FALSE(form->TabSheet_Input->RichEdit_Input->isReadOnly());
    EXPECT_FALSE(form->TabSheet_Input->RichEdit_Input->document()->isUndoAvailable());
    EXPECT_EQ(form->TabSheet_Input->RichEdit_Input->textCursor().position(), 0);
    EXPECT_EQ(inputPanel(1), QString());
}

// A close asked for while the list loads would offer to save half of it; it is carried out
// once the list is whole, and then there is nothing to ask.
TEST_F(DocumentWindow, ACloseDuringOpenWaitsForTheWholeList)
{
    constexpr int Lines = 2 * 4096 + 1;
    const QString file = appDir + QStringLiteral("long.IP");
    const QByteArray bytes = longListFile(Lines, "h");
    put(file, bytes);
    dialogs.openPath = file;
    dialogs.answers = {DocumentDialogs::Answer::Yes, DocumentDialogs::Answer::Yes};
    bool closedInside = true;
    {
        EveryPump during([&] {
            if (form->TabSheet_Input->RichEdit_Input->isReadOnly() && form->isVisible())
                closedInside = form->close();
        });
        form->ToolButton2->click();
    }
    EXPECT_FALSE(closedInside);
    EXPECT_EQ(editorLines().size(), Lines);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 5000));
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_EQ(get(file), bytes) << "the file is as it was";
}

// Pinging checked, or "1 x Ping" clicked, while ">> Ping  " serves the window: the passes are
// ended before the new list replaces the table their workers use, and Pinging is left as the
// reload found it.
TEST_F(DocumentWindow, PassesStartedDuringThePingButtonsWorkEndBeforeTheListIsReplaced)
{
    typeInput(QStringLiteral("a = 127.0.0.1\nb = 127.0.0.2"));
    form->TabSheet_Input->Button5->click();
    typeInput(QStringLiteral("\nc = 127.0.0.3"));
    int started = 0;
    int servedWhilePinging = 0;
    bool hadToStopIt = false;
    {
        EveryPump during([&] {
            if (!form->session().gate().isRunning(CommandGate::Command::ListCommand))
                return;
            if (form->TabSheet_Ping->CheckBox_Ping->isChecked() && ++servedWhilePinging > 400) {
                hadToStopIt = true; // the reload would wait for ever
                form->TabSheet_Ping->CheckBox_Ping->click();
            }
            if (form->session().ping().isIdle() && started < 2) {
                ++started;
                if (started == 1)
                    form->TabSheet_Ping->CheckBox_Ping->click();
                else
                    form->TabSheet_Ping->Button_1Ping->click();
            }
        });
        form->TabSheet_Input->Button5->click();
    }
    EXPECT_EQ(started, 2);
    EXPECT_FALSE(hadToStopIt);
    EXPECT_TRUE(form->session().ping().isIdle());
    EXPECT_FALSE(form->TabSheet_Ping->CheckBox_Ping->isChecked());
    ASSERT_EQ(rows(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(form->TabSheet_Ping->Hosts->rowImage(row), HostTableModel::NotVisitedImage)
            << row;
    EXPECT_EQ(form->TabSheet_Ping->ListView->model()->index(2, 0).data().toString(),
              QStringLiteral("c"));
}

TEST_F(DocumentWindow, TheHiddenFileNameFieldShowsTheDocumentsName)
{
    EXPECT_EQ(form->TabSheet_Setup->Edit_File->text(), form->TabSheet_Input->document().fileName());
    form->TabSheet_Input->document().setFileName(QStringLiteral("/lists/other.IP"));
    EXPECT_EQ(form->TabSheet_Setup->Edit_File->text(), QStringLiteral("/lists/other.IP"));
    form->TabSheet_Input->document().setFileName(QStringLiteral("noname.IP"));
    EXPECT_EQ(form->TabSheet_Setup->Edit_File->text(), QStringLiteral("noname.IP"));
}

TEST(DocumentBoxes, ThePromptAndTheReservedNameBoxAreConfirmations)
{
    const auto prompt = WidgetDocumentDialogs::confirmationBox(
        nullptr, QStringLiteral("Save modified [a.IP] ?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(prompt->windowTitle(), QStringLiteral("Confirm"));
    EXPECT_EQ(prompt->icon(), QMessageBox::Question);
    EXPECT_EQ(prompt->text(), QStringLiteral("Save modified [a.IP] ?"));
    EXPECT_EQ(prompt->standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(prompt->escapeButton(), prompt->button(QMessageBox::Cancel));

    const auto reserved =
        WidgetDocumentDialogs::confirmationBox(nullptr, QStringLiteral("r"), QMessageBox::Ok);
    EXPECT_EQ(reserved->windowTitle(), QStringLiteral("Confirm"));
    EXPECT_EQ(reserved->icon(), QMessageBox::Question);
    EXPECT_EQ(reserved->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(reserved->escapeButton(), reserved->button(QMessageBox::Ok));
}

TEST(DocumentBoxes, EscapeAnswersThePromptWithCancel)
{
    const auto prompt = WidgetDocumentDialogs::confirmationBox(
        nullptr, QStringLiteral("q"), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    prompt->show();
    QTest::keyClick(prompt.get(), Qt::Key_Escape);
    EXPECT_EQ(prompt->result(), QMessageBox::Cancel);
}

TEST(DocumentBoxes, TheFileDialogsOfferIpListsAndAddTheExtension)
{
    QTemporaryDir dir;
    const QString current = dir.filePath(QStringLiteral("a.IP"));
    for (const QFileDialog::AcceptMode mode : {QFileDialog::AcceptOpen, QFileDialog::AcceptSave}) {
        const auto dialog = WidgetDocumentDialogs::fileDialog(nullptr, mode, current);
        EXPECT_EQ(dialog->acceptMode(), mode);
        EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("IP address list (*.IP)")});
        EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("IP"));
        EXPECT_EQ(dialog->directory().absolutePath(), QDir(dir.path()).absolutePath());
    }
    EXPECT_EQ(
        WidgetDocumentDialogs::fileDialog(nullptr, QFileDialog::AcceptOpen, current)->fileMode(),
        QFileDialog::ExistingFile);
}

// The list a first start shows: beside the program, every form of line, loopback only.
TEST(ExampleList, LiesBesideTheProgramAndPingsOnlyThisMachine)
{
    QString error;
    const auto lines = TextCodec::readLinesFile(
        QStringLiteral(VEXMAR_PROGRAM_DIR "/") + DocumentNames::exampleFileName(), &error);
    ASSERT_TRUE(lines) << error.toStdString();
    HostTable table;
    ParseInput(*lines, table);
    EXPECT_GT(table.CommentCount, 0);
    EXPECT_LT(table.IPCount, lines->size()) << "lines that give no entry";
    bool nameAlone = false, described = false;
    for (int i = 1; i <= table.IPCount; ++i) {
        const TIPadr &entry = table.IPList[i];
        if (entry.Busy)
            continue;
        EXPECT_TRUE(entry.IPNumber == QLatin1String("localhost") ||
                    entry.IPNumber.startsWith(QLatin1String("127.")))
            << entry.IPNumber.toStdString();
        nameAlone = nameAlone || entry.IPName == entry.IPNumber;
        described = described || !entry.Description.isEmpty();
    }
    EXPECT_TRUE(nameAlone);
    EXPECT_TRUE(described);
}

} // namespace
