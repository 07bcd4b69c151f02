// Every writer of a whole file onto a disk that fills up while it writes (a tmpfs of its own):
// the list's Save, the settings file, the Ping view's and the history's exports, and
// vexmar-cli's -o in every format and command. Each keeps the old file whole, leaves no
// temporary beside it and says why: the window where it tells its errors, vexmar-cli in one
// line on stderr with exit status 2.
#include "app/MainWindowSettings.h"
#include "app/PingViewExport.h"
#include "app/TForm_Main.h"
#include "cli/CliSupport.h"
#include "documents/ListDocument.h"
#include "documents/ScriptedDialogs.h"
#include "documents/ui/InputTab.h"
#include "history/History.h"
#include "history/HistoryProbe.h"
#include "history/ui/HistoryPane.h"
#include "iplist/HostList.h"
#include "iplist/ListText.h"
#include "iplist/ui/HostListView.h"
#include "ping/IcmpAccess.h"
#include "ping/ui/PingTab.h"
#include "session/Session.h"
#include "support/RowName.h"
#include "support/StartedWindow.h"
#include "support/TestSupport.h"
#include "support/TinyDisk.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString NoSpace = QStringLiteral("No space left on device");

// What the program told of the failed write: vexmar-cli's exit status and stderr, or the text
// the window showed (status -1).
struct Told
{
    int status = -1;
    QString text;
};

class WholeWrites;

struct WriterRow
{
    const char *name;
    const char *target; // the file written, under the tiny disk
    QByteArray old;     // what it held before
    qint64 room;        // bytes the disk still takes when the write begins: the first part
    std::function<Told(WholeWrites &, const QString &target)> write;
    bool icmp = false; // it pings
};

void PrintTo(const WriterRow &row, std::ostream *out)
{
    *out << row.name;
}

QByteArray description()
{
    return QByteArray(200, 'd');
}

// Hosts on loopback with long descriptions, so that every output is some pages long.
QByteArray loopbackList(int hosts)
{
    QByteArray text;
    for (int i = 1; i <= hosts; ++i)
        text += "h" + QByteArray::number(i) + " = 127.0.0." + QByteArray::number(i) + " ; " +
                description() + "\r\n";
    return text;
}

class WholeWrites : public ::testing::TestWithParam<WriterRow>
{
public:
    void SetUp() override
    {
        if (const QString reason = TinyDisk::unavailableReason(); !reason.isEmpty()) {
            if (TestSupport::netlabRequired())
                FAIL() << reason.toStdString();
            GTEST_SKIP() << reason.toStdString();
        }
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(disk.mount(256)) << disk.error().toStdString();
    }

    void TearDown() override
    {
        if (form) {
            EXPECT_TRUE(TestSupport::waitForWorkers());
            form.reset();
        }
    }

    // Fills the disk but for the row's room: the write that follows gets that far.
    void fillDisk() { EXPECT_TRUE(disk.fill(GetParam().room)) << disk.error().toStdString(); }

    // The window of an installed program, started; its settings file in the user's folder,
    // which lies on the tiny disk when settingsOnDisk holds.
    TForm_Main &window(bool settingsOnDisk = false)
    {
        EXPECT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("bin"))));
        EXPECT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("share/vexmar"))));
        config = std::make_unique<TestSupport::ScopedEnvironment>(
            "XDG_CONFIG_HOME",
            (settingsOnDisk ? disk.path() : folder.filePath(QStringLiteral("config")))
                .toLocal8Bit());
        data = std::make_unique<TestSupport::ScopedEnvironment>(
            "XDG_DATA_HOME", folder.filePath(QStringLiteral("data")).toLocal8Bit());
        form = std::make_unique<TForm_Main>(folder.filePath(QStringLiteral("bin")));
        form->FormStorage->setFailureReport(
            [this](const QString &text) { settingsFailures << text; });
        EXPECT_TRUE(TestSupport::showStarted(*form, form->TabSheet_Ping));
        return *form;
    }

    // vexmar-cli with the arguments (%OUT% the target), run once the disk is full.
    Told cli(QStringList arguments, const QString &target)
    {
        arguments.replaceInStrings(QStringLiteral("%OUT%"), target);
        fillDisk();
        const CliSupport::Result run = CliSupport::run(arguments, 60000);
        return {run.status, QString::fromUtf8(run.err)};
    }

    QString list(const QByteArray &text)
    {
        const QString path = folder.filePath(QStringLiteral("hosts.IP"));
        EXPECT_TRUE(CliSupport::writeFile(path, text));
        return path;
    }

    QTemporaryDir folder;
    TinyDisk disk;
    std::unique_ptr<TestSupport::ScopedEnvironment> config, data;
    std::unique_ptr<TForm_Main> form;
    QStringList settingsFailures;
};

