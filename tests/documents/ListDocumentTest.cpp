// The list document without widgets: the save prompt, New, Open, Save and the reload over a
// scripted editor text, scripted dialogs and a run control over the scripted echo facility.
#include "documents/ListDocument.h"

#include "ScriptedDialogs.h"
#include "common/TempFileTest.h"
#include "documents/DocumentNames.h"
#include "documents/InputText.h"
#include "iplist/HostTableModel.h"
#include "lookup/QStringPrinter.h"
#include "ping/RunController.h"
#include "support/RowName.h"
#include "support/ScriptedEcho.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using Answer = DocumentDialogs::Answer;

// The editor's text as lines; every change raises the change event, as the editor does.
class ScriptedInput : public InputText
{
public:
    std::function<void()> changed;
    QStringList text;

    QStringList lines() const override { return text; }
    void setLines(const QStringList &lines) override
    {
        text = lines;
        changed();
    }
    void clear() override
    {
        text.clear();
        changed();
    }
    void type(const QString &line)
    {
        text.append(line);
        changed();
    }
};

class ListDocumentTest : public TempFileTest
{
public:
    using TempFileTest::put; // for the cases that make files

protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        appDir = m_dir.path() + QLatin1Char('/');
        document.setAppDir(appDir);
        input.changed = [this] { document.RichEdit_InputChange(); };
    }

    void TearDown() override
    {
        network.openGate();
        run.StopPingThreads();
        EXPECT_TRUE(TestSupport::waitForWorkers());
    }

    // The editor holds lines, the Ping view shows them, and the text counts as unchanged.
    void showList(const QStringList &lines, const QString &fileName)
    {
        input.setLines(lines);
        document.ReloadIPList();
        document.setFileName(fileName);
        document.UpdateCaption();
        document.setInputModified(false);
    }

    QStringList rowNames() const
    {
        QStringList names;
        for (int row = 0; row < hosts.rowCount(); ++row)
            names.append(hosts.rowText(row, HostTableModel::IPNameColumn));
        return names;
    }

    // The state a failed command must leave as it was.
    struct Snapshot
    {
        QStringList text;
        QStringList rows;
        bool modified;
        QString fileName;
        QString caption;
        bool operator==(const Snapshot &) const = default;
    };
    Snapshot snapshot() const
    {
        return {input.text, rowNames(), document.inputModified(), document.fileName(),
                document.caption()};
    }

    QString appDir;
    HostList list;
    HostTableModel hosts{list};
    ScriptedNetwork network;
    CommandGate gate;
    RunController run{list, gate, network.opener()};
    ScriptedInput input;
    ScriptedDialogs dialogs;
    ListDocument document{run, input, dialogs};
};

const QString Prefix = DocumentNames::captionPrefix();

// What the prompt does, by the state of the text and the name in use.
struct PromptCase
{
    const char *title;
    bool modified;
    const char *name; // below the program's folder when it begins with "@/"
    QList<Answer> answers;
    bool asks;
    bool goesOn;
    bool writes; // the file of that name, in the current folder for a bare name
};

void PrintTo(const PromptCase &c, std::ostream *os)
{
    *os << c.title;
}

class Prompt : public ListDocumentTest, public ::testing::WithParamInterface<PromptCase>
{};

