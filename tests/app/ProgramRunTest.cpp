// The real program as a child process, from a copy of its folder: the end of a session
// saves the settings and ends it, and requests still waiting for the desktop hold up no exit.
#include "common/IniFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>

namespace {

QProcessEnvironment offscreen()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// Whether the process catches signal (its handler is installed), from /proc.
bool catches(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

// Whether a thread of the process runs at a lower priority than its start: the ping workers
// lower theirs, so this tells from outside that pinging has begun.
int niceOf(qint64 pid, const QString &task)
{
    QFile stat(QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(task));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The fields after the command's closing parenthesis, from the state on.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 16 ? fields[16].toInt() : 0;
}

bool hasWorkers(qint64 pid)
{
    const int start = niceOf(pid, QString::number(pid));
    const QStringList tasks =
        QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        if (niceOf(pid, task) > start)
            return true;
    }
    return false;
}

class ProgramRun : public ::testing::TestWithParam<int>
{};

TEST_P(ProgramRun, TheEndOfTheSessionSavesTheSettingsAndEndsTheProgram)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The program keeps its settings beside itself: a copy in a folder of the test's own.
    const QString program = folder.filePath(QStringLiteral("vexmar"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VEXMAR_PROGRAM), program));
    const QString list = folder.filePath(QStringLiteral("loop.IP"));
    {
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Loopback hosts, enough for a pool of workers: the program pings from its start.
        for (int host = 1; host <= 8; ++host)
            file.write("127.0.0." + QByteArray::number(host) + "\r\n");
    }
    const QString iniPath = folder.filePath(QStringLiteral("Vexmar.INI"));
    {
        QFile file(iniPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[TForm_Main]\r\nFormVersion=54\r\nCheckBox_Ping_Checked=True\r\n"
                   "RxSpinEdit_Bytes_Value=12.6\r\nEdit_File_Text=" +
                   list.toUtf8() + "\r\n");
    }

    QProcess child;
    child.setProcessEnvironment(offscreen());
    child.setWorkingDirectory(folder.path());
    child.start(program, {});
    ASSERT_TRUE(child.waitForStarted(10000));
    // A signal before the handler is there would end the program the default way.
    for (int i = 0; i < 1000 && !catches(child.processId(), GetParam()); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(catches(child.processId(), GetParam()));
    for (int i = 0; i < 1000 && !hasWorkers(child.processId()); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(hasWorkers(child.processId())) << "the remembered list is being pinged";

    QElapsedTimer ending;
    ending.start();
    ASSERT_EQ(::kill(static_cast<pid_t>(child.processId()), GetParam()), 0);
    ASSERT_TRUE(child.waitForFinished(10000)) << "the program did not end";
    std::printf("ended %lld ms after the signal\n", static_cast<long long>(ending.elapsed()));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << child.readAllStandardError().data();
    EXPECT_EQ(child.exitCode(), 0);

    IniFile ini;
    ASSERT_TRUE(ini.load(iniPath));
    const auto value = [&ini](const char *key) {
        return ini.readString(u"TForm_Main", QString::fromLatin1(key), QStringLiteral("-"));
    };
    EXPECT_EQ(value("RxSpinEdit_Bytes_Value"), QStringLiteral("13")) << "written anew";
    EXPECT_EQ(value("CheckBox_Ping_Checked"), QStringLiteral("True"));
    EXPECT_EQ(value("Edit_File_Text"), list);
    EXPECT_EQ(value("Visible"), QStringLiteral("0")) << "saved once, by the end of the session";
    // Beside the program, its list and its settings file only the history's database (with
    // its journal), which keeps the events too, may lie: no temporary file of the settings'
    // writing.
    QStringList files = QDir(folder.path()).entryList(QDir::Files);
    files.removeIf(
        [](const QString &name) { return name.startsWith(QLatin1String("Vexmar-history.db")); });
    files.sort();
    EXPECT_EQ(files.join(u' ').toStdString(), "Vexmar.INI loop.IP vexmar");
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramRun, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto &info) {
                             return std::string("SIG") + sigabbrev_np(info.param);
                         });

TEST(ProgramExit, RequestsStillWaitingForTheDesktopHoldUpNoExit)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcess child;
    child.setProcessEnvironment(offscreen());
    child.start(QStringLiteral(VEXMAR_EXIT_CHILD), {folder.path()});
    // The slower request waits a minute; the program must be gone long before.
    ASSERT_TRUE(child.waitForFinished(30000)) << "the exit waited for the desktop";
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << child.readAllStandardError().data();
    EXPECT_EQ(output, QStringLiteral("both started\nended 0\n"));
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("Vexmar.INI"))));
}

} // namespace
