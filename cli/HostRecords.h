// The hosts of the list as rows: the texts the Ping view shows and the typed values of the
// last visit.
#pragma once

#include "cli/Records.h"

class HostList;
struct TIPadr;

namespace Cli {

// name, number, status, status_text, outcome, time, time_text, requests, good, bad,
// reply_percent, min_ms, avg_ms, max_ms, rtt_min_us, rtt_avg_us, rtt_max_us, reply_from,
// verdict, when, description, then (CSV and JSON only) check, failure_from, http_status,
// lookup_us, connect_us, tls_us, first_byte_us, cert_expiry, cert_days_left. The _ms round
// trips are the Ping view's whole milliseconds; the _us ones the same in microseconds (CSV and
// JSON only). check is the entry's kind of check (icmp, tcp, http, https); failure_from who
// reported the last failure, where known; the phases those of the visit's last request (null
// where it had none or did not get there); cert_expiry and cert_days_left (counted from the
// visit) the earliest expiry of the certificates an HTTPS server sent.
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
