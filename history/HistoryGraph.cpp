// What the graph draws of a host's buckets.
#include "history/HistoryGraph.h"

#include "iplist/HostVisit.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <vector>

namespace HistoryGraph {

namespace {

constexpr qint64 Second = 1000;
constexpr qint64 Minute = 60 * Second;
constexpr qint64 Hour = 60 * Minute;
constexpr qint64 Day = 24 * Hour;

constexpr std::array<RangeInfo, RangeCount> Ranges{{
    {"10min", "10 min", 10 * Minute, 5 * Second},
    {"hour", "Hour", Hour, 20 * Second},
    {"day", "Day", Day, 2 * Minute},
    {"week", "Week", 7 * Day, 15 * Minute},
    {"month", "Month", 30 * Day, Hour},
}};

} // namespace

const RangeInfo &info(Range range)
{
    return Ranges[static_cast<int>(range)];
}

std::optional<Range> rangeNamed(QStringView key)
{
    for (int i = 0; i < RangeCount; ++i) {
        if (key.compare(QLatin1String(Ranges[i].key), Qt::CaseInsensitive) == 0)
            return static_cast<Range>(i);
    }
    return std::nullopt;
}

qint64 gapMs(const QList<HistorySample> &buckets, qint64 bucketMs)
{
    std::vector<qint64> steps;
    for (qsizetype i = 1; i < buckets.size(); ++i)
        steps.push_back(buckets[i].atMs - buckets[i - 1].atMs);
    qint64 usual = bucketMs;
    if (!steps.empty()) {
        std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
        usual = steps[steps.size() / 2];
    }
    return qMax(2 * bucketMs, 3 * usual);
}

QList<Run> runs(const QList<HistorySample> &buckets, qint64 bucketMs, bool needReply,
                const QList<HistoryGap> &gaps)
{
    const qint64 gap = gapMs(buckets, bucketMs);
    const auto middle = [bucketMs](const HistorySample &bucket) {
        return bucket.atMs + bucketMs / 2;
    };
    // The next stretch not kept that may still lie between two points: the points come in
    // time order, and so do the stretches.
    qsizetype next = 0;
    const auto lostBetween = [&](qint64 fromMs, qint64 toMs) {
        while (next < gaps.size() && gaps[next].toMs < fromMs)
            ++next;
        return next < gaps.size() && gaps[next].fromMs <= toMs;
    };
    QList<Run> found;
    bool open = false;
    for (int i = 0; i < buckets.size(); ++i) {
        const HistorySample &bucket = buckets[i];
        if (needReply && !bucket.hasReply()) {
            open = false;
            continue;
        }
        const HistorySample &last = buckets[open ? found.last().last : i];
        if (open && bucket.atMs - last.atMs <= gap && !lostBetween(middle(last), middle(bucket))) {
            found.last().last = i;
        } else {
            found.append({i, i});
            open = true;
        }
    }
    return found;
}

QList<HistoryGap> joinGaps(QList<HistoryGap> gaps, qint64 withinMs)
{
    std::sort(gaps.begin(), gaps.end(),
              [](const HistoryGap &a, const HistoryGap &b) { return a.fromMs < b.fromMs; });
    QList<HistoryGap> joined;
    for (const HistoryGap &gap : std::as_const(gaps)) {
        if (gap.isEmpty())
            continue;
        if (!joined.isEmpty() && gap.fromMs <= joined.last().toMs + withinMs)
            joined.last().join(gap);
        else
            joined.append(gap);
    }
    return joined;
}

HistoryGap shaded(const HistoryGap &gap, qint64 bucketMs)
{
    HistoryGap band = gap;
    const qint64 widen = bucketMs - (gap.toMs - gap.fromMs);
    if (widen > 0) {
        band.fromMs -= widen / 2;
        band.toMs += widen - widen / 2;
    }
    return band;
}

int bucketAt(const QList<HistorySample> &buckets, qint64 bucketMs, qint64 atMs)
{
    const auto after =
        std::upper_bound(buckets.begin(), buckets.end(), atMs,
                         [](qint64 at, const HistorySample &bucket) { return at < bucket.atMs; });
    int best = -1;
    qint64 bestDistance = bucketMs / 2 + 1;
    // The bucket that starts at or before atMs holds it when atMs is within its length.
    if (after != buckets.begin()) {
        const int i = int(after - buckets.begin()) - 1;
        const qint64 distance = qMax<qint64>(0, atMs - (buckets[i].atMs + bucketMs - 1));
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    if (after != buckets.end() && after->atMs - atMs < bestDistance)
        best = int(after - buckets.begin());
    return best;
}

QString describe(const QString &host, const HistorySample &bucket, qint64 bucketMs)
{
    QStringList lines;
    lines << host;
    lines << spanText(bucket.atMs, bucket.atMs + bucketMs);
    if (bucket.averageMs() >= 0) {
        lines << QStringLiteral("Round trip: min %1 ms, avg %2 ms, max %3 ms")
                     .arg(bucket.minMs)
                     .arg(bucket.averageMs())
                     .arg(bucket.maxMs);
    } else {
        lines << QStringLiteral("Round trip: no reply from the host");
    }
    lines << QStringLiteral("Loss: %1 % (%2 of %3 requests)")
                 .arg(QString::number(bucket.lossPercent(), 'f',
                                      bucket.lossPercent() == 0 || bucket.lossPercent() == 100 ? 0
                                                                                               : 1))
                 .arg(bucket.requests - bucket.good)
                 .arg(bucket.requests);
    lines << QStringLiteral("Visits: %1").arg(bucket.visits);
    if (bucket.failure != 0)
        lines << QStringLiteral("Last failure: ") + VisitText::outcome(bucket.failure);
    return lines.join(u'\n');
}

QString spanText(qint64 fromMs, qint64 toMs)
{
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(fromMs);
    const QDateTime to = QDateTime::fromMSecsSinceEpoch(toMs);
    return from.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" to ") +
           to.toString(from.date() == to.date() ? QStringLiteral("HH:mm:ss")
                                                : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString lostText(const HistoryGap &gap)
{
    const QString visits =
        gap.visits == 1 ? QStringLiteral("1 visit") : QStringLiteral("%1 visits").arg(gap.visits);
    const QString verb = gap.visits == 1 ? QStringLiteral("was") : QStringLiteral("were");
    if (gap.fromMs == gap.toMs) {
        return QStringLiteral("%1 at %2 %3 not kept.")
            .arg(visits,
                 QDateTime::fromMSecsSinceEpoch(gap.fromMs)
                     .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                 verb);
    }
    return QStringLiteral("%1 from %2 %3 not kept.")
        .arg(visits, spanText(gap.fromMs, gap.toMs), verb);
}

} // namespace HistoryGraph
