// The roll-ups: series of visits against the minute and hour rows they must give, once from
// the file's writer (SQLite sums them as the visits age) and once from the rule the graph sums
// its points with; both must agree. And the graph's points as the file sums them per bucket.
#include "HistoryProbe.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryTiers.h"
#include "support/RowName.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace HistoryTiers;

// 2024-03-10 00:00:00 UTC: the start of a day, an hour and a minute.
constexpr qint64 T0 = 1710028800000;
constexpr qint64 S = 1000;

struct RollupRow
{
    const char *name;
    QList<HistorySample> visits; // times relative to T0
    int recentRows;              // the rows the visits take while they are recent
    QList<HistorySample> minutes;
    QList<HistorySample> hours;
};

HistorySample rolled(qint64 atMs, int visits, int requests, int good, int minMs, int maxMs,
                     qint64 sumMs, int failure)
{
    HistorySample sample = sampleAt(atMs, requests, good, minMs, maxMs, sumMs, failure);
    sample.visits = visits;
    return sample;
}

void PrintTo(const RollupRow &row, std::ostream *out)
{
    *out << row.name;
}

const RollupRow rows[] = {
    {"one visit",
     {sampleAt(5 * S)},
     1,
     {rolled(0, 1, 4, 4, 1, 3, 8, 0)},
     {rolled(0, 1, 4, 4, 1, 3, 8, 0)}},
    {"two visits in a minute sum up, the extremes widen",
     {sampleAt(5 * S, 4, 4, 1, 3, 8), sampleAt(35 * S, 4, 2, 2, 6, 8, 11010)},
     2,
     {rolled(0, 2, 8, 6, 1, 6, 16, 11010)},
     {rolled(0, 2, 8, 6, 1, 6, 16, 11010)}},
    {"a gap of three minutes leaves the minutes between without rows",
     {sampleAt(10 * S), sampleAt(200 * S, 2, 2, 5, 7, 12)},
     2,
     {rolled(0, 1, 4, 4, 1, 3, 8, 0), rolled(180 * S, 1, 2, 2, 5, 7, 12, 0)},
     {rolled(0, 2, 6, 6, 1, 7, 20, 0)}},
    {"a burst within one millisecond keeps every visit",
     {sampleAt(S), sampleAt(S), sampleAt(S + 1), sampleAt(S + 2), sampleAt(S + 2)},
     1,
     {rolled(0, 5, 20, 20, 1, 3, 40, 0)},
     {rolled(0, 5, 20, 20, 1, 3, 40, 0)}},
    {"a day boundary splits minutes and hours",
     {sampleAt(-30 * S, 1, 1, 4, 4, 4), sampleAt(10 * S, 1, 1, 2, 2, 2)},
     2,
     {rolled(-60 * S, 1, 1, 1, 4, 4, 4, 0), rolled(0, 1, 1, 1, 2, 2, 2, 0)},
     {rolled(-3600 * S, 1, 1, 1, 4, 4, 4, 0), rolled(0, 1, 1, 1, 2, 2, 2, 0)}},
    {"an hour boundary splits the hours",
     {sampleAt(3590 * S), sampleAt(3610 * S)},
     2,
     {rolled(3540 * S, 1, 4, 4, 1, 3, 8, 0), rolled(3600 * S, 1, 4, 4, 1, 3, 8, 0)},
     {rolled(0, 1, 4, 4, 1, 3, 8, 0), rolled(3600 * S, 1, 4, 4, 1, 3, 8, 0)}},
    {"no reply at all has no round trips",
     {sampleAt(S, 4, 0, -1, -1, 0, 11010), sampleAt(20 * S, 4, 0, -1, -1, 0, 11010)},
     2,
     {rolled(0, 2, 8, 0, -1, -1, 0, 11010)},
     {rolled(0, 2, 8, 0, -1, -1, 0, 11010)}},
    {"replies after a failure keep the failure",
     {sampleAt(S, 4, 0, -1, -1, 0, 11003), sampleAt(20 * S, 4, 4, 9, 9, 36)},
     2,
     {rolled(0, 2, 8, 4, 9, 9, 36, 11003)},
     {rolled(0, 2, 8, 4, 9, 9, 36, 11003)}},
    {"the later failure wins",
     {sampleAt(S, 4, 3, 1, 1, 3, 11003), sampleAt(20 * S, 4, 3, 1, 1, 3, 11010),
      sampleAt(40 * S, 4, 4, 1, 1, 4)},
     3,
     {rolled(0, 3, 12, 10, 1, 1, 10, 11010)},
     {rolled(0, 3, 12, 10, 1, 1, 10, 11010)}},
    {"visits of the same five seconds share a row, the next five seconds start one",
     {sampleAt(S, 4, 3, 2, 5, 9, 11003), sampleAt(2 * S),
      sampleAt(5 * S - 1, 4, 2, 7, 7, 14, 11010), sampleAt(5 * S),
      sampleAt(9 * S, 4, 0, -1, -1, 0, 11003), sampleAt(12 * S)},
     3,
     {rolled(0, 6, 24, 17, 1, 7, 47, 11003)},
     {rolled(0, 6, 24, 17, 1, 7, 47, 11003)}},
    {"a burst over minutes of a busy hour",
     {sampleAt(0), sampleAt(30 * S), sampleAt(60 * S), sampleAt(90 * S), sampleAt(120 * S)},
     5,
     {rolled(0, 2, 8, 8, 1, 3, 16, 0), rolled(60 * S, 2, 8, 8, 1, 3, 16, 0),
      rolled(120 * S, 1, 4, 4, 1, 3, 8, 0)},
     {rolled(0, 5, 20, 20, 1, 3, 40, 0)}},
};

