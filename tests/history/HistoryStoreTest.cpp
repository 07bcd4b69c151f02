// The history's store with its writer thread: batches written off the window thread, a
// restart, the end of the program, other tables in the same file, the size limit.
#include "history/HistoryStore.h"
#include "HistoryProbe.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryTiers.h"
#include "history/HistoryWriter.h"
#include "iplist/HostVisit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace HistoryTiers;

constexpr qint64 T0 = 1710028800000;

class HistoryStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    HistoryStore::Options quick() const
    {
        HistoryStore::Options options;
        options.flushMs = 50;
        options.retryMs = 200;
        options.maintenanceMs = 100;
        // The visits below are an hour old: none is old enough to be rolled up.
        options.clock = [] { return T0 + HourMs; };
        return options;
    }
    std::unique_ptr<HistoryStore> makeStore(HistoryStore::Options options)
    {
        auto store = std::make_unique<HistoryStore>(std::move(options));
        store->setPath(path());
        store->setRecording(true);
        return store;
    }
    QString path() const { return folder.filePath(QStringLiteral("history.db")); }
    qint64 onDisk() const
    {
        return QFileInfo(path()).size() + QFileInfo(path() + QStringLiteral("-wal")).size();
    }

    QTemporaryDir folder;
    const HostKey a{QStringLiteral("a"), QStringLiteral("198.18.1.10"), 0};
    const HostKey b{QStringLiteral("b"), QStringLiteral("198.18.1.11"), 0};
};

TEST_F(HistoryStoreTest, VisitsAreWrittenInBatchesOnTheWritersOwnThread)
{
    std::atomic<bool> offWindowThread{true};
    std::atomic<int> batches{0};
    HistoryStore::Options options = quick();
    QThread *window = QThread::currentThread();
    options.beforeCommit = [&](int) {
        ++batches;
        if (QThread::currentThread() == window)
            offWindowThread = false;
    };
    auto store = makeStore(options);
    store->queueVisit(a, sampleAt(T0));
    store->queueVisit(b, sampleAt(T0 + 10, 4, 0, -1, -1, 0, 11010));
    store->queueVisit(a, sampleAt(T0 + VisitRowMs, 4, 3, 2, 9, 15));
    ASSERT_TRUE(waitWritten(*store));
    EXPECT_TRUE(offWindowThread);
    EXPECT_LE(batches, 3);
    EXPECT_EQ(store->status().state, HistoryStatus::State::Recording);
    EXPECT_TRUE(store->status().message.contains(QStringLiteral("history.db")));

    HistoryProbe probe(path());
    EXPECT_EQ(probe.count(QStringLiteral("hosts")), 2);
    const QList<StoredSample> rows = probe.samples(a);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].sample, sampleAt(T0));
    EXPECT_EQ(rows[1].sample, sampleAt(T0 + VisitRowMs, 4, 3, 2, 9, 15));
    EXPECT_EQ(probe.samples(b).value(0).sample, sampleAt(T0 + 10, 4, 0, -1, -1, 0, 11010));
}

// The batch comes just after the clock passes a multiple of its period, so that it holds the
// rows of the five seconds that just ended whole: here some 450 ms after the start, not a
// whole period later.
TEST_F(HistoryStoreTest, TheBatchComesJustAfterTheFiveSecondsEnd)
{
    HistoryStore::Options options = quick();
    options.flushMs = 5000;
    options.clock = [] { return T0 + HourMs - 300; };
    QElapsedTimer waited;
    waited.start();
    auto store = makeStore(options);
    store->queueVisit(a, sampleAt(T0 + HourMs - 400));
    const quint64 queued = store->lastQueued();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return store->lastWritten() >= queued; }, 10000));
    EXPECT_LT(waited.elapsed(), 2500);
}

