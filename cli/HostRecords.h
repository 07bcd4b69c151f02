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

// "good", "bad" or "not_visited".
QString verdictName(const TIPadr &entry);

} // namespace Cli
