// A host's history as CSV: one line per stored row (a visit, or a minute or an hour summed
// up), oldest first.
#pragma once

#include "history/HistoryQueries.h"

#include <QByteArray>

namespace HistoryCsv {
// "Time,Interval,Visits,Requests,Good,Bad,Min [ms],Avg [ms],Max [ms],Outcome" and CR LF.
QByteArray header();
// The time in local time with its offset (ISO 8601, milliseconds); the interval "visit",
// "minute" or "hour"; the round trips empty where no reply came; the outcome of the last failed
// request, empty when none failed.
QByteArray line(const StoredSample &stored);
// A field as CSV writes it: quoted, its quotes doubled, when it holds a comma, a quote or a
// line break.
QByteArray field(const QString &text);
} // namespace HistoryCsv