// A host's visits of the same five seconds wait as one, summed as the file's row sums them;
// a visit of a later five seconds, an earlier one, or one without an entry waits apart, and
// once the queue moved (handed back, cut), a visit never joins by a stale place.
TEST(HistoryQueueTest, AnEntrysVisitsOfTheSameFiveSecondsWaitAsOne)
{
    const HostKey a{QStringLiteral("a"), QStringLiteral("198.18.1.10"), 0};
    const HostKey b{QStringLiteral("b"), QStringLiteral("198.18.1.11"), 0};
    HistoryQueue queue;
    const auto add = [&](const HostKey &key, qint64 at, quint64 entry, int good = 4) {
        queue.add(std::make_shared<const HostKey>(key), sampleAt(at, 4, good), entry, 1000);
    };
    add(a, T0 + 1000, 1);
    add(b, T0 + 1000, 2);
    add(a, T0 + 2000, 1, 2);
    add(a, T0 + VisitRowMs - 1, 1);
    add(a, T0 + VisitRowMs, 1);     // the next five seconds
    add(a, T0 + VisitRowMs - 2, 1); // earlier than the one it would join
    add(b, T0 + 1500, 0);           // no entry
    ASSERT_EQ(queue.visits.size(), 5u);
    HistorySample joined = sampleAt(T0 + 1000, 4, 4);
    joined.add(sampleAt(T0 + 2000, 4, 2));
    joined.add(sampleAt(T0 + VisitRowMs - 1));
    EXPECT_EQ(queue.visits[0].sample, joined);
    EXPECT_EQ(queue.visits[1].sample, sampleAt(T0 + 1000));
    EXPECT_EQ(queue.visits[2].sample, sampleAt(T0 + VisitRowMs));
    EXPECT_EQ(queue.visits[3].sample, sampleAt(T0 + VisitRowMs - 2));
    EXPECT_EQ(queue.visits[4].sample, sampleAt(T0 + 1500));

    // Handed back in front of what came meanwhile: the places moved.
    std::vector<QueuedVisit> older{{b, sampleAt(T0), 2}};
    queue.putBack(std::move(older), {}, {}, 1000);
    add(a, T0 + VisitRowMs + 1000, 1);
    ASSERT_EQ(queue.visits.size(), 7u);
    EXPECT_EQ(queue.visits[3].sample, sampleAt(T0 + VisitRowMs));
    EXPECT_EQ(queue.visits[6].sample, sampleAt(T0 + VisitRowMs + 1000));
    add(a, T0 + VisitRowMs + 2000, 1);
    EXPECT_EQ(queue.visits[6].sample.visits, 2);

    // Cut to the newest four when full: the places moved again.
    queue.add(std::make_shared<const HostKey>(b), sampleAt(T0 + 3 * VisitRowMs), 2, 4);
    ASSERT_EQ(queue.visits.size(), 4u);
    add(a, T0 + VisitRowMs + 3000, 1);
    ASSERT_EQ(queue.visits.size(), 5u);
    EXPECT_EQ(queue.visits[2].sample.visits, 2);
    EXPECT_EQ(queue.visits[3].sample, sampleAt(T0 + 3 * VisitRowMs));
    EXPECT_EQ(queue.visits[4].sample, sampleAt(T0 + VisitRowMs + 3000));
}