TEST_P(Prompt, AsksOnlyAboutChangedTextOfAListThatMayBeWritten)
{
    const PromptCase &c = GetParam();
    const QString savedCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    QString name = QString::fromUtf8(c.name);
    if (name.startsWith(QLatin1String("@/")))
        name = appDir + name.mid(2);
    input.type(QStringLiteral("h1 = 10.0.0.1"));
    document.setInputModified(c.modified);
    document.setFileName(name);
    dialogs.answers = c.answers;

    const bool goesOn = document.AskSaveModified();
    QDir::setCurrent(savedCurrent);

    EXPECT_EQ(goesOn, c.goesOn);
    EXPECT_EQ(dialogs.questions,
              c.asks ? QStringList{QStringLiteral("Save modified [") + name + QStringLiteral("] ?")}
                     : QStringList());
    EXPECT_EQ(get(m_dir.filePath(QFileInfo(name).fileName())),
              c.writes ? QByteArray("h1 = 10.0.0.1\r\n") : QByteArray());
    EXPECT_EQ(document.inputModified(), c.modified) << "the callers clear it themselves";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Prompt,
    ::testing::Values(
        PromptCase{"unchanged text", false, "@/a.IP", {Answer::Yes}, false, true, false},
        // The example asks like any other list; its Yes goes to the save dialog, here
        // cancelled, and the command waits.
        PromptCase{"the example, Yes", true, "@/Example.IP", {Answer::Yes}, true, false, false},
        PromptCase{"the example, No", true, "@/Example.IP", {Answer::No}, true, true, false},
        PromptCase{"the example in other case", true, "@/eXAMPLE.ip", {}, true, false, false},
        PromptCase{"Yes with a bare name", true, "noname.IP", {Answer::Yes}, true, true, true},
        PromptCase{"Yes with a full path", true, "@/a.IP", {Answer::Yes}, true, true, true},
        PromptCase{"No", true, "@/a.IP", {Answer::No}, true, true, false},
        PromptCase{"Cancel", true, "@/a.IP", {Answer::Cancel}, true, false, false}),
    [](const auto &info) { return TestSupport::rowName(info.param.title); });

TEST_F(ListDocumentTest, YesAtThePromptOnTheExampleWritesTheTextUnderTheNameChosen)
{
    const QString example = appDir + QStringLiteral("Example.IP");
    put(example, "localhost\r\n");
    document.setFileName(DocumentNames::upperAscii(example)); // any letter case
    input.type(QStringLiteral("x"));
    dialogs.answers = {Answer::Yes};
    dialogs.savePath = appDir + QStringLiteral("mine.IP");

    EXPECT_TRUE(document.AskSaveModified());
    EXPECT_EQ(dialogs.savedFrom, QStringList{QStringLiteral("noname.IP")}) << "a new name";
    EXPECT_EQ(get(appDir + QStringLiteral("mine.IP")), QByteArray("x\r\n"));
    EXPECT_EQ(get(example), QByteArray("localhost\r\n"));
    EXPECT_EQ(document.fileName(), appDir + QStringLiteral("mine.IP"));
}

TEST_F(ListDocumentTest, NewEmptiesTheTextUnderTheBareNameAndLeavesThePingViewAlone)
{
    showList({QStringLiteral("h1 = 10.0.0.1"), QStringLiteral("h2 = 10.0.0.2")},
             appDir + QStringLiteral("a.IP"));
    input.type(QStringLiteral("h3"));
    dialogs.answers = {Answer::No};
    QSignalSpy pages(&document, &ListDocument::pageRequested);

    document.New();

    EXPECT_TRUE(input.text.isEmpty());
    EXPECT_EQ(document.fileName(), QStringLiteral("noname.IP"));
    EXPECT_EQ(document.caption(), Prefix + QStringLiteral("noname.IP"));
    EXPECT_FALSE(document.inputModified()) << "cleared after the clear's change event";
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages[0][0].value<ListDocument::Page>(), ListDocument::Page::Input);
    EXPECT_EQ(rowNames(), QStringList({QStringLiteral("h1"), QStringLiteral("h2")}));
}

TEST_F(ListDocumentTest, CancelAtThePromptChangesNothing)
{
    showList({QStringLiteral("h1")}, appDir + QStringLiteral("a.IP"));
    input.type(QStringLiteral("h2"));
    const Snapshot before = snapshot();

    document.New(); // no answers scripted: Cancel
    EXPECT_EQ(snapshot(), before);
    document.Open();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(dialogs.questions.size(), 2);
    EXPECT_TRUE(dialogs.openedIn.isEmpty());
}

