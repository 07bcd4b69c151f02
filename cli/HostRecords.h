// The hosts of the list as rows: the texts the Ping view shows and the typed values of the
// last visit.
#pragma once

#include "cli/Records.h"

class HostList;
struct TIPadr;

namespace Cli {

// name, number, status, status_text, outcome, time, time_text, requests, good, bad,
// reply_percent, min_ms, avg_ms, max_ms, rtt_min_us, rtt_avg_us, rtt_max_us, reply_from,
// verdict, when, description. The _ms round trips are the Ping view's whole milliseconds; the
// _us ones the same in microseconds (CSV and JSON only).
// The typed fields are clean: status without the Ping view's padding (null before a visit),
// outcome and verdict the exports' words (export/ExportWords.h), when the exports' time text,
// time and the round trips as numbers (null without a reply), the description without the
// blanks around it. status_text and time_text are the Ping view's texts as it shows them.
QList<Column> hostColumns();
QList<QJsonValue> hostRow(const TIPadr &entry);
// Every host of the list (comments left out), in list order.
Records hostRecords(const HostList &hosts);
// One host as a JSON object (a line of the jsonl output).
QJsonObject hostObject(const TIPadr &entry);

} // namespace Cli