// The visits a full queue drops are counted, a joined one for each visit in it, with the span
// of their times: the writer takes them into the file as a gap, and the window tells the
// stretch since a visit was last kept.
TEST(HistoryQueueTest, VisitsDroppedAreCountedWithTheirSpan)
{
    const HostKey a{QStringLiteral("a"), QStringLiteral("198.18.1.10"), 0};
    HistoryQueue queue;
    const auto add = [&](qint64 at, quint64 entry) {
        queue.add(std::make_shared<const HostKey>(a), sampleAt(at), entry, 8);
    };
    add(T0, 1);
    add(T0 + 1000, 1); // joins the first
    for (int i = 1; i <= 8; ++i)
        add(T0 + i * VisitRowMs, 0);
    // Nine waiting, one too many: the oldest two go (an eighth of the room and the one over).
    ASSERT_EQ(queue.visits.size(), 7u);
    EXPECT_EQ(queue.dropped, 3);
    EXPECT_EQ(queue.unwritten, (HistoryGap{T0, T0 + VisitRowMs, 3}));
    EXPECT_EQ(queue.shown, queue.unwritten);

    // Taken by the writer, which fails and hands them back: still to be written, and the
    // stretch shown goes on with the next drop.
    std::vector<QueuedVisit> visits;
    std::vector<QueuedRow> rows;
    HistoryGap gap;
    QHash<quint64, std::size_t> spent;
    std::vector<QueuedVisit> room;
    queue.take(visits, rows, gap, spent, room);
    EXPECT_TRUE(queue.unwritten.isEmpty());
    EXPECT_EQ(gap, (HistoryGap{T0, T0 + VisitRowMs, 3}));
    queue.putBack(std::move(visits), std::move(rows), gap, 8);
    add(T0 + 9 * VisitRowMs, 0);
    add(T0 + 10 * VisitRowMs, 0);
    EXPECT_EQ(queue.dropped, 5);
    EXPECT_EQ(queue.unwritten, (HistoryGap{T0, T0 + 3 * VisitRowMs, 5}));
    EXPECT_EQ(queue.shown, queue.unwritten);

    // Once a batch was kept, the next drop is a stretch of its own; the file's gap and the
    // count since the start go on.
    queue.keptSince = true;
    add(T0 + 11 * VisitRowMs, 0);
    add(T0 + 12 * VisitRowMs, 0);
    EXPECT_EQ(queue.dropped, 7);
    EXPECT_EQ(queue.shown, (HistoryGap{T0 + 4 * VisitRowMs, T0 + 5 * VisitRowMs, 2}));
    EXPECT_EQ(queue.unwritten, (HistoryGap{T0, T0 + 5 * VisitRowMs, 7}));
}

// A file written by the version that kept whole milliseconds (data/history-v1.db: three hosts,
// twelve visits each, made by that version's own writer) opens, is migrated to microseconds,
// and keeps every visit with its figures.
TEST_F(HistoryStoreTest, AFileOfTheMillisecondVersionIsMigratedAndKeepsEveryVisit)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(VEXMAR_HISTORY_DATA "/history-v1.db"), path()));
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner));
    const HostKey good{QStringLiteral("good"), QStringLiteral("198.18.1.10"), 0};
    const HostKey lossy{QStringLiteral("lossy"), QStringLiteral("198.18.1.11"), 0};
    {
        HistoryProbe before(path());
        ASSERT_EQ(before.scalar(QStringLiteral("PRAGMA user_version")), 1);
        ASSERT_EQ(before.count(QStringLiteral("visits")), 36);
        ASSERT_EQ(before.scalar(QStringLiteral("SELECT sum(sum_ms) FROM visits")), 756);
    }
    constexpr qint64 Start = 1797571200000; // the fixture's first visit, 2026-12-18T04:00Z
    HistoryStore::Options options = quick();
    options.clock = [] { return Start + HourMs; }; // nothing old enough to roll up
    auto store = makeStore(options);
    store->queueVisit(a, sampleAt(Start + HourMs - 1000));
    ASSERT_TRUE(waitWritten(*store));
    store.reset();

    HistoryProbe after(path());
    EXPECT_EQ(after.integrity().toStdString(), "ok");
    EXPECT_EQ(after.scalar(QStringLiteral("PRAGMA user_version")), 2);
    EXPECT_EQ(after.count(QStringLiteral("visits")), 37) << "every visit kept, the new one added";
    EXPECT_EQ(after.scalar(QStringLiteral("SELECT sum(sum_us) FROM visits WHERE host IN (SELECT "
                                          "id FROM hosts WHERE name <> 'a')")),
              756000);
    EXPECT_EQ(after.scalar(QStringLiteral(
                  "SELECT count(*) FROM pragma_table_info('minutes') WHERE name = 'min_us'")),
              1)
        << "the roll-up tiers are migrated too";

    const QList<StoredSample> goods = after.samples(good);
    ASSERT_EQ(goods.size(), 12);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const HistorySample &s = goods[i].sample;
        EXPECT_EQ(s.atMs, Start + i * 30000 + 10);
        EXPECT_EQ(s.good, 4);
        EXPECT_EQ(s.minUs, 4000);
        EXPECT_EQ(s.maxUs, (14 + i) * 1000);
        EXPECT_EQ(s.minMs, 4);
        EXPECT_EQ(s.maxMs, 14 + i);
        EXPECT_EQ(s.sumUs, s.sumMs * 1000);
        EXPECT_EQ(s.averageMs(), (4 + 14 + i) / 2);
    }
    const QList<StoredSample> lossies = after.samples(lossy);
    ASSERT_EQ(lossies.size(), 12);
    EXPECT_FALSE(lossies[0].sample.hasReply());
    EXPECT_EQ(lossies[0].sample.minUs, -1) << "no reply stays no reply";
    EXPECT_EQ(lossies[1].sample.minUs, 7000);
    EXPECT_EQ(lossies[1].sample.failure, 11010);
}

