// The event log in SQLite, and the watch that writes events to it and batches them per pass.
#include "events/HostWatch.h"
#include "events/SqlEventLog.h"
#include "iplist/ListText.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

HostEvent eventOf(int i, HostState to = HostState::Down)
{
    return HostEvent{
        1000 + i,
        {QStringLiteral("host-%1").arg(i), QStringLiteral("198.18.1.%1").arg(i % 250), 0},
        QStringLiteral("host-%1").arg(i),
        QStringLiteral("198.18.1.%1").arg(i % 250),
        QStringLiteral(" it's \"quoted\"; ok"),
        to == HostState::Down ? HostState::Up : HostState::Down,
        to,
        QStringLiteral("Request timed out")};
}

class EventLogFile : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QString path() const { return folder.filePath(QStringLiteral("events.sqlite")); }
    QTemporaryDir folder;
};

TEST_F(EventLogFile, KeepsEveryFieldAndGivesTheNewestFirstAfterAReopen)
{
    {
        SqlEventLog log(path());
        ASSERT_TRUE(log.open()) << log.errorString().toStdString();
        ASSERT_TRUE(log.append({eventOf(1), eventOf(2, HostState::Up)}));
        ASSERT_TRUE(log.append({eventOf(3)}));
    }
    SqlEventLog again(path());
    const HostEvents events = again.newest(2);
    ASSERT_EQ(events.size(), 2) << again.errorString().toStdString();
    EXPECT_EQ(events[0], eventOf(3));
    EXPECT_EQ(events[1], eventOf(2, HostState::Up));
    EXPECT_EQ(again.newest(10).size(), 3);
}

HostEvent routeAt(qint64 whenMs, const QString &to = QStringLiteral("198.18.10.2"))
{
    return HostEvent::routeChange(whenMs, QStringLiteral("far \"lab\""),
                                  QStringLiteral("198.18.3.10"), 2, QStringLiteral("198.18.9.2"),
                                  to);
}

TEST_F(EventLogFile, KeepsARoutesChangesBesideTheHostsInTheOrderOfTime)
{
    {
        SqlEventLog log(path());
        ASSERT_TRUE(log.open()) << log.errorString().toStdString();
        ASSERT_TRUE(log.append({eventOf(1), routeAt(1002), eventOf(3)}));
        ASSERT_TRUE(log.append({routeAt(1004, QStringLiteral("198.18.11.2"))}));
    }
    SqlEventLog again(path());
    const HostEvents events = again.newest(10);
    const HostEvent newest = routeAt(1004, QStringLiteral("198.18.11.2"));
    EXPECT_EQ(events, (HostEvents{newest, eventOf(3), routeAt(1002), eventOf(1)}))
        << again.errorString().toStdString();
    EXPECT_EQ(again.newest(2), (HostEvents{newest, eventOf(3)}));
    const HostEvent &route = events[0];
    EXPECT_TRUE(route.isRoute());
    EXPECT_EQ(route.hop, 2);
    EXPECT_EQ(route.fromAddress, QStringLiteral("198.18.9.2"));
    EXPECT_EQ(route.hostLabel(), QStringLiteral("far \"lab\" (198.18.3.10)"));
}

