// The figures of a visit or of an interval, and the roll-up rule.
#include "history/HistorySample.h"

#include "iplist/HostVisit.h"

HistorySample HistorySample::fromVisit(const HostVisit &visit)
{
    HistorySample sample;
    sample.atMs = visit.whenMs;
    sample.visits = 1;
    sample.requests = visit.requests;
    sample.good = visit.good;
    sample.bad = visit.bad;
    sample.sumMs = visit.sumMs;
    sample.minMs = visit.minMs;
    sample.maxMs = visit.maxMs;
    sample.failure = visit.failure;
    // A visit measured in microseconds gives them; one known in whole milliseconds only, as
    // the sum of its replies, gives those.
    const bool inMicroseconds = visit.minUs >= 0 || visit.sumUs > 0;
    sample.sumUs = inMicroseconds ? visit.sumUs : visit.sumMs * 1000;
    sample.minUs = inMicroseconds ? visit.minUs : visit.minMs < 0 ? -1 : visit.minMs * 1000;
    sample.maxUs = inMicroseconds ? visit.maxUs : visit.maxMs < 0 ? -1 : visit.maxMs * 1000;
    return sample;
}

void HistorySample::setRoundTripsUs(qint64 sum, int min, int max)
{
    sumUs = sum;
    minUs = min;
    maxUs = max;
    sumMs = sum / 1000;
    minMs = min < 0 ? -1 : min / 1000;
    maxMs = max < 0 ? -1 : max / 1000;
}

void HistorySample::add(const HistorySample &later)
{
    visits += later.visits;
    requests += later.requests;
    good += later.good;
    bad += later.bad;
    sumMs += later.sumMs;
    if (later.minMs >= 0)
        minMs = minMs < 0 ? later.minMs : qMin(minMs, later.minMs);
    maxMs = qMax(maxMs, later.maxMs);
    sumUs += later.sumUs;
    if (later.minUs >= 0)
        minUs = minUs < 0 ? later.minUs : qMin(minUs, later.minUs);
    maxUs = qMax(maxUs, later.maxUs);
    if (later.failure != 0)
        failure = later.failure;
}

namespace Rollup {

qint64 intervalStart(qint64 atMs, qint64 intervalMs)
{
    const qint64 rest = atMs % intervalMs;
    return atMs - (rest < 0 ? rest + intervalMs : rest);
}

QList<HistorySample> rollUp(const QList<HistorySample> &samples, qint64 intervalMs)
{
    QList<HistorySample> rolled;
    for (const HistorySample &sample : samples) {
        const qint64 start = intervalStart(sample.atMs, intervalMs);
        if (rolled.isEmpty() || rolled.last().atMs != start) {
            HistorySample interval;
            interval.atMs = start;
            rolled.append(interval);
        }
        rolled.last().add(sample);
    }
    return rolled;
}

} // namespace Rollup