// A visit measured in microseconds keeps them in the file; the pane's milliseconds are made
// from them.
TEST_F(HistoryStoreTest, RoundTripsBelowAMillisecondAreKept)
{
    auto store = makeStore(quick());
    HostVisit visit;
    visit.requests = 2;
    visit.good = 2;
    visit.sumMs = 0;
    visit.minMs = visit.maxMs = 0;
    visit.sumUs = 380;
    visit.minUs = 150;
    visit.maxUs = 230;
    visit.whenMs = T0;
    store->queueVisit(a, HistorySample::fromVisit(visit));
    ASSERT_TRUE(waitWritten(*store));
    HistoryProbe probe(path());
    const QList<StoredSample> stored = probe.samples(a);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].sample.sumUs, 380);
    EXPECT_EQ(stored[0].sample.minUs, 150);
    EXPECT_EQ(stored[0].sample.maxUs, 230);
    EXPECT_EQ(stored[0].sample.minMs, 0) << "the pane's whole milliseconds";
}

TEST_F(HistoryStoreTest, TheHistorySurvivesARestart)
{
    {
        auto store = makeStore(quick());
        store->queueVisit(a, sampleAt(T0));
        store->queueVisit(a, sampleAt(T0 + VisitRowMs));
        ASSERT_TRUE(waitWritten(*store));
    }
    auto store = makeStore(quick());
    store->queueVisit(a, sampleAt(T0 + 2 * VisitRowMs));
    ASSERT_TRUE(waitWritten(*store));
    HistoryProbe probe(path());
    EXPECT_EQ(probe.integrity().toStdString(), "ok");
    EXPECT_EQ(probe.samples(a).size(), 3);
    EXPECT_EQ(probe.count(QStringLiteral("hosts")), 1);
}

// A writer that holds the queue's mutex (one preempted while it swaps the queue holds it as
// long as the CPUs are busy elsewhere) does not hold up the window: its visits wait aside and
// go into the queue, in the order they came, once the mutex is free.
TEST_F(HistoryStoreTest, AVisitDoesNotWaitForAWriterHoldingTheQueue)
{
    auto store = makeStore(quick());
    store->queueVisit(a, sampleAt(T0));
    ASSERT_TRUE(waitWritten(*store));
    std::atomic<bool> holding{false}, release{false}, released{false};
    std::thread writer([&] {
        std::lock_guard lock(store->queueForTests().mutex);
        holding = true;
        // Bounded, so that a window thread that did wait is a failure, not a hang.
        for (int i = 0; i < 500 && !release; ++i)
            QThread::msleep(10);
        released = true;
    });
    while (!holding)
        QThread::msleep(1);
    store->queueVisit(a, sampleAt(T0 + VisitRowMs, 4, 3));
    store->queueVisit(b, sampleAt(T0 + VisitRowMs + 10));
    store->queueVisit(a, sampleAt(T0 + VisitRowMs + 1000, 4, 2));
    store->queueVisit(a, sampleAt(T0 + 2 * VisitRowMs));
    EXPECT_FALSE(released) << "the window thread waited for the writer";
    release = true;
    writer.join();
    ASSERT_TRUE(waitWritten(*store));
    EXPECT_EQ(store->lastWritten(), store->lastQueued());

    HistoryProbe probe(path());
    const QList<StoredSample> rows = probe.samples(a);
    ASSERT_EQ(rows.size(), 3);
    HistorySample joined = sampleAt(T0 + VisitRowMs, 4, 3);
    joined.add(sampleAt(T0 + VisitRowMs + 1000, 4, 2));
    EXPECT_EQ(rows[1].sample, joined);
    EXPECT_EQ(rows[2].sample, sampleAt(T0 + 2 * VisitRowMs));
    EXPECT_EQ(probe.samples(b).size(), 1);
}