TEST_F(EventLogFile, AFileOfHostEventsOnlyIsReadAndTakesARoutesChanges)
{
    {
        // A file an earlier version wrote: the host table alone.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        db.setDatabaseName(path());
        ASSERT_TRUE(db.open());
        for (const QString &statement : SqlEventLog::createStatements())
            ASSERT_TRUE(QSqlQuery(db).exec(statement));
        QSqlQuery insert(db);
        insert.prepare(
            QStringLiteral("INSERT INTO host_events VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        const QVariantList values = SqlEventLog::rowOf(eventOf(1));
        for (int i = 0; i < values.size(); ++i)
            insert.bindValue(i, values[i]);
        ASSERT_TRUE(insert.exec());
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));
    SqlEventLog log(path());
    EXPECT_EQ(log.newest(10), (HostEvents{eventOf(1)})) << log.errorString().toStdString();
    ASSERT_TRUE(log.append({routeAt(2000)}));
    EXPECT_EQ(log.newest(10), (HostEvents{routeAt(2000), eventOf(1)}));
}

TEST_F(EventLogFile, AFileThatIsNoDatabaseIsAnErrorNotACrash)
{
    QFile junk(path());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    SqlEventLog log(path());
    EXPECT_FALSE(log.open());
    EXPECT_FALSE(log.append({eventOf(1)}));
    EXPECT_FALSE(log.errorString().isEmpty());
    EXPECT_TRUE(log.newest(5).isEmpty());
}

TEST_F(EventLogFile, AFolderThatCannotBeWrittenIsAnError)
{
    SqlEventLog log(folder.filePath(QStringLiteral("no/such/folder/events.sqlite")));
    EXPECT_FALSE(log.open());
    EXPECT_TRUE(log.errorString().contains(QStringLiteral("no/such/folder")));
}

TEST_F(EventLogFile, ALaterLayoutIsLeftAlone)
{
    {
        SqlEventLog log(path());
        ASSERT_TRUE(log.open());
    }
    {
        // Another program (a later Vexmar) marks the file as its own layout.
        SqlEventLog log(path());
        ASSERT_TRUE(log.open());
        // Reached through a second log over the same file, as the program would not.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("later"));
        db.setDatabaseName(path());
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version=99"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("later"));
    SqlEventLog log(path());
    EXPECT_FALSE(log.open());
    EXPECT_TRUE(log.errorString().contains(QStringLiteral("later version")));
}

// A watch over hosts whose visits the test publishes.
class Watch : public EventLogFile
{
protected:
    void SetUp() override
    {
        EventLogFile::SetUp();
        QStringList lines;
        for (int i = 1; i <= Hosts; ++i)
            lines << QStringLiteral("h%1 = 198.18.%2.%3").arg(i).arg(i / 250).arg(i % 250);
        ParseInput(lines, hosts);
        watch = std::make_unique<HostWatch>(hosts);
        auto log = std::make_unique<SqlEventLog>(path());
        ASSERT_TRUE(log->open());
        watch->setLog(std::move(log));
    }
    void allVisited(HostVisit::Verdict verdict, int first = 1, int last = Hosts)
    {
        for (int i = first; i <= last; ++i) {
            HostVisit v;
            v.requests = 1;
            v.verdict = verdict;
            v.whenMs = ++now;
            hosts.publishVisit(i, v);
        }
    }
    // The run controller's end of a nonstop run's round, which began with the visit after the
    // last round's end.
    void roundEnded()
    {
        PassSummary summary;
        summary.mode = RunMode::Nonstop;
        summary.startedMs = roundStartMs;
        summary.finishedMs = now;
        roundStartMs = now + 1;
        watch->passFinished(summary);
    }
    static constexpr int Hosts = 3000;
    HostList hosts;
    std::unique_ptr<HostWatch> watch;
    qint64 now = 1000;
    qint64 roundStartMs = now + 1;
};

TEST_F(Watch, EveryHostGoingDownInOnePassIsOneBatchAndEveryEventIsWrittenInSlices)
{
    QSignalSpy batches(watch.get(), &HostWatch::batchReady);
    for (int pass = 0; pass < 2; ++pass) {
        allVisited(HostVisit::Verdict::Good);
        watch->passEnded();
    }
    EXPECT_EQ(batches.size(), 0) << "the first states are no changes";
    for (int pass = 0; pass < 2; ++pass)
        allVisited(HostVisit::Verdict::Bad);
    watch->passEnded();
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches.at(0).at(0).value<HostEvents>().size(), Hosts);
    watch->passEnded();
    EXPECT_EQ(batches.size(), 1) << "a pass without changes tells nothing";

    // The events are written a slice per turn of the event loop, not all at once.
    EXPECT_EQ(watch->unwrittenCount(), Hosts);
    QCoreApplication::processEvents();
    EXPECT_EQ(watch->unwrittenCount(), Hosts - HostWatch::WriteSlice)
        << watch->log()->errorString().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch->unwrittenCount() == 0; }, 5000));
    EXPECT_EQ(watch->log()->newest(Hosts + 1).size(), Hosts)
        << watch->log()->errorString().toStdString();
}

