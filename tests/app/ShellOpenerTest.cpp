// Handing targets to the desktop: the target's form, one argument and no shell, the result
// codes, the background request and the logged request. A stand-in script plays the desktop's
// opener.
#include "app/ShellOpener.h"
#include "app/TVlaknoExecute.h"
#include "support/RowName.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <semaphore>

namespace {

// Each row holds the text passed to desktopTarget and the text that must come back. The literals
// are escaped, so "\\\\host\\share" is \\host\share at run time.
struct TargetCase
{
    const char *name;
    const char *given;
    const char *handed;
};

class DesktopTarget : public ::testing::TestWithParam<TargetCase>
{};

TEST_P(DesktopTarget, SharesBecomeSmbAddressesAndTheRestStays)
{
    EXPECT_EQ(ShellOpener::desktopTarget(QString::fromUtf8(GetParam().given)),
              QString::fromUtf8(GetParam().handed));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DesktopTarget,
    ::testing::Values(TargetCase{"share by name", "\\\\localhost", "smb://localhost"},
                      TargetCase{"share by number", "\\\\127.0.0.1", "smb://127.0.0.1"},
                      TargetCase{"share prefix alone", "\\\\", "smb://"},
                      TargetCase{"share with a folder", "\\\\host\\share", "smb://host/share"},
                      TargetCase{"web address stays", "http://localhost", "http://localhost"},
                      TargetCase{"web scheme alone stays", "http://", "http://"},
                      TargetCase{"file path with a blank stays", "/opt/vexmar dir/Vexmar.chm",
                                 "/opt/vexmar dir/Vexmar.chm"}),
    TestSupport::NamedRow());

// A stand-in for the opener: notes how many arguments it got and the first, then ends with
// the status written beside it.
class StandIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        program = folder.filePath(QStringLiteral("opener"));
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script finds its folder from its own path, so the working directory does not matter.
        // Called with the one argument x it writes 1, a line break and x. The status "signal"
        // makes the shell kill itself, which leaves no exit status to read.
        script.write("#!/bin/sh\n"
                     "here=$(dirname \"$0\")\n"
                     "printf '%s\\n%s' \"$#\" \"$1\" > \"$here/arguments\"\n"
                     "status=$(cat \"$here/status\")\n"
                     "if [ \"$status\" = signal ]; then kill -9 $$; fi\n"
                     "exit \"$status\"\n");
        // Closing writes out the buffered text and gives up the write handle; a system may refuse
        // to run a file that is still open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Call it before run, since the script reads the status just before it ends. Opening for
    // writing truncates, so a later call replaces the earlier status.
    void endWith(const QByteArray &status)
    {
        QFile file(folder.filePath(QStringLiteral("status")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(status);
    }

    QString arguments()
    {
        QFile file(folder.filePath(QStringLiteral("arguments")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir folder;
    QString program;
};

TEST_F(StandIn, ExitStatusesGiveTheResultCodes)
{
    // Only 0 and 2 have codes of their own here; the other statuses and a death by signal all come
    // back as 31.
    const std::pair<QByteArray, int> cases[] = {
        {"0", 42}, {"2", 2}, {"3", 31}, {"1", 31}, {"4", 31}, {"signal", 31},
    };
    for (const auto &[status, code] : cases) {
        SCOPED_TRACE(status.toStdString());
        endWith(status);
        EXPECT_EQ(ShellOpener::run(program, QStringLiteral("http://localhost")), code);
    }
}

TEST_F(StandIn, TheTargetIsOneArgumentThatNoShellReads)
{
    endWith("0");
    const QString target = QStringLiteral("http://a b; touch \"$HOME/x\" | `id` & $(id)");
    EXPECT_EQ(ShellOpener::run(program, target), 42);
    // The count of 1 shows that the blanks split nothing, and the equal text that nothing was
    // expanded.
    EXPECT_EQ(arguments(), QStringLiteral("1\n") + target);
}

TEST_F(StandIn, AnOpenerThatCannotBeStartedGivesTwo)
{
    EXPECT_EQ(ShellOpener::run(folder.filePath(QStringLiteral("missing")), QStringLiteral("x")), 2);
    QFile::setPermissions(program, QFile::ReadOwner);
    // Had the script run after all, this status would give 42, so the 2 below can only come from
    // the failed start.
    endWith("0");
    EXPECT_EQ(ShellOpener::run(program, QStringLiteral("x")), 2);
}

TEST(OpenThroughShellInBackground, RunsTheOpenerOffTheWindowThread)
{
    std::mutex mutex;
    QStringList targets;
    // Starts as true so that an opener that is never called fails the last check.
    bool onWindowThread = true;
    QThread *const window = QThread::currentThread();
    ShellOpener::Opener previous = ShellOpener::setOpener([&](const QString &target) {
        std::lock_guard lock(mutex);
        targets.append(target);
        onWindowThread = QThread::currentThread() == window;
        return 42;
    });
    OpenThroughShellInBackground(QStringLiteral("\\\\localhost"));
    // The opener refers to locals of this test, so the workers must be done before those locals
    // go.
    EXPECT_TRUE(TestSupport::waitForWorkers());
    ShellOpener::setOpener(previous);
    std::lock_guard lock(mutex);
    EXPECT_EQ(targets, QStringList{QStringLiteral("\\\\localhost")});
    EXPECT_FALSE(onWindowThread);
}

// The Output tab's pane as the logged request sees it: lines, and the thread each came on.
class LogPane : public QObject
{
    Q_OBJECT
public:
    QStringList lines;
    bool allOnWindowThread = true;

public Q_SLOTS:
    void appendPlainText(const QString &line)
    {
        lines.append(line);
        allOnWindowThread = allOnWindowThread && QThread::currentThread() == thread();
    }
};

// The desktop's opener, held until released; it notes the thread it ran on.
class HeldOpener
{
public:
    HeldOpener()
        : m_previous(ShellOpener::setOpener([this](const QString &) {
              ranOffWindowThread = QThread::currentThread() != m_window;
              // Holds the worker until the test releases it. The semaphore counts, so a release
              // that comes first is not lost.
              m_release.acquire();
              return 42;
          }))
    {}
    // Also after a failed test: no worker is left waiting on a freed opener.
    ~HeldOpener()
    {
        // A test may have released already; the extra count does no harm. The release must come
        // before the wait, or a held worker would never end, and the old opener returns last.
        release();
        EXPECT_TRUE(TestSupport::waitForWorkers());
        ShellOpener::setOpener(m_previous);
    }
    HeldOpener(const HeldOpener &) = delete;
    HeldOpener &operator=(const HeldOpener &) = delete;

    void release() { m_release.release(); }
    std::atomic<bool> ranOffWindowThread{false};

private:
    QThread *const m_window = QThread::currentThread();
    std::counting_semaphore<> m_release{0};
    // Must stay the last member: its initialiser installs the opener, which uses m_window and
    // m_release, and members are initialised in declaration order.
    ShellOpener::Opener m_previous;
};

TEST(TVlaknoExecute, LogsTheStartAndThenTheEndWithTheCodeOnTheWindowThread)
{
    HeldOpener opener;
    LogPane log;
    (new TVlaknoExecute(QStringLiteral("\\\\localhost"), &log))->start();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return !log.lines.isEmpty(); }));
    // The opener is still held, so the start line does not wait for the desktop's answer.
    EXPECT_EQ(log.lines, QStringList{QStringLiteral("Start ... \\\\localhost")});
    opener.release();
    EXPECT_TRUE(TestSupport::waitForWorkers());
    EXPECT_EQ(log.lines, QStringList({QStringLiteral("Start ... \\\\localhost"),
                                      QStringLiteral("Stop  ... \\\\localhost code: 42")}));
    EXPECT_TRUE(log.allOnWindowThread);
    EXPECT_TRUE(opener.ranOffWindowThread);
}

// The window closed while the desktop was still answering: the request ends without a line.
TEST(TVlaknoExecute, APaneGoneBeforeTheAnswerIsLeftAlone)
{
    HeldOpener opener;
    auto log = std::make_unique<LogPane>();
    (new TVlaknoExecute(QStringLiteral("http://localhost"), log.get()))->start();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return !log->lines.isEmpty(); }));
    // The worker is still held here, so the pane is gone before the answer arrives. No text is
    // checked: the request only has to end without touching the pane.
    log.reset();
    opener.release();
    EXPECT_TRUE(TestSupport::waitForWorkers());
}

} // namespace

#include "ShellOpenerTest.moc"