TEST_F(HistoryStoreTest, WhatIsQueuedAtTheEndIsWrittenBeforeTheFileCloses)
{
    HistoryStore::Options options = quick();
    options.flushMs = 60000;
    {
        auto store = makeStore(options);
        for (int i = 0; i < 100; ++i)
            store->queueVisit(a, sampleAt(T0 + i));
    }
    // A clean end leaves no log behind.
    EXPECT_FALSE(QFileInfo::exists(path() + QStringLiteral("-wal")));
    HistoryProbe probe(path());
    EXPECT_EQ(probe.scalar(QStringLiteral("SELECT sum(visits) FROM visits")), 100);
}

TEST_F(HistoryStoreTest, AnotherTableLivesInTheSameFileAndIsWrittenInTheSameBatches)
{
    auto store = std::make_unique<HistoryStore>(quick());
    store->setPath(path());
    const int events = store->addTable(
        {QStringLiteral("events"),
         {QStringLiteral("CREATE TABLE IF NOT EXISTS events(at INTEGER NOT NULL, host TEXT, "
                         "what TEXT)")},
         3});
    store->setRecording(true);
    store->queueVisit(a, sampleAt(T0));
    store->queueRow(events, {T0, QStringLiteral("a"), QStringLiteral("down")});
    ASSERT_TRUE(waitWritten(*store));
    HistoryProbe probe(path());
    EXPECT_EQ(probe.count(QStringLiteral("events")), 1);
    EXPECT_EQ(probe.count(QStringLiteral("visits")), 1);
}

TEST_F(HistoryStoreTest, SwitchedOffTheFileIsClosedAndVisitsAreNotKept)
{
    auto store = makeStore(quick());
    store->queueVisit(a, sampleAt(T0));
    ASSERT_TRUE(waitWritten(*store));
    store->setRecording(false);
    ASSERT_TRUE(
        TestSupport::pumpUntil([&] { return store->status().state == HistoryStatus::State::Off; }));
    store->queueVisit(a, sampleAt(T0 + 1000));
    // Closed: another writer may take the file.
    auto second = makeStore(quick());
    second->queueVisit(b, sampleAt(T0 + 2000));
    ASSERT_TRUE(waitWritten(*second));
    HistoryProbe probe(path());
    EXPECT_EQ(probe.samples(a).size(), 1);
    EXPECT_EQ(probe.samples(b).size(), 1);
}

