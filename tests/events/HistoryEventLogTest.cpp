// The event log in the history's file: events written by the history's writer survive a
// restart, show before they are written, an earlier version's events file is carried over
// once, and with "Keep history" off or the history paused the events are kept in their own
// file until the history takes them.
#include "events/HistoryEventLog.h"
#include "events/SqlEventLog.h"
#include "history/History.h"
#include "history/HistoryProbe.h"
#include "iplist/HostList.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

HostEvent eventAt(qint64 whenMs, HostState to = HostState::Down)
{
    return HostEvent{whenMs,
                     {QStringLiteral("router"), QStringLiteral("198.18.0.1"), 7},
                     QStringLiteral("router"),
                     QStringLiteral("198.18.0.1"),
                     QStringLiteral("it's \"the\" gateway"),
                     to == HostState::Down ? HostState::Up : HostState::Down,
                     to,
                     QStringLiteral("Request timed out")};
}

// A run of the program: its history over the test's folder and the event log in it.
struct Started
{
    explicit Started(HostList &hosts, const QString &path)
    {
        HistoryStore::Options options;
        options.flushMs = 50;
        options.retryMs = 200;
        history = std::make_unique<History>(hosts, options);
        history->setPath(path);
        log = std::make_unique<HistoryEventLog>(*history);
    }
    ~Started()
    {
        // The log's last events go to the history before it closes, as in the window.
        log.reset();
        history.reset();
    }
    HistoryStore &store() { return history->store(); }

    std::unique_ptr<History> history;
    std::unique_ptr<HistoryEventLog> log;
};

class EventsInHistory : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QString historyPath() const { return folder.filePath(QLatin1String(History::FileName)); }
    QString ownPath() const { return folder.filePath(QLatin1String(HistoryEventLog::OwnFileName)); }
    QString carriedPath() const
    {
        return ownPath() + QLatin1String(HistoryEventLog::CarriedSuffix);
    }
    std::unique_ptr<Started> start() { return std::make_unique<Started>(hosts, historyPath()); }
    // An earlier version's own file, or one the program kept while the history could not.
    void writeOwnFile(const HostEvents &events)
    {
        SqlEventLog own(ownPath());
        ASSERT_TRUE(own.append(events)) << own.errorString().toStdString();
    }
    qint64 rowsInHistory() const
    {
        return HistoryProbe(historyPath()).count(QLatin1String(SqlEventLog::Table));
    }
    // Carried over: the events are written and the own file has its new name.
    bool carriedOver(Started &run)
    {
        return TestSupport::pumpUntil([&] {
            return run.log->unwrittenCount() == 0 && !QFileInfo::exists(ownPath()) &&
                   QFileInfo::exists(carriedPath());
        });
    }

    QTemporaryDir folder;
    HostList hosts;
    const HostEvent down = eventAt(1710028800000);
    const HostEvent up = eventAt(1710028860000, HostState::Up);
    const HostEvent later = eventAt(1710028920000);
};

TEST_F(EventsInHistory, AreWrittenByTheHistorysWriterShownBeforeAndSurviveARestart)
{
    {
        auto run = start();
        ASSERT_TRUE(run->log->append({down, up}));
        EXPECT_EQ(run->log->newest(10), (HostEvents{up, down}))
            << "not written yet, shown all the same";
        EXPECT_EQ(run->log->unwrittenCount(), 2);
        ASSERT_TRUE(waitWritten(run->store()));
        EXPECT_EQ(run->log->unwrittenCount(), 0);
        EXPECT_EQ(run->log->newest(10), (HostEvents{up, down})) << "written, shown once";
        EXPECT_EQ(run->log->newest(1), (HostEvents{up}));
        ASSERT_TRUE(run->log->append({later}));
    }
    EXPECT_FALSE(QFileInfo::exists(ownPath())) << "a recording history keeps every event";
    EXPECT_EQ(rowsInHistory(), 3);
    auto again = start();
    EXPECT_EQ(again->log->newest(10), (HostEvents{later, up, down}))
        << again->log->errorString().toStdString();
}

// A history file of the version that kept whole milliseconds, read by the event log before the
// history opens it (as the window shows the earlier events at once): the log leaves the file's
// version alone, and the history still migrates it and keeps its visits.
TEST_F(EventsInHistory, AFileOfTheMillisecondVersionIsStillMigratedAfterTheLogReadIt)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(VEXMAR_HISTORY_DATA "/history-v1.db"), historyPath()));
    ASSERT_TRUE(QFile::setPermissions(historyPath(), QFile::ReadOwner | QFile::WriteOwner));
    {
        SqlEventLog first(historyPath());
        ASSERT_TRUE(first.open()) << first.errorString().toStdString();
        EXPECT_EQ(HistoryProbe(historyPath()).scalar(QStringLiteral("PRAGMA user_version")), 1);
    }
    {
        auto run = start();
        ASSERT_TRUE(run->log->append({down}));
        ASSERT_TRUE(waitWritten(run->store()));
    }
    HistoryProbe probe(historyPath());
    EXPECT_EQ(probe.scalar(QStringLiteral("PRAGMA user_version")), 2);
    // The fixture's visits are older than a day when the test runs, so the history rolls them
    // up into minutes at once: the sums over every tier are what is kept.
    const auto overTiers = [&](const char *column) {
        return probe.scalar(QStringLiteral("SELECT sum(v) FROM (SELECT sum(%1) AS v FROM visits "
                                           "UNION ALL SELECT sum(%1) FROM minutes UNION ALL "
                                           "SELECT sum(%1) FROM hours)")
                                .arg(QLatin1String(column)));
    };
    EXPECT_EQ(overTiers("sum_us"), 756000);
    EXPECT_EQ(overTiers("visits"), 36);
    EXPECT_EQ(rowsInHistory(), 1);
    SqlEventLog again(historyPath());
    EXPECT_TRUE(again.open()) << "the log reads the migrated file";
}