// Workers that wrap around the list never end: the run controller ends a round when every host
// has been visited.
TEST_F(Watch, ANonstopRunTellsAPassesChangesOnceItsVisitsAreIn)
{
    QSignalSpy batches(watch.get(), &HostWatch::batchReady);
    // A run stopped after a few visits.
    allVisited(HostVisit::Verdict::Good, 1, 10);
    watch->passEnded();
    roundStartMs = now + 1;
    for (int pass = 0; pass < 2; ++pass) {
        allVisited(HostVisit::Verdict::Good);
        roundEnded();
    }
    allVisited(HostVisit::Verdict::Bad);
    roundEnded();
    allVisited(HostVisit::Verdict::Bad, 1, Hosts / 2);
    EXPECT_EQ(batches.size(), 0) << "the pass is not over yet";
    allVisited(HostVisit::Verdict::Bad, Hosts / 2 + 2, Hosts);
    // The first host again before the one still under way is in: the round ends with that one.
    allVisited(HostVisit::Verdict::Bad, 1, 1);
    allVisited(HostVisit::Verdict::Bad, Hosts / 2 + 1, Hosts / 2 + 1);
    roundEnded();
    // Told a little after the round's end: a change of a visit still under way at its end
    // belongs to it too.
    EXPECT_EQ(batches.size(), 0);
    ASSERT_TRUE(batches.wait(HostWatch::PassTailMs + 5000));
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches.at(0).at(0).value<HostEvents>().size(), Hosts);
}

// A nonstop run counts its rounds from its own start; hosts that start failing in the middle
// of a round change state across its end, and still make one notification.
TEST_F(Watch, AWaveOfChangesAcrossTheRunsPassCountIsOneBatch)
{
    QSignalSpy batches(watch.get(), &HostWatch::batchReady);
    for (int pass = 0; pass < 2; ++pass) {
        allVisited(HostVisit::Verdict::Good);
        roundEnded();
    }
    allVisited(HostVisit::Verdict::Good, 1, Hosts / 2);
    // The failures begin at the list's middle: each host's second failed visit changes it.
    allVisited(HostVisit::Verdict::Bad, Hosts / 2 + 1, Hosts);
    roundEnded();
    allVisited(HostVisit::Verdict::Bad, 1, Hosts / 2);
    allVisited(HostVisit::Verdict::Bad, Hosts / 2 + 1, Hosts);
    roundEnded();
    allVisited(HostVisit::Verdict::Bad, 1, Hosts / 2);
    ASSERT_TRUE(batches.wait(HostWatch::PassTailMs + 5000));
    EXPECT_FALSE(batches.wait(HostWatch::PassTailMs + 500)) << "a second batch";
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches.at(0).at(0).value<HostEvents>().size(), Hosts);
}

TEST_F(Watch, ARoundsRouteChangesAreEventsToldAtOnceWithoutTheCommand)
{
    EventSettings settings;
    settings.command = QStringLiteral("/bin/false");
    watch->setSettings(settings);
    QSignalSpy batches(watch.get(), &HostWatch::batchReady);
    QSignalSpy events(watch.get(), &HostWatch::event);
    const HostEvents round{routeAt(5000), routeAt(5000, QStringLiteral("198.18.11.2"))};
    watch->routeChanged(round);
    ASSERT_EQ(batches.size(), 1) << "not held for the end of a pass";
    EXPECT_EQ(batches.at(0).at(0).value<HostEvents>(), round);
    EXPECT_EQ(events.size(), 2);
    EXPECT_EQ(watch->command().runningCount() + watch->command().waitingCount(), 0)
        << "the command per event speaks of host states";
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch->unwrittenCount() == 0; }, 5000));
    EXPECT_EQ(watch->log()->newest(10), (HostEvents{round[1], round[0]}));

    settings.notify = false;
    watch->setSettings(settings);
    watch->routeChanged({routeAt(6000)});
    EXPECT_EQ(batches.size(), 1);
    EXPECT_EQ(events.size(), 3);
}

TEST_F(Watch, NotificationsOffTellNothingAndAFailedLogIsToldOnce)
{
    EventSettings settings;
    settings.notify = false;
    watch->setSettings(settings);
    QSignalSpy batches(watch.get(), &HostWatch::batchReady);
    QSignalSpy failures(watch.get(), &HostWatch::logFailed);
    watch->setLog(std::make_unique<SqlEventLog>(folder.filePath(QStringLiteral("no/events"))));
    for (int pass = 0; pass < 2; ++pass)
        allVisited(HostVisit::Verdict::Good);
    for (int pass = 0; pass < 4; ++pass) {
        allVisited(pass < 2 ? HostVisit::Verdict::Bad : HostVisit::Verdict::Good);
        watch->passEnded();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(batches.size(), 0);
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(watch->unwrittenCount(), 0);
}

} // namespace