TEST_F(HistoryStoreTest, AFullFileRollsItsOldestVisitsUpAndLosesNoVisitButDetail)
{
    constexpr int Hosts = 2500, MinuteCount = 60;
    constexpr qint64 Limit = 4 << 20;
    HistoryStore::Options options = quick();
    options.clock = [] { return T0 + MinuteCount * MinuteMs; };
    options.maxPending = Hosts * MinuteCount;
    auto store = makeStore(options);
    store->setLimitBytes(Limit);
    for (int minute = 0; minute < MinuteCount; ++minute) {
        for (int host = 0; host < Hosts; ++host)
            store->queueVisit({QStringLiteral("h%1").arg(host), QString(), 0},
                              sampleAt(T0 + minute * MinuteMs + host));
    }
    ASSERT_TRUE(waitWritten(*store, 60000));
    HistoryProbe probe(path());
    const auto visitsKept = [&] {
        return probe.scalar(QStringLiteral("SELECT (SELECT coalesce(sum(visits), 0) FROM visits) "
                                           "+ (SELECT coalesce(sum(visits), 0) FROM minutes) "
                                           "+ (SELECT coalesce(sum(visits), 0) FROM hours)"));
    };
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return onDisk() <= Limit; }, 30000))
        << QFileInfo(path()).size() << " + " << QFileInfo(path() + QStringLiteral("-wal")).size()
        << " bytes; rows " << probe.count(QStringLiteral("visits")) << " "
        << probe.count(QStringLiteral("minutes")) << " " << probe.count(QStringLiteral("hours"))
        << " free " << probe.scalar(QStringLiteral("PRAGMA freelist_count")) << " status "
        << store->status().message.toStdString();
    EXPECT_EQ(visitsKept(), Hosts * MinuteCount);
    // The newest visits are still there as they came; the oldest were summed up.
    EXPECT_EQ(probe.scalar(QStringLiteral("SELECT count(*) FROM visits WHERE at >= %1")
                               .arg(T0 + (MinuteCount - 1) * MinuteMs)),
              Hosts);
    EXPECT_EQ(probe.scalar(
                  QStringLiteral("SELECT count(*) FROM visits WHERE at < %1").arg(T0 + MinuteMs)),
              0);
    EXPECT_EQ(probe.integrity().toStdString(), "ok");
}

// Tens of thousands of visits a second fill a file far faster than its regular rounds of
// upkeep come: a batch that leaves it over its limit has it trimmed at once.
TEST_F(HistoryStoreTest, AFileThatOutgrowsItsLimitBetweenRoundsIsTrimmedAtOnce)
{
    constexpr int Hosts = 2500, MinuteCount = 60, Waves = 10;
    constexpr qint64 Limit = 4 << 20;
    HistoryStore::Options options = quick();
    options.clock = [] { return T0 + MinuteCount * MinuteMs; };
    options.maintenanceMs = 10 * 60 * 1000; // no regular round during the test
    options.maxPending = Hosts * MinuteCount;
    auto store = makeStore(options);
    store->setLimitBytes(Limit);
    for (int wave = 0; wave < Waves; ++wave) {
        for (int minute = wave * MinuteCount / Waves; minute < (wave + 1) * MinuteCount / Waves;
             ++minute) {
            for (int host = 0; host < Hosts; ++host)
                store->queueVisit({QStringLiteral("h%1").arg(host), QString(), 0},
                                  sampleAt(T0 + minute * MinuteMs + host));
        }
        store->flushSoon();
        ASSERT_TRUE(waitWritten(*store, 60000));
    }
    EXPECT_TRUE(TestSupport::pumpUntil([&] { return onDisk() <= Limit; }, 30000))
        << onDisk() << " bytes on disk";
    HistoryProbe probe(path());
    EXPECT_EQ(probe.scalar(QStringLiteral("SELECT (SELECT coalesce(sum(visits), 0) FROM visits) "
                                          "+ (SELECT coalesce(sum(visits), 0) FROM minutes) "
                                          "+ (SELECT coalesce(sum(visits), 0) FROM hours)")),
              Hosts * MinuteCount);
    EXPECT_EQ(probe.integrity().toStdString(), "ok");
}