TEST_F(ListDocumentTest, OpenLoadsTheFileNamesItAndShowsItWhilePingingStaysOff)
{
    QDir(m_dir.path()).mkdir(QStringLiteral("Lists"));
    const QString file = appDir + QStringLiteral("Lists/Office.IP");
    put(file, "; office\r\nh1 = 10.0.0.1 ; desk\nh2\r\n");
    dialogs.openPath = file;
    QSignalSpy busy(&document, &ListDocument::busyCursor);
    QSignalSpy pages(&document, &ListDocument::pageRequested);

    document.Open();

    EXPECT_TRUE(dialogs.questions.isEmpty()) << "the text was unchanged";
    EXPECT_EQ(input.text,
              QStringList({QStringLiteral("; office"), QStringLiteral("h1 = 10.0.0.1 ; desk"),
                           QStringLiteral("h2")}));
    EXPECT_EQ(document.fileName(), file);
    EXPECT_EQ(document.caption(), Prefix + QStringLiteral("Lists/Office.IP"));
    EXPECT_FALSE(document.inputModified());
    EXPECT_EQ(rowNames(),
              QStringList({QStringLiteral(" office"), QStringLiteral("h1"), QStringLiteral("h2")}));
    EXPECT_TRUE(run.isIdle());
    EXPECT_EQ(run.runMessage(), QString());
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages[0][0].value<ListDocument::Page>(), ListDocument::Page::Ping);
    ASSERT_EQ(busy.count(), 2);
    EXPECT_TRUE(busy[0][0].toBool());
    EXPECT_FALSE(busy[1][0].toBool());
}

TEST_F(ListDocumentTest, YesThenCancelInTheOpenDialogKeepsTheFileWrittenAndTheTextModified)
{
    const QString file = appDir + QStringLiteral("a.IP");
    showList({QStringLiteral("h1")}, file);
    input.type(QStringLiteral("h2"));
    dialogs.answers = {Answer::Yes};

    document.Open(); // openPath unset: Cancel

    EXPECT_EQ(get(file), QByteArray("h1\r\nh2\r\n"));
    EXPECT_TRUE(document.inputModified());
    EXPECT_EQ(dialogs.openedIn, QStringList{file});
    EXPECT_EQ(document.fileName(), file);
}

