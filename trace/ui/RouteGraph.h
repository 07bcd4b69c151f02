// What the graph of one hop of the watched route draws: its recent rounds as the History pane's
// graph draws a host's visits, the round trip as a line, a round without an answer as a loss
// mark; many rounds summed into fewer points.
#pragma once

#include "history/HistoryReader.h"
#include "trace/RouteWatch.h"

#include <QList>

namespace RouteGraph {
// At most this many points: more rounds are summed into intervals of whole rounds, so that a
// long watch draws as quickly as a short one.
inline constexpr int MostPoints = 300;

// The hop's samples as one host's buckets over the span from its first round to its last,
// each bucket a whole number of rounds of intervalMs.
HistoryReader::GraphAnswer answerOf(const QList<RouteSample> &samples, int intervalMs);
} // namespace RouteGraph