QList<HistorySample> shifted(QList<HistorySample> samples)
{
    for (HistorySample &sample : samples)
        sample.atMs += T0;
    return samples;
}

QList<HistorySample> ofTier(const QList<StoredSample> &stored, Tier tier)
{
    QList<HistorySample> found;
    for (const StoredSample &s : stored) {
        if (s.tier == tier)
            found.append(s.sample);
    }
    return found;
}

class RollupTable : public ::testing::TestWithParam<RollupRow>
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // The file's rows of the host after the visits were written and the file rolled up as
    // it does at nowMs.
    QList<StoredSample> storedAt(qint64 nowMs)
    {
        const QString path = folder.filePath(QStringLiteral("history.db"));
        HistoryDatabase db(QStringLiteral("rollup"));
        EXPECT_TRUE(db.open(path, {}, 1 << 20).ok());
        std::vector<QueuedVisit> visits;
        for (const HistorySample &sample : shifted(GetParam().visits))
            visits.push_back({host, sample});
        EXPECT_TRUE(db.write(visits, {}).ok());
        bool more = true;
        EXPECT_TRUE(db.rollByAge(nowMs, 1000, &more).ok());
        EXPECT_FALSE(more);
        db.close();
        HistoryProbe probe(path);
        EXPECT_EQ(probe.integrity().toStdString(), "ok");
        return probe.samples(host);
    }

    QTemporaryDir folder;
    const HostKey host{QStringLiteral("host"), QStringLiteral("198.18.1.11"), 0};
};

TEST_P(RollupTable, VisitsOlderThanADayBecomeMinutes)
{
    const QList<StoredSample> stored = storedAt(T0 + DayMs + 2 * HourMs);
    EXPECT_EQ(ofTier(stored, Minutes), shifted(GetParam().minutes));
    EXPECT_TRUE(ofTier(stored, Visits).isEmpty());
    EXPECT_TRUE(ofTier(stored, Hours).isEmpty());
}

TEST_P(RollupTable, MinutesOlderThanAMonthBecomeHours)
{
    const QList<StoredSample> stored = storedAt(T0 + 32 * DayMs);
    EXPECT_EQ(ofTier(stored, Hours), shifted(GetParam().hours));
    EXPECT_TRUE(ofTier(stored, Visits).isEmpty());
    EXPECT_TRUE(ofTier(stored, Minutes).isEmpty());
}

TEST_P(RollupTable, RecentVisitsStayWhereTheyCameAndSumUpAsTheyCame)
{
    const QList<StoredSample> stored = storedAt(T0 + 2 * HourMs);
    const QList<HistorySample> recent = ofTier(stored, Visits);
    EXPECT_EQ(recent.size(), GetParam().recentRows);
    EXPECT_EQ(Rollup::rollUp(recent, MinuteMs), shifted(GetParam().minutes));
    EXPECT_TRUE(ofTier(stored, Minutes).isEmpty());
}

