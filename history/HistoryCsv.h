// A host's history as CSV: one line per stored row (a visit, or a minute or an hour summed
// up), oldest first.
#pragma once

#include "history/HistoryQueries.h"

#include <QByteArray>

namespace HistoryCsv {
// "Time,Interval,Visits,Requests,Good,Bad,Min [ms],Avg [ms],Max [ms],Outcome" and CR LF.
QByteArray header();
// Through the one CSV writer of the exports: the time in their time text (ISO 8601 in UTC,
// milliseconds); the interval "visit", "minute" or "hour"; the round trips empty where no
// reply came; what the row's visits came to in the exports' outcome words ("ok", "partial",
// "timeout", ...).
QByteArray line(const StoredSample &stored);
} // namespace HistoryCsv
