// What the graph of a hop draws.
#include "trace/ui/RouteGraph.h"

#include "history/HistorySample.h"

namespace RouteGraph {

HistoryReader::GraphAnswer answerOf(const QList<RouteSample> &samples, int intervalMs)
{
    HistoryReader::GraphAnswer answer;
    const qint64 interval = qMax(1, intervalMs);
    answer.query.bucketMs = interval;
    if (samples.isEmpty())
        return answer;
    const qint64 fromMs = samples.constFirst().atMs;
    const qint64 toMs = samples.constLast().atMs + interval;
    answer.query.fromMs = fromMs;
    answer.query.toMs = toMs;
    QList<HistorySample> rounds;
    rounds.reserve(samples.size());
    for (const RouteSample &sample : samples) {
        HistorySample one;
        one.atMs = sample.atMs;
        one.visits = 1;
        one.requests = 1;
        one.good = sample.answered ? 1 : 0;
        one.bad = sample.answered ? 0 : 1;
        if (sample.answered)
            one.setRoundTripsUs(sample.roundTripUs, sample.roundTripUs, sample.roundTripUs);
        rounds.append(one);
    }
    const qint64 roundsPerPoint = (samples.size() + MostPoints - 1) / MostPoints;
    if (roundsPerPoint <= 1) {
        answer.buckets = {rounds};
        return answer;
    }
    answer.query.bucketMs = roundsPerPoint * interval;
    answer.buckets = {Rollup::rollUp(rounds, answer.query.bucketMs)};
    answer.query.fromMs = answer.buckets.first().first().atMs;
    return answer;
}

} // namespace RouteGraph