TEST_P(RollupTable, TheGraphsSumsAgreeWithTheFiles)
{
    // The writer gives duplicate times distinct ones; the sums do not depend on them.
    EXPECT_EQ(Rollup::rollUp(shifted(GetParam().visits), MinuteMs), shifted(GetParam().minutes));
    EXPECT_EQ(Rollup::rollUp(shifted(GetParam().minutes), HourMs), shifted(GetParam().hours));
}

INSTANTIATE_TEST_SUITE_P(Series, RollupTable, ::testing::ValuesIn(rows), TestSupport::NamedRow());

// The graph's points as the file sums them: a host's rows over a span summed per bucket, from
// visits and minutes alike. The file is rolled up as at T0 + a day + half an hour: what came
// before T0 + 30 min is kept as minutes by then.
constexpr qint64 RolledBefore = 30 * MinuteMs;
constexpr qint64 H = HourMs;

struct BucketRow
{
    const char *name;
    QList<HistorySample> visits; // times relative to T0
    qint64 bucketMs;
    qint64 fromMs; // the span, relative to T0
    qint64 toMs;
    int minuteRows; // of the visits, rolled up by then
    QList<HistorySample> buckets;
};

void PrintTo(const BucketRow &row, std::ostream *out)
{
    *out << row.name;
}

const BucketRow bucketRows[] = {
    {"buckets without visits are left out",
     {sampleAt(H + 10 * S), sampleAt(H + 20 * S, 4, 2, 5, 9, 14), sampleAt(H + 130 * S),
      sampleAt(H + 600 * S)},
     2 * MinuteMs,
     H,
     H + 900 * S,
     0,
     {rolled(H, 2, 8, 6, 1, 9, 22, 0), rolled(H + 120 * S, 1, 4, 4, 1, 3, 8, 0),
      rolled(H + 600 * S, 1, 4, 4, 1, 3, 8, 0)}},
    {"a bucket's first millisecond is its own, the one before it the last bucket's",
     {sampleAt(H + 120 * S - 1), sampleAt(H + 120 * S)},
     2 * MinuteMs,
     H,
     H + 240 * S,
     0,
     {rolled(H, 1, 4, 4, 1, 3, 8, 0), rolled(H + 120 * S, 1, 4, 4, 1, 3, 8, 0)}},
    {"the span takes its first millisecond, not its end, and keeps the buckets it cuts",
     {sampleAt(H + 60 * S - 1), sampleAt(H + 60 * S), sampleAt(H + 180 * S - 1),
      sampleAt(H + 180 * S)},
     2 * MinuteMs,
     H + 60 * S,
     H + 180 * S,
     0,
     {rolled(H, 1, 4, 4, 1, 3, 8, 0), rolled(H + 120 * S, 1, 4, 4, 1, 3, 8, 0)}},
    {"a bucket without replies has no round trips",
     {sampleAt(H + 10 * S, 4, 0, -1, -1, 0, 11010), sampleAt(H + 20 * S, 4, 0, -1, -1, 0, 11003),
      sampleAt(H + 130 * S)},
     2 * MinuteMs,
     H,
     H + 240 * S,
     0,
     {rolled(H, 2, 8, 0, -1, -1, 0, 11003), rolled(H + 120 * S, 1, 4, 4, 1, 3, 8, 0)}},
    {"minutes and visits in one bucket add up",
     {sampleAt(100 * S), sampleAt(1000 * S, 4, 2, 5, 9, 14), sampleAt(1900 * S, 4, 4, 2, 6, 16),
      sampleAt(3000 * S, 4, 3, 1, 2, 4)},
     H,
     0,
     2 * H,
     2,
     {rolled(0, 4, 16, 13, 1, 9, 42, 0)}},
    {"a later visit's failure wins over the minutes' one",
     {sampleAt(100 * S, 4, 3, 1, 3, 6, 11003), sampleAt(2000 * S, 4, 3, 1, 3, 6, 11010),
      sampleAt(2500 * S)},
     H,
     0,
     2 * H,
     1,
     {rolled(0, 3, 12, 10, 1, 3, 20, 11010)}},
    {"the minutes' failure stays when the later visits had none",
     {sampleAt(100 * S, 4, 3, 1, 3, 6, 11003), sampleAt(2000 * S)},
     H,
     0,
     2 * H,
     1,
     {rolled(0, 2, 8, 7, 1, 3, 14, 11003)}},
    {"buckets shorter than a minute over minutes and visits",
     {sampleAt(RolledBefore - 70 * S), sampleAt(RolledBefore - 50 * S, 4, 1, 7, 7, 7),
      sampleAt(RolledBefore + 5 * S, 4, 4, 2, 2, 8)},
     20 * S,
     RolledBefore - 120 * S,
     RolledBefore + 60 * S,
     2,
     {rolled(RolledBefore - 120 * S, 1, 4, 4, 1, 3, 8, 0),
      rolled(RolledBefore - 60 * S, 1, 4, 1, 7, 7, 7, 0),
      rolled(RolledBefore, 1, 4, 4, 2, 2, 8, 0)}},
    {"buckets whose length shares only milliseconds with the slots",
     {sampleAt(H + 10 * S), sampleAt(H + 12 * S, 4, 4, 5, 6, 22), sampleAt(H + 30 * S)},
     7001,
     H,
     H + 60 * S,
     0,
     // T0 + H + 5,450 ms and + 26,453 ms start buckets of 7,001 ms since the epoch.
     {rolled(H + 5450, 2, 8, 8, 1, 6, 30, 0), rolled(H + 26453, 1, 4, 4, 1, 3, 8, 0)}},
};

