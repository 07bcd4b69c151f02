// The command per event: started with its argument list and no shell, the event in its
// environment, a host text with shell characters arriving as it is and running nothing.
#include "events/EventCommand.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class Command : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The user's program: writes what it got to files beside itself.
        QFile script(folder.filePath(QStringLiteral("record")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "out=$(dirname \"$0\")\n"
                     "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out/args\"\n"
                     "for v in VEXMAR_EVENT_TIME_MS VEXMAR_HOST_NAME VEXMAR_HOST_NUMBER \\\n"
                     "         VEXMAR_HOST_DESCRIPTION VEXMAR_OLD_STATE VEXMAR_NEW_STATE \\\n"
                     "         VEXMAR_STATUS; do printenv \"$v\"; done > \"$out/env\"\n"
                     "cat > \"$out/input\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString read(const char *name) const
    {
        QFile file(folder.filePath(QLatin1String(name)));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The event as the command read it on its standard input.
    QJsonObject input() const
    {
        const QString text = read("input");
        EXPECT_TRUE(text.endsWith(u'\n')) << "one line";
        EXPECT_EQ(text.count(u'\n'), 1);
        return QJsonDocument::fromJson(text.toUtf8()).object();
    }
    QString recordCommand() const
    {
        return QLatin1Char('"') + folder.filePath(QStringLiteral("record")) + QLatin1Char('"');
    }
    QTemporaryDir folder;
};

TEST_F(Command, GetsItsArgumentsAndTheEventsFieldsUnchanged)
{
    const QString trap = folder.filePath(QStringLiteral("ran"));
    // Every way a shell would run something, in the texts of a host.
    const QString name =
        QStringLiteral("a; touch %1 $(touch %1) `touch %1` | & > \"q\" 'x' \\").arg(trap);
    HostEvent event{1700000000123,
                    {name, QStringLiteral("198.18.1.10"), 7},
                    name,
                    QStringLiteral("198.18.1.10 && touch ") + trap,
                    QStringLiteral(" $HOME * ?"),
                    HostState::Up,
                    HostState::Down,
                    QStringLiteral("Request timed out")};
    EventCommand command;
    command.setCommandLine(
        QLatin1Char('"') + folder.filePath(QStringLiteral("record")) +
        QStringLiteral("\" first \"second argument\" \"with \"\"\"quote\"\"\"\""));
    EXPECT_EQ(command.arguments(),
              QStringList({QStringLiteral("first"), QStringLiteral("second argument"),
                           QStringLiteral("with \"quote\"")}));
    QSignalSpy finished(&command, &EventCommand::finished);
    command.run(event);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.at(0).at(0).toInt(), 0);
    EXPECT_EQ(read("args"), QStringLiteral("first\nsecond argument\nwith \"quote\"\n"));
    EXPECT_EQ(read("env"), QStringLiteral("1700000000123\n") + name + QLatin1Char('\n') +
                               event.number +
                               QStringLiteral("\n $HOME * ?\nup\ndown\n"
                                              "Request timed out\n"));
    EXPECT_FALSE(QFile::exists(trap)) << "a host's text ran a command";
    const QJsonObject in = input();
    EXPECT_EQ(in.value(QStringLiteral("event_time_ms")).toDouble(), 1700000000123.0);
    EXPECT_EQ(in.value(QStringLiteral("event_time")).toString(), EventTime::iso(event.whenMs));
    EXPECT_EQ(in.value(QStringLiteral("host_name")).toString(), name);
    EXPECT_EQ(in.value(QStringLiteral("host_number")).toString(), event.number);
    EXPECT_EQ(in.value(QStringLiteral("host_description")).toString(), event.description);
    EXPECT_EQ(in.value(QStringLiteral("old_state")).toString(), QStringLiteral("up"));
    EXPECT_EQ(in.value(QStringLiteral("new_state")).toString(), QStringLiteral("down"));
    EXPECT_EQ(in.value(QStringLiteral("status")).toString(), event.status);
    EXPECT_EQ(in.size(), 8);
}

// Texts far beyond what the system lets a program's environment hold: the command runs, its
// variables are cut with a marker, and its standard input has the event whole.
TEST_F(Command, AHostWithLongTextsReachesTheCommandWholeOnItsInput)
{
    const QString name = QString(180000, u'n') + QStringLiteral("-end");
    const QString description = QString::fromUtf8("\xc3\xa9").repeated(90000);
    const HostEvent event{1,
                          {name, QStringLiteral("198.18.1.10"), 7},
                          name,
                          QStringLiteral("198.18.1.10"),
                          description,
                          HostState::Up,
                          HostState::Down,
                          QStringLiteral("Request timed out")};
    EventCommand command;
    command.setCommandLine(recordCommand());
    QSignalSpy finished(&command, &EventCommand::finished);
    QSignalSpy failed(&command, &EventCommand::failed);
    command.run(event);
    ASSERT_TRUE(finished.wait(10000))
        << (failed.isEmpty() ? std::string() : failed.at(0).at(0).toString().toStdString());
    EXPECT_EQ(finished.at(0).at(0).toInt(), 0);
    const QStringList env = read("env").split(u'\n');
    ASSERT_GE(env.size(), 7);
    EXPECT_EQ(env[1],
              QString(EventCommand::MaxVariableChars - 8, u'n') + QStringLiteral("...[cut]"));
    EXPECT_EQ(env[2], event.number) << "a short text stays whole";
    EXPECT_EQ(env[3].size(), EventCommand::MaxVariableChars);
    EXPECT_TRUE(env[3].endsWith(QStringLiteral("...[cut]")));
    const QJsonObject in = input();
    EXPECT_EQ(in.value(QStringLiteral("host_name")).toString(), name);
    EXPECT_EQ(in.value(QStringLiteral("host_description")).toString(), description);
}

// A command that never reads its input, and one that ends before it could.
TEST_F(Command, ACommandThatDoesNotReadItsInputRunsAsBefore)
{
    for (const QString &line : {QStringLiteral("true"), QStringLiteral("sleep 0.2")}) {
        SCOPED_TRACE(line.toStdString());
        EventCommand command;
        command.setCommandLine(line);
        QSignalSpy finished(&command, &EventCommand::finished);
        QSignalSpy failed(&command, &EventCommand::failed);
        command.run(
            HostEvent{1, {}, QString(300000, u'x'), {}, {}, HostState::Up, HostState::Down, {}});
        ASSERT_TRUE(finished.wait(10000));
        EXPECT_EQ(finished.at(0).at(0).toInt(), 0);
        EXPECT_TRUE(failed.isEmpty());
    }
}

TEST_F(Command, AProgramThatCannotStartIsToldAndNoneRunsWithoutACommandLine)
{
    EventCommand command;
    QSignalSpy failed(&command, &EventCommand::failed);
    command.run(HostEvent{});
    EXPECT_EQ(command.runningCount(), 0);
    command.setCommandLine(folder.filePath(QStringLiteral("no-such-program")));
    command.run(HostEvent{});
    ASSERT_TRUE(failed.wait(10000));
    EXPECT_TRUE(failed.at(0).at(0).toString().contains(QStringLiteral("no-such-program")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return command.runningCount() == 0; }, 5000));
}

TEST_F(Command, ABurstRunsAFewAtOnceAndDropsWhatTheQueueCannotHold)
{
    EventCommand command;
    command.setCommandLine(QStringLiteral("sleep 30"));
    const int burst = EventCommand::MaxRunning + EventCommand::MaxWaiting + 6;
    for (int i = 0; i < burst; ++i)
        command.run(HostEvent{});
    EXPECT_EQ(command.runningCount(), EventCommand::MaxRunning);
    EXPECT_EQ(command.waitingCount(), EventCommand::MaxWaiting);
    EXPECT_EQ(command.droppedCount(), 6);
    // The sleeping commands end with the runner.
}

} // namespace