// The order of the reload while pinging runs: the stop, the lookups' cancel while the old
// table still stands (twice: lookups started while the reload serves the window end too), the
// messages, the new rows, and pinging again over them.
TEST_F(ListDocumentTest, OpenWhilePingingStopsLoadsAndPingsTheNewList)
{
    showList({QStringLiteral("h1 = 10.0.0.1"), QStringLiteral("h2 = 10.0.0.2"),
              QStringLiteral("h3 = 10.0.0.3")},
             appDir + QStringLiteral("a.IP"));
    run.setPingChecked(true);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return network.requests() > 0; }));
    const QString file = appDir + QStringLiteral("b.IP");
    put(file, "n1 = 10.9.0.1\r\nn2 = 10.9.0.2\r\nn3 = 10.9.0.3\r\n");
    dialogs.openPath = file;
    QStringList rowsAtCancel;
    bool pingingAtCancel = true;
    int cancels = 0;
    document.setCancelLookups([&] {
        ++cancels;
        pingingAtCancel = run.isPingChecked();
        rowsAtCancel = rowNames();
    });
    QSignalSpy messageSpy(&run, &RunController::runMessageChanged);

    document.Open();

    EXPECT_EQ(cancels, 2) << "at the start, and again just before the table is replaced";
    EXPECT_FALSE(pingingAtCancel);
    EXPECT_EQ(rowsAtCancel,
              QStringList({QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3")}));
    EXPECT_EQ(rowNames(),
              QStringList({QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("n3")}));
    EXPECT_TRUE(run.isPingChecked());
    QStringList messages;
    for (const QList<QVariant> &signal : messageSpy)
        messages.append(signal[0].toString());
    // "Reading IP ... " stands until the tick that closes the stopped pass clears it.
    const QStringList expected = {QStringLiteral("Reading IP ... "), QString(),
                                  QStringLiteral("Displaying IP ... "), QString(),
                                  QStringLiteral("Pinging ... ")};
    ASSERT_GE(messages.size(), expected.size());
    EXPECT_EQ(messages.mid(messages.size() - expected.size()), expected);
    EXPECT_TRUE(TestSupport::pumpUntil([&] { return network.requests("10.9.0.1") > 0; }));
}

TEST_F(ListDocumentTest, ReloadSendsTheEditedTextAndKeepsPingingOffWhenItWasOff)
{
    showList({QStringLiteral("h1")}, appDir + QStringLiteral("a.IP"));
    input.type(QStringLiteral("h2 = 10.0.0.2"));
    int cancels = 0;
    document.setCancelLookups([&] { ++cancels; });

    document.Button5Click();

    EXPECT_EQ(cancels, 2);
    EXPECT_EQ(rowNames(), QStringList({QStringLiteral("h1"), QStringLiteral("h2")}));
    EXPECT_EQ(hosts.rowImage(1), HostTableModel::NotVisitedImage);
    EXPECT_TRUE(run.isIdle());
    EXPECT_TRUE(document.inputModified()) << "the reload is no save";
    EXPECT_EQ(network.requests(), 0);
}

// Files Open cannot take: each is reported and leaves the text, the rows, the mark, the name
// and the caption as they were.
struct UnreadableCase
{
    const char *title;
    std::function<void(const QString &path)> make;
    const char *reason;
};

void PrintTo(const UnreadableCase &c, std::ostream *os)
{
    *os << c.title;
}

class UnreadableFile : public ListDocumentTest, public ::testing::WithParamInterface<UnreadableCase>
{};

TEST_P(UnreadableFile, OpenReportsItAndKeepsTheListInUse)
{
    showList({QStringLiteral("h1"), QStringLiteral("h2")}, appDir + QStringLiteral("a.IP"));
    input.type(QStringLiteral("h3"));
    const Snapshot before = snapshot();
    const QString file = appDir + QStringLiteral("bad.IP");
    GetParam().make(file);
    dialogs.openPath = file;
    dialogs.answers = {Answer::No};
    QSignalSpy busy(&document, &ListDocument::busyCursor);

    document.ToolButton2Click();

    EXPECT_EQ(snapshot(), before);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(file)) << dialogs.errors[0].toStdString();
    EXPECT_TRUE(dialogs.errors[0].contains(QLatin1String(GetParam().reason)))
        << dialogs.errors[0].toStdString();
    EXPECT_EQ(run.runMessage(), QString());
    ASSERT_EQ(busy.count(), 2);
    EXPECT_FALSE(busy[1][0].toBool());
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableFile,
    ::testing::Values(
        UnreadableCase{"missing", [](const QString &) {}, "No such file"},
        UnreadableCase{"binary",
                       [](const QString &path) {
                           ListDocumentTest::put(path, QByteArray("MZ\x90\0\x03\0\0\0", 8));
                       },
                       "not a text file"},
        UnreadableCase{"a list with a NUL inside",
                       [](const QString &path) {
                           ListDocumentTest::put(path, QByteArray("h1\r\nh\0002\r\nh3\r\n", 13));
                       },
                       "not a text file"},
        // Taken for what it is without reading it: 50 MB (here of NUL bytes, made sparse).
        UnreadableCase{"50 MB",
                       [](const QString &path) {
                           QFile file(path);
                           ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                           ASSERT_TRUE(file.resize(50 * 1024 * 1024));
                       },
                       "larger than 16 MB"},
        UnreadableCase{"a line far too long",
                       [](const QString &path) {
                           ListDocumentTest::put(path, "h1\r\n" + QByteArray(65537, 'a') + "\r\n");
                       },
                       "line of more than 65536 characters"},
        // Short lines, few megabytes, but far more of them than any list holds.
        UnreadableCase{"a million lines",
                       [](const QString &path) {
                           QByteArray lines;
                           for (int i = 0; i < 1000000; ++i)
                               lines += "h\r\n";
                           ListDocumentTest::put(path, lines);
                       },
                       "more than 262144 lines"},
        UnreadableCase{"a folder", [](const QString &path) { ASSERT_TRUE(QDir().mkdir(path)); },
                       "not a file"},
        // Nobody writes into it: reading it would wait for good.
        UnreadableCase{"a pipe",
                       [](const QString &path) {
                           ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
                       },
                       "not a file"}),
    [](const auto &info) { return TestSupport::rowName(info.param.title); });

TEST_F(ListDocumentTest, OpenWhilePingingThatFailsToReadLeavesPingingStopped)
{
    showList({QStringLiteral("h1 = 10.0.0.1"), QStringLiteral("h2 = 10.0.0.2"),
              QStringLiteral("h3 = 10.0.0.3")},
             appDir + QStringLiteral("a.IP"));
    run.setPingChecked(true);
    dialogs.openPath = appDir + QStringLiteral("missing.IP");

    document.ToolButton2Click();

    EXPECT_EQ(dialogs.errors.size(), 1);
    EXPECT_FALSE(run.isPingChecked());
    EXPECT_EQ(rowNames(),
              QStringList({QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3")}));
}

TEST_F(ListDocumentTest, AFailedWriteAtThePromptEndsNewBeforeItChangesAnything)
{
    showList({QStringLiteral("h1")}, appDir + QStringLiteral("no/such/folder/a.IP"));
    input.type(QStringLiteral("h2"));
    const Snapshot before = snapshot();
    dialogs.answers = {Answer::Yes};
    QSignalSpy pages(&document, &ListDocument::pageRequested);

    document.ToolButton1Click();

    EXPECT_EQ(snapshot(), before);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(before.fileName)) << dialogs.errors[0].toStdString();
    EXPECT_EQ(pages.count(), 0);
}

TEST_F(ListDocumentTest, AFailedSaveLeavesTheOldFileWholeAndTheDocumentAsItWas)
{
    const QString file = appDir + QStringLiteral("keep.IP");
    put(file, "old = 10.0.0.1\r\n");
    showList({QStringLiteral("h1")}, appDir + QStringLiteral("a.IP"));
    input.setLines(QStringList(2000, QStringLiteral("h = 10.0.0.1 ; a long enough line")));
    const Snapshot before = snapshot();
    dialogs.savePath = file;
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.isSet());
        document.ToolButton3Click();
    }
    EXPECT_EQ(get(file), QByteArray("old = 10.0.0.1\r\n"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.IP")});
    EXPECT_EQ(snapshot(), before);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(file)) << dialogs.errors[0].toStdString();
}

TEST_F(ListDocumentTest, SaveWritesTheChosenFileAndNamesIt)
{
    showList({QStringLiteral("h1")}, QStringLiteral("noname.IP"));
    input.type(QString::fromUtf8("kr\xC3\xA1l = 10.0.0.2"));
    const QString file = appDir + QStringLiteral("Saved.IP");
    dialogs.savePath = file;

    document.Save();

    EXPECT_EQ(dialogs.savedFrom, QStringList{QStringLiteral("noname.IP")});
    EXPECT_EQ(get(file), QByteArray("h1\r\nkr\xC3\xA1l = 10.0.0.2\r\n"));
    EXPECT_EQ(document.fileName(), file);
    EXPECT_EQ(document.caption(), Prefix + QStringLiteral("Saved.IP"));
    EXPECT_FALSE(document.inputModified());
}

TEST_F(ListDocumentTest, SaveCancelledWritesNothingAndKeepsTheMark)
{
    const QString elsewhere = QStringLiteral("/elsewhere/a.IP");
    showList({QStringLiteral("h1")}, elsewhere);
    input.type(QStringLiteral("h2"));
    document.setFileName(appDir + QStringLiteral("Lists/a.IP")); // the caption is behind

    document.Save();

    EXPECT_EQ(dialogs.savedFrom.size(), 1);
    EXPECT_TRUE(document.inputModified());
    EXPECT_EQ(document.caption(), Prefix + QStringLiteral("Lists/a.IP")) << "computed again";
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ListDocumentTest, SavingTheExampleShowsTheBoxThenTheDialogAndNeverWritesIt)
{
    const QString example = appDir + QStringLiteral("Example.IP");
    put(example, "localhost\r\n");
    showList({QStringLiteral("localhost")}, example);
    input.type(QStringLiteral("h2"));

    document.Save(); // the dialog cancelled
    EXPECT_EQ(dialogs.told,
              QStringList{QStringLiteral("\"Example.IP\" is reserved name for showing example.")});
    EXPECT_EQ(dialogs.savedFrom, QStringList{QStringLiteral("noname.IP")});
    EXPECT_EQ(get(example), QByteArray("localhost\r\n"));
    EXPECT_TRUE(document.inputModified()) << "the edits are still there and still unsaved";
    EXPECT_EQ(document.fileName(), example);

    dialogs.savePath = appDir + QStringLiteral("Lists/mine.IP");
    QDir(appDir).mkpath(QStringLiteral("Lists"));
    document.Save();
    EXPECT_EQ(get(appDir + QStringLiteral("Lists/mine.IP")), QByteArray("localhost\r\nh2\r\n"));
    EXPECT_EQ(get(example), QByteArray("localhost\r\n"));
    EXPECT_FALSE(document.inputModified());
    EXPECT_EQ(document.fileName(), appDir + QStringLiteral("Lists/mine.IP"));
    EXPECT_EQ(document.caption(), Prefix + QStringLiteral("Lists/mine.IP"));
}

// Once the example were the name in use, its later edits would be dropped unasked.
TEST_F(ListDocumentTest, TheExampleCannotBeChosenInTheSaveDialogEither)
{
    const QString example = appDir + QStringLiteral("Example.IP");
    put(example, "localhost\r\n");
    const QString file = appDir + QStringLiteral("a.IP");
    showList({QStringLiteral("h1")}, file);
    input.type(QStringLiteral("h2"));
    dialogs.savePath = appDir + QStringLiteral("EXAMPLE.IP");

    document.Save();

    EXPECT_EQ(dialogs.told.size(), 1);
    EXPECT_EQ(get(example), QByteArray("localhost\r\n"));
    EXPECT_FALSE(QFile::exists(appDir + QStringLiteral("EXAMPLE.IP")));
    EXPECT_EQ(document.fileName(), file);
    EXPECT_TRUE(document.inputModified());
}

TEST_F(ListDocumentTest, TheInsertKeyFlipsTheMarkWithAnyModifiers)
{
    QSignalSpy marks(&document, &ListDocument::insertMarkChanged);
    EXPECT_EQ(document.insertMark(), QStringLiteral("Insert"));
    document.RichEdit_InputKeyDown(ListDocument::InsertKey, Qt::NoModifier);
    EXPECT_EQ(document.insertMark(), QStringLiteral("Overwrite"));
    document.RichEdit_InputKeyDown(ListDocument::InsertKey, Qt::ShiftModifier);
    EXPECT_EQ(document.insertMark(), QStringLiteral("Insert"));
    document.RichEdit_InputKeyDown(46, Qt::NoModifier); // Delete
    EXPECT_EQ(document.insertMark(), QStringLiteral("Insert"));
    EXPECT_EQ(marks.count(), 2);
}

TEST_F(ListDocumentTest, TheStartUpLoadReadsTheNamedFileOrSaysItCouldNot)
{
    const QString file = appDir + QStringLiteral("Example.IP");
    put(file, "localhost\r\n127.0.0.1");
    document.setFileName(file);
    ASSERT_TRUE(document.loadStartupList());
    EXPECT_EQ(input.text, QStringList({QStringLiteral("localhost"), QStringLiteral("127.0.0.1")}));

    document.setFileName(appDir + QStringLiteral("gone.IP"));
    EXPECT_FALSE(document.loadStartupList());
    EXPECT_EQ(input.text.size(), 2);
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

} // namespace