class GraphBuckets : public ::testing::TestWithParam<BucketRow>
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    QTemporaryDir folder;
    const HostKey host{QStringLiteral("host"), QStringLiteral("198.18.1.11"), 0};
};

TEST_P(GraphBuckets, TheFileSumsEachBucketAsTheGraphsRuleDoes)
{
    const BucketRow &row = GetParam();
    const QString path = folder.filePath(QStringLiteral("history.db"));
    {
        HistoryDatabase db(QStringLiteral("buckets"));
        ASSERT_TRUE(db.open(path, {}, 1 << 20).ok());
        std::vector<QueuedVisit> visits;
        for (const HistorySample &sample : shifted(row.visits))
            visits.push_back({host, sample});
        // A host before it, so that the host's rows are not the only ones of their slots.
        const HostKey other{QStringLiteral("other"), QStringLiteral("198.18.1.12"), 0};
        for (const HistorySample &sample : shifted(row.visits))
            visits.push_back({other, sampleAt(sample.atMs, 4, 4, 500, 500, 2000, 11050)});
        ASSERT_TRUE(db.write(visits, {}).ok());
        bool more = true;
        ASSERT_TRUE(db.rollByAge(T0 + DayMs + RolledBefore, 1000, &more).ok());
        ASSERT_FALSE(more);
    }
    HistoryProbe probe(path);
    QList<HistorySample> inSpan;
    int minuteRows = 0;
    for (const StoredSample &stored : probe.samples(host)) {
        minuteRows += stored.tier == Minutes ? 1 : 0;
        if (stored.sample.atMs >= T0 + row.fromMs && stored.sample.atMs < T0 + row.toMs)
            inSpan.append(stored.sample);
    }
    ASSERT_EQ(minuteRows, row.minuteRows);

    const QList<HistorySample> buckets =
        probe.buckets(host, T0 + row.fromMs, T0 + row.toMs, row.bucketMs);
    EXPECT_EQ(buckets, shifted(row.buckets));
    EXPECT_EQ(buckets, Rollup::rollUp(inSpan, row.bucketMs));
}

INSTANTIATE_TEST_SUITE_P(Spans, GraphBuckets, ::testing::ValuesIn(bucketRows),
                         TestSupport::NamedRow());

TEST(Rollup, IntervalsStartAtTheEpochAlsoBeforeIt)
{
    EXPECT_EQ(Rollup::intervalStart(T0 + 59999, MinuteMs), T0);
    EXPECT_EQ(Rollup::intervalStart(T0 + 60000, MinuteMs), T0 + MinuteMs);
    EXPECT_EQ(Rollup::intervalStart(-1, MinuteMs), -MinuteMs);
}