// A batch of a long list changes every page of the newest slot: written in one transaction,
// the log would hold all of them at once. In parts, it stays near its room and every visit
// lands once, in the order of its host.
TEST_F(HistoryStoreTest, ALongBatchGoesInPartsThatKeepTheLogNearItsRoom)
{
    constexpr int Hosts = 40000;
    constexpr qint64 WalBytes = 1 << 20; // a room of 128 pages
    HistoryDatabase db(QStringLiteral("parts"));
    ASSERT_TRUE(db.open(path(), {}, WalBytes).ok());
    const auto batch = [](qint64 at) {
        std::vector<QueuedVisit> visits;
        // Not in the order of the hosts' rows, as the workers' answers come.
        for (int i = 0; i < Hosts; ++i) {
            const int host = (i * 7919) % Hosts;
            visits.push_back(
                {{QStringLiteral("h%1").arg(host), QString(), 0}, sampleAt(at + host % 1000)});
        }
        return visits;
    };
    const QString log = path() + QStringLiteral("-wal");
    ASSERT_TRUE(db.write(batch(T0), {}).ok());
    db.truncateLog(0);
    ASSERT_EQ(QFileInfo(log).size(), 0);
    // The next rows of every host, between the rows of the first batch.
    ASSERT_TRUE(db.write(batch(T0 + 2 * VisitRowMs), {}).ok());
    EXPECT_LE(QFileInfo(log).size(), 2 * WalBytes);
    EXPECT_EQ(db.rowCount(Visits), 2 * Hosts);
    db.close();

    HistoryProbe probe(path());
    EXPECT_EQ(probe.scalar(QStringLiteral("SELECT count(*) FROM visits")), 2 * Hosts);
    EXPECT_EQ(probe.scalar(QStringLiteral("SELECT count(DISTINCT host) FROM visits")), Hosts);
    const QList<StoredSample> rows = probe.samples({QStringLiteral("h4321"), QString(), 0});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].sample, sampleAt(T0 + 321));
    EXPECT_EQ(rows[1].sample, sampleAt(T0 + 2 * VisitRowMs + 321));
    EXPECT_EQ(probe.integrity().toStdString(), "ok");
}

TEST_F(HistoryStoreTest, AFileFullOfHoursLosesItsOldestHoursFirst)
{
    // Forty days of an hourly visit of 120 hosts, all rolled up into hours by their age.
    constexpr int Hosts = 120, HourCount = 40 * 24;
    HistoryDatabase db(QStringLiteral("hours"));
    ASSERT_TRUE(db.open(path(), {}, 1 << 20).ok());
    std::vector<QueuedVisit> visits;
    for (int hour = 0; hour < HourCount; ++hour) {
        for (int host = 0; host < Hosts; ++host)
            visits.push_back({{QStringLiteral("h%1").arg(host), QString(), 0},
                              sampleAt(T0 + hour * HourMs + host)});
    }
    // Visits not kept on the second day and on the last one: the first gap goes with the
    // hours around it.
    const HistoryGap early{T0 + DayMs, T0 + DayMs + 90000, 400};
    const HistoryGap late{T0 + 39 * DayMs, T0 + 39 * DayMs + 90000, 400};
    const HistoryDatabase::Result written = db.write(visits, {}, early);
    ASSERT_TRUE(written.ok()) << written.text.toStdString();
    ASSERT_TRUE(db.write({}, {}, late).ok());
    bool more = true;
    const qint64 now = T0 + 80 * DayMs;
    while (more)
        ASSERT_TRUE(db.rollByAge(now, 1000, &more).ok());
    ASSERT_EQ(db.rowCount(Hours), Hosts * HourCount);
    const qint64 budget = db.usedBytes() / 2;
    more = true;
    while (more)
        ASSERT_TRUE(db.trimToSize(budget, 100, &more).ok());
    EXPECT_LE(db.usedBytes(), budget);
    ASSERT_TRUE(db.dropOldGaps().ok());
    db.close();

    HistoryProbe probe(path());
    EXPECT_EQ(probe.count(QStringLiteral("gaps")), 1);
    EXPECT_EQ(probe.scalar(QStringLiteral("SELECT from_ms FROM gaps")), late.fromMs);
    const qint64 oldest = probe.scalar(QStringLiteral("SELECT min(at) FROM hours"));
    const qint64 newest = probe.scalar(QStringLiteral("SELECT max(at) FROM hours"));
    EXPECT_EQ(newest, T0 + (HourCount - 1) * HourMs) << "the newest hours stay";
    EXPECT_GE(oldest, T0 + 15 * DayMs) << "the oldest went";
    // Whole days of hours go, all hosts at once.
    EXPECT_EQ(probe.scalar(QStringLiteral("SELECT count(*) FROM hours")) % (Hosts * 24), 0);
    EXPECT_EQ(probe.integrity().toStdString(), "ok");
}

} // namespace