TEST_P(WholeWrites, KeepTheOldFileWholeAndSayWhy)
{
    const WriterRow &row = GetParam();
    if (row.icmp && probeIcmpAccess() == IcmpAccess::None) {
        if (TestSupport::netlabRequired())
            FAIL() << "this machine cannot send ICMP";
        GTEST_SKIP() << "this machine cannot send ICMP (no raw or datagram ICMP sockets)";
    }
    const QString target = disk.path() + u'/' + QString::fromLatin1(row.target);
    const QString targetFolder = QFileInfo(target).path();
    ASSERT_TRUE(QDir().mkpath(targetFolder));
    ASSERT_TRUE(CliSupport::writeFile(target, row.old));

    const Told told = row.write(*this, target);
    if (HasFatalFailure())
        return;

    EXPECT_TRUE(told.text.contains(target)) << told.text.toStdString();
    EXPECT_TRUE(told.text.contains(NoSpace)) << told.text.toStdString();
    if (told.status != -1) {
        EXPECT_EQ(told.status, 2) << told.text.toStdString();
        // Beside what the command tells as it goes (the lookups' answers, the hops).
        const QStringList lines = told.text.split(u'\n').filter(NoSpace);
        ASSERT_EQ(lines.size(), 1) << told.text.toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("vexmar-cli: "))) << told.text.toStdString();
        EXPECT_TRUE(told.text.endsWith(lines[0] + u'\n')) << "the last line";
    }
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), row.old) << "the old file, whole";
    EXPECT_EQ(QDir(targetFolder).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QFileInfo(target).fileName()})
        << "no temporary left beside it";
}

Told saveTheList(WholeWrites &t, const QString &target)
{
    TForm_Main &form = t.window();
    ScriptedDialogs dialogs;
    dialogs.savePath = target;
    form.TabSheet_Input->document().setDialogs(dialogs);
    form.TabSheet_Input->RichEdit_Input->setPlainText(QString::fromLatin1(loopbackList(100)));
    t.fillDisk();
    form.ToolButton3->click();
    EXPECT_FALSE(form.TabSheet_Input->document().fileName() == target)
        << "a list that was not written does not take its name";
    return {-1, dialogs.errors.join(u'\n')};
}

// The old file holds a section of notes that every write keeps: the new file is as long.
QByteArray oldSettings()
{
    QByteArray text = "[TForm_Main]\r\nFormVersion=54\r\n[Notes]\r\n";
    for (int i = 0; i < 100; ++i)
        text += "note" + QByteArray::number(i) + '=' + description() + "\r\n";
    return text;
}

Told closeTheWindow(WholeWrites &t, const QString &)
{
    TForm_Main &form = t.window(true);
    t.fillDisk();
    EXPECT_TRUE(form.close()) << "the close goes on";
    return {-1, t.settingsFailures.join(u'\n')};
}

Told exportThePingView(WholeWrites &t, const QString &target)
{
    TForm_Main &form = t.window();
    QString shown;
    form.viewExport().setExportDialogs([target] { return target; },
                                       [&shown](const QString &text) { shown = text; });
    ParseInput(QString::fromLatin1(loopbackList(100)).split(QStringLiteral("\r\n")),
               form.session().hosts());
    t.fillDisk();
    form.viewExport().exportAction()->trigger();
    return {-1, shown};
}