// Later visits of the same five seconds join the row of the first, also from a later batch;
// a row rolled up meanwhile is not joined: the next visit starts a row of its own.
TEST(Rollup, VisitsJoinTheRowOfTheirFiveSecondsUnlessItWasRolledUpMeanwhile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("history.db"));
    const HostKey host{QStringLiteral("host"), QStringLiteral("198.18.1.11"), 0};
    const auto written = [&]() {
        HistoryProbe probe(path);
        return std::pair{ofTier(probe.samples(host), Visits), ofTier(probe.samples(host), Minutes)};
    };
    HistoryDatabase db(QStringLiteral("join"));
    ASSERT_TRUE(db.open(path, {}, 1 << 20).ok());
    ASSERT_TRUE(
        db.write({{host, sampleAt(T0 + S, 4, 3, 2, 5, 9, 11003)}, {host, sampleAt(T0 + 2 * S)}}, {})
            .ok());
    EXPECT_EQ(written().first, QList{rolled(T0 + S, 2, 8, 7, 1, 5, 17, 11003)});
    ASSERT_TRUE(db.write({{host, sampleAt(T0 + 5 * S - 1, 4, 2, 7, 7, 14, 11010)}}, {}).ok());
    EXPECT_EQ(written().first, QList{rolled(T0 + S, 3, 12, 9, 1, 7, 31, 11010)});
    EXPECT_EQ(db.rowCount(Visits), 1);

    ASSERT_TRUE(db.rollSlot(Visits, slotOf(Visits, T0), true).ok());
    ASSERT_TRUE(db.write({{host, sampleAt(T0 + 3 * S)}}, {}).ok());
    const auto [visits, minutes] = written();
    EXPECT_EQ(visits, QList{sampleAt(T0 + 3 * S)});
    EXPECT_EQ(minutes, QList{rolled(T0, 3, 12, 9, 1, 7, 31, 11010)});
}

// A long list's minute takes several transactions to roll up; cut short between them (the
// writer gives way to new visits), the next call goes on with the hosts left, and every
// visit is counted once.
TEST(Rollup, ARollUpCutShortGoesOnWhereItStoppedAndCountsEveryVisitOnce)
{
    constexpr int Hosts = 5000, VisitsEach = 3;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("history.db"));
    {
        HistoryDatabase db(QStringLiteral("cut"));
        ASSERT_TRUE(db.open(path, {}, 1 << 20).ok());
        std::vector<QueuedVisit> visits;
        for (int host = 0; host < Hosts; ++host) {
            const HostKey key{QStringLiteral("h%1").arg(host), QString(), 0};
            for (int visit = 0; visit < VisitsEach; ++visit)
                visits.push_back({key, sampleAt(T0 + visit * 10 * S + host % 1000)});
        }
        ASSERT_TRUE(db.write(visits, {}).ok());
        const qint64 now = T0 + DayMs + 2 * MinuteMs;
        bool more = false;
        ASSERT_TRUE(db.rollByAge(now, 1000, &more, QDeadlineTimer(0)).ok());
        ASSERT_TRUE(more);
        EXPECT_GT(db.rowCount(Visits), 0);
        EXPECT_GT(db.rowCount(Minutes), 0);
        for (int call = 0; more && call < 10; ++call)
            ASSERT_TRUE(db.rollByAge(now, 1000, &more).ok());
        EXPECT_FALSE(more);
    }
    HistoryProbe probe(path);
    EXPECT_EQ(probe.scalar(QStringLiteral("SELECT count(*) FROM visits")), 0);
    EXPECT_EQ(probe.scalar(QStringLiteral("SELECT count(*) FROM minutes")), Hosts);
    EXPECT_EQ(probe.scalar(QStringLiteral("SELECT sum(visits) FROM minutes")), Hosts * VisitsEach);
    EXPECT_EQ(probe.scalar(QStringLiteral("SELECT sum(requests) FROM minutes")),
              Hosts * VisitsEach * 4);
}

} // namespace
