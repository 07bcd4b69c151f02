// What the graph draws of a host's buckets: the spans it offers, where its lines break, the
// bucket under the pointer and the text shown for it, and the stretches whose visits were not
// kept.
#pragma once

#include "history/HistoryGap.h"
#include "history/HistorySample.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace HistoryGraph {

enum class Range { TenMinutes, Hour, Day, Week, Month };
inline constexpr int RangeCount = 5;

struct RangeInfo
{
    const char *key;   // as the settings file keeps it
    const char *label; // as the window offers it
    qint64 spanMs;
    qint64 bucketMs; // what one point of the graph sums up
};
const RangeInfo &info(Range range);
std::optional<Range> rangeNamed(QStringView key);

// The stretches of buckets drawn as one line, by index into the buckets.
struct Run
{
    int first = 0;
    int last = 0;
    bool operator==(const Run &) const = default;
};
// How far apart two buckets may lie and still be joined: three times their usual spacing,
// and at least two buckets, so that a host visited every 30 s is one line and an hour
// without visits is a gap.
qint64 gapMs(const QList<HistorySample> &buckets, qint64 bucketMs);
// Runs of buckets no farther apart than the gap; with needReply, a bucket without any reply
// (all lost) also ends a run and belongs to none. A stretch of visits not kept ends a run
// where it lies between the points of two buckets (gaps: in time order, apart, as joinGaps
// gives them), however close the two are.
QList<Run> runs(const QList<HistorySample> &buckets, qint64 bucketMs, bool needReply,
                const QList<HistoryGap> &gaps = {});
// The stretches in time order, those that overlap or lie within withinMs of each other as one.
QList<HistoryGap> joinGaps(QList<HistoryGap> gaps, qint64 withinMs);
// The stretch as the graph shades it: at least a bucket wide, so that it shows at every span.
HistoryGap shaded(const HistoryGap &gap, qint64 bucketMs);
// The bucket shown at atMs: the one whose interval holds it, else the nearest one within half
// a bucket; -1 for none.
int bucketAt(const QList<HistorySample> &buckets, qint64 bucketMs, qint64 atMs);
// The text shown while the pointer rests on a bucket.
QString describe(const QString &host, const HistorySample &bucket, qint64 bucketMs);
// From one moment to another, the second's date left out when it is the first's.
QString spanText(qint64 fromMs, qint64 toMs);
// How many visits of which stretch were not kept, as a sentence.
QString lostText(const HistoryGap &gap);

} // namespace HistoryGraph