Told exportTheHistory(WholeWrites &t, const QString &target)
{
    TForm_Main &form = t.window();
    ParseInput({QStringLiteral("h1 = 127.0.0.1"), QStringLiteral("h2 = 127.0.0.2")},
               form.session().hosts());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Five seconds apart: a row of the file each.
    for (int i = 0; i < 200; ++i) {
        HostVisit visit;
        visit.verdict = HostVisit::Verdict::Good;
        visit.requests = visit.good = 4;
        visit.minMs = 1;
        visit.maxMs = 3;
        visit.sumMs = 8;
        visit.whenMs = now - (200 - i) * 5000;
        form.session().hosts().publishVisit(1, visit);
    }
    EXPECT_TRUE(waitWritten(form.history().store()));
    auto *view = qobject_cast<QTableView *>(form.TabSheet_Ping->ListView->currentView());
    EXPECT_NE(view, nullptr);
    if (!view)
        return {};
    view->selectionModel()->select(view->model()->index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    HistoryPane *pane = form.Panel_History;
    pane->setFileChooser([target](const QString &) { return target; });
    QSignalSpy exported(pane, &HistoryPane::exported);
    t.fillDisk();
    pane->Button_HistoryExport->click();
    EXPECT_TRUE(exported.wait(10000));
    return {-1, pane->Label_HistoryStatus->text()};
}

// vexmar-cli ping --once in a format, onto the disk.
std::function<Told(WholeWrites &, const QString &)> pingOnce(const char *format)
{
    return [format](WholeWrites &t, const QString &target) {
        return t.cli({QStringLiteral("ping"), QStringLiteral("--once"), QStringLiteral("--per"),
                      QStringLiteral("1"), QStringLiteral("--threads"), QStringLiteral("40"),
                      QStringLiteral("--format"), QString::fromLatin1(format), QStringLiteral("-o"),
                      QStringLiteral("%OUT%"), t.list(loopbackList(40))},
                     target);
    };
}

const QByteArray OldRows = "pass,IP Name\r\n1,old\r\n";

INSTANTIATE_TEST_SUITE_P(
    EveryWriter, WholeWrites,
    ::testing::Values(
        WriterRow{"the list's Save", "lists/hosts.IP", "old = 127.0.0.9\r\n", 4096, saveTheList},
        WriterRow{"the settings file", "vexmar/Vexmar.INI", oldSettings(), 4096, closeTheWindow},
        WriterRow{"the Ping view's export", "out/view.csv", OldRows, 4096, exportThePingView},
        WriterRow{"the history's export", "out/h1-history.csv", OldRows, 4096, exportTheHistory},
        WriterRow{"ping csv", "out/rows.csv", OldRows, 4096, pingOnce("csv"), true},
        WriterRow{"ping json", "out/rows.json", "{}\n", 4096, pingOnce("json"), true},
        WriterRow{"ping table", "out/rows.txt", "old\n", 4096, pingOnce("table"), true},
        WriterRow{"ping jsonl", "out/rows.jsonl", "{}\n", 4096, pingOnce("jsonl"), true},
        // The route to loopback is one short row: the disk takes none of it.
        WriterRow{"trace", "out/route.txt", "old\n", 0,
                  [](WholeWrites &t, const QString &target) {
                      return t.cli({QStringLiteral("trace"), QStringLiteral("-o"),
                                    QStringLiteral("%OUT%"), QStringLiteral("127.0.0.1")},
                                   target);
                  },
                  true},
        // Dotted addresses: the lookups need no name server.
        WriterRow{"dns", "lists/resolved.IP", "old\r\n", 4096,
                  [](WholeWrites &t, const QString &target) {
                      QByteArray dotted;
                      for (int i = 1; i <= 100; ++i)
                          dotted +=
                              "127.0.1." + QByteArray::number(i) + " ; " + description() + "\r\n";
                      return t.cli({QStringLiteral("dns"), QStringLiteral("-o"),
                                    QStringLiteral("%OUT%"), t.list(dotted)},
                                   target);
                  }},
        WriterRow{"generate", "lists/range.IP", "old\r\n", 4096,
                  [](WholeWrites &t, const QString &target) {
                      return t.cli({QStringLiteral("generate"), QStringLiteral("--from"),
                                    QStringLiteral("10.0.0.1"), QStringLiteral("--to"),
                                    QStringLiteral("10.0.20.255"), QStringLiteral("-o"),
                                    QStringLiteral("%OUT%")},
                                   target);
                  }}),
    TestSupport::NamedRow());

} // namespace