TEST_F(EventsInHistory, ARoutesChangesAreKeptBesideTheHostsAndCarriedOverOnce)
{
    const HostEvent route = HostEvent::routeChange(
        1710028830000, QStringLiteral("far.lab.test"), QStringLiteral("198.18.3.10"), 2,
        QStringLiteral("198.18.9.2"), QStringLiteral("198.18.10.2"));
    writeOwnFile({route});
    {
        auto run = start();
        ASSERT_TRUE(run->log->append({down, up}));
        ASSERT_TRUE(carriedOver(*run));
        EXPECT_EQ(run->log->newest(10), (HostEvents{up, route, down}));
    }
    EXPECT_EQ(HistoryProbe(historyPath()).count(QLatin1String(SqlEventLog::RouteTable)), 1);
    auto again = start();
    EXPECT_EQ(again->log->newest(10), (HostEvents{up, route, down}))
        << again->log->errorString().toStdString();
}

TEST_F(EventsInHistory, AnEarlierVersionsFileIsCarriedOverOnceWhenTheHistoryRecords)
{
    writeOwnFile({down, up});
    {
        auto run = start();
        EXPECT_EQ(run->log->newest(10), (HostEvents{up, down})) << "shown before the history opens";
        EXPECT_TRUE(QFileInfo::exists(ownPath())) << "nothing recorded yet, nothing moved";
        ASSERT_TRUE(run->log->append({later}));
        ASSERT_TRUE(carriedOver(*run));
        EXPECT_EQ(run->log->newest(10), (HostEvents{later, up, down}));
    }
    EXPECT_EQ(rowsInHistory(), 3);
    // The old file is kept under its new name, whole.
    EXPECT_EQ(SqlEventLog(carriedPath()).newest(10), (HostEvents{up, down}));
    auto again = start();
    ASSERT_TRUE(again->log->append({eventAt(1710028980000, HostState::Up)}));
    ASSERT_TRUE(waitWritten(again->store()));
    EXPECT_EQ(rowsInHistory(), 4) << "carried over once only";
    EXPECT_EQ(again->log->newest(10).size(), 4);
}

TEST_F(EventsInHistory, WithKeepHistoryOffTheyGoToTheirOwnFileAndJoinTheHistoryWhenItIsOn)
{
    {
        auto run = start();
        run->history->recorder().setEnabled(false);
        ASSERT_TRUE(run->log->append({down}));
        EXPECT_EQ(run->log->unwrittenCount(), 0);
        EXPECT_FALSE(QFileInfo::exists(historyPath())) << "no visit and no event goes there";
        EXPECT_EQ(SqlEventLog(ownPath()).newest(10), (HostEvents{down}));
        EXPECT_EQ(run->log->newest(10), (HostEvents{down}));

        // Switched on again while running: the next event opens the history, and what was
        // kept meanwhile joins it.
        run->history->recorder().setEnabled(true);
        ASSERT_TRUE(run->log->append({up}));
        ASSERT_TRUE(carriedOver(*run));
        EXPECT_EQ(run->log->newest(10), (HostEvents{up, down}));
    }
    EXPECT_EQ(rowsInHistory(), 2);
    // Off at the start: the events of both files show.
    auto again = start();
    again->history->recorder().setEnabled(false);
    ASSERT_TRUE(again->log->append({later}));
    EXPECT_EQ(again->log->newest(10), (HostEvents{later, up, down}));
}

TEST_F(EventsInHistory, APausedHistoryHandsTheEventsItHoldsToTheirOwnFileAtTheEnd)
{
    // Another program keeps its history in the file: this one's history pauses.
    auto other = std::make_unique<QLockFile>(historyPath() + QStringLiteral(".lock"));
    ASSERT_TRUE(other->tryLock(0));
    {
        auto run = start();
        ASSERT_TRUE(run->log->append({down, up}));
        ASSERT_TRUE(TestSupport::pumpUntil(
            [&] { return run->store().status().state == HistoryStatus::State::Paused; }));
        EXPECT_EQ(run->log->newest(10), (HostEvents{up, down}));
    }
    EXPECT_EQ(SqlEventLog(ownPath()).newest(10), (HostEvents{up, down}));

    other.reset();
    auto again = start();
    EXPECT_EQ(again->log->newest(10), (HostEvents{up, down}));
    ASSERT_TRUE(again->log->append({later}));
    ASSERT_TRUE(carriedOver(*again));
    EXPECT_EQ(again->log->newest(10), (HostEvents{later, up, down}));
    EXPECT_EQ(rowsInHistory(), 3);
}

// The history's last try at the end may write what its own file got as well.
TEST_F(EventsInHistory, EventsAlreadyInTheHistoryAreNotCarriedOverTwice)
{
    {
        auto run = start();
        ASSERT_TRUE(run->log->append({down, up}));
        ASSERT_TRUE(waitWritten(run->store()));
    }
    writeOwnFile({down, up, later});
    auto again = start();
    EXPECT_EQ(again->log->newest(10), (HostEvents{later, up, down})) << "each shown once";
    ASSERT_TRUE(again->log->append({eventAt(1710028980000, HostState::Up)}));
    ASSERT_TRUE(carriedOver(*again));
    EXPECT_EQ(rowsInHistory(), 4);
}

} // namespace
