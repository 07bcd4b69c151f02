// The hosts of the list as rows: the texts the Ping view shows and the typed values of the
// last visit.
#pragma once

#include "cli/Records.h"

class HostList;
struct TIPadr;

namespace Cli {

// name, number, description, status, time, requests, good, bad, reply_percent, min_ms,
// avg_ms, max_ms, reply_from, verdict, when.
QList<Column> hostColumns();
QList<QJsonValue> hostRow(const TIPadr &entry);
// Every host of the list (comments left out), in list order.
Records hostRecords(const HostList &hosts);
// One host as a JSON object (a line of the jsonl output).
QJsonObject hostObject(const TIPadr &entry);

// A time as ISO 8601 in UTC with milliseconds ("2026-12-18T07:25:21.971Z"), as
// QDateTime::toString(Qt::ISODateWithMs) writes it for times from the year 1 to 9999, at a
// fraction of its cost (a row of every host is written after each pass).
QString isoUtcText(qint64 msSinceEpoch);

// "good", "bad" or "not_visited".
QString verdictName(const TIPadr &entry);

} // namespace Cli
