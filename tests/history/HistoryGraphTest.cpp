// What the graph makes of a host's buckets and of the stretches whose visits were not kept:
// where its lines break, which stretches it shades as one, and how it tells them.
#include "history/HistoryGraph.h"
#include "support/RowName.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

using HistoryGraph::Run;

constexpr qint64 Bucket = 120000; // a day's graph: two minutes a point
constexpr qint64 T0 = 1710028800000;

// Buckets starting at these multiples of a bucket after T0, each with a reply.
QList<HistorySample> bucketsAt(std::initializer_list<int> steps)
{
    QList<HistorySample> buckets;
    for (int step : steps) {
        HistorySample bucket;
        bucket.atMs = T0 + step * Bucket;
        bucket.visits = 6;
        bucket.requests = 24;
        bucket.good = 24;
        bucket.setRoundTripsUs(24 * 5000, 2000, 9000);
        buckets.append(bucket);
    }
    return buckets;
}

// A stretch from one moment to another, given in seconds after T0.
HistoryGap gapOf(qint64 fromS, qint64 toS, qint64 visits = 10)
{
    return {T0 + fromS * 1000, T0 + toS * 1000, visits};
}

struct RunsRow
{
    const char *name;
    QList<HistorySample> buckets;
    QList<HistoryGap> gaps;
    QList<Run> expected;
};

void PrintTo(const RunsRow &row, std::ostream *out)
{
    *out << row.name;
}

class GraphRuns : public ::testing::TestWithParam<RunsRow>
{};

TEST_P(GraphRuns, AStretchNotKeptBreaksTheLineWhereItLies)
{
    const RunsRow &row = GetParam();
    EXPECT_EQ(HistoryGraph::runs(row.buckets, Bucket, true, row.gaps), row.expected);
}

// Points stand in the middle of their bucket: 60 s after its start.
const RunsRow runsRows[] = {
    {"no stretch: one line", bucketsAt({0, 1, 2, 3}), {}, {{0, 3}}},
    {"a stretch between two points, closer than the spacing's own gap",
     bucketsAt({0, 1, 2, 3, 4}),
     {gapOf(190, 290)},
     {{0, 1}, {2, 4}}},
    {"a stretch before the first point breaks nothing",
     bucketsAt({1, 2, 3}),
     {gapOf(0, 50)},
     {{0, 2}}},
    {"a stretch after the last point breaks nothing",
     bucketsAt({0, 1}),
     {gapOf(200, 230)},
     {{0, 1}}},
    {"a point inside the stretch stands alone",
     bucketsAt({0, 1, 2, 3}),
     {gapOf(100, 220)},
     {{0, 0}, {1, 1}, {2, 3}}},
    {"a stretch of one moment between two points",
     bucketsAt({0, 1, 2}),
     {gapOf(100, 100, 1)},
     {{0, 0}, {1, 2}}},
    {"two stretches, two breaks",
     bucketsAt({0, 1, 2, 3, 4, 5}),
     {gapOf(70, 80), gapOf(400, 410)},
     {{0, 0}, {1, 2}, {3, 5}}},
    {"a bucket without replies still breaks, the stretch beside it too",
     [] {
         QList<HistorySample> buckets = bucketsAt({0, 1, 2, 3, 4});
         buckets[1].good = 0;
         buckets[1].setRoundTripsUs(0, -1, -1);
         return buckets;
     }(),
     {gapOf(310, 320)},
     {{0, 0}, {2, 2}, {3, 4}}},
};
INSTANTIATE_TEST_SUITE_P(Gaps, GraphRuns, ::testing::ValuesIn(runsRows), TestSupport::NamedRow());

TEST(GraphGaps, StretchesCloserThanABucketAreShadedAsOneAndInTimeOrder)
{
    const QList<HistoryGap> joined =
        HistoryGraph::joinGaps({gapOf(600, 610, 3), gapOf(0, 30, 5), gapOf(100, 130, 2),
                                gapOf(20, 40, 1), gapOf(700, 700, 0)},
                               Bucket);
    // 0-30 and 20-40 overlap, 100-130 lies within a bucket of them; 600-610 is apart; a
    // stretch without visits is none.
    ASSERT_EQ(joined.size(), 2);
    EXPECT_EQ(joined[0], gapOf(0, 130, 8));
    EXPECT_EQ(joined[1], gapOf(600, 610, 3));

    // At least a bucket wide around its middle, a wide one as it is.
    EXPECT_EQ(HistoryGraph::shaded(gapOf(600, 610), Bucket), gapOf(545, 665));
    EXPECT_EQ(HistoryGraph::shaded(gapOf(0, 600), Bucket), gapOf(0, 600));
}

struct LostRow
{
    const char *name;
    HistoryGap gap;
    QString expected;
};

void PrintTo(const LostRow &row, std::ostream *out)
{
    *out << row.name;
}

class GraphLostText : public ::testing::TestWithParam<LostRow>
{};

TEST_P(GraphLostText, SaysHowManyVisitsOfWhichSpanWereNotKept)
{
    EXPECT_EQ(HistoryGraph::lostText(GetParam().gap).toStdString(),
              GetParam().expected.toStdString());
}

qint64 local(int day, int hour, int minute, int second)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute, second)).toMSecsSinceEpoch();
}

const LostRow lostRows[] = {
    {"one visit",
     {local(10, 12, 0, 5), local(10, 12, 0, 5), 1},
     QStringLiteral("1 visit at 2024-03-10 12:00:05 was not kept.")},
    {"several at one moment",
     {local(10, 12, 0, 5), local(10, 12, 0, 5), 3},
     QStringLiteral("3 visits at 2024-03-10 12:00:05 were not kept.")},
    {"a span within a day",
     {local(10, 12, 0, 5), local(10, 12, 3, 40), 1234},
     QStringLiteral("1234 visits from 2024-03-10 12:00:05 to 12:03:40 were not kept.")},
    {"a span over midnight",
     {local(10, 23, 59, 0), local(11, 0, 1, 0), 30},
     QStringLiteral("30 visits from 2024-03-10 23:59:00 to 2024-03-11 00:01:00 were not kept.")},
};
INSTANTIATE_TEST_SUITE_P(Texts, GraphLostText, ::testing::ValuesIn(lostRows),
                         TestSupport::NamedRow());

} // namespace
