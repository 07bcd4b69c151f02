// The hosts of the list as rows: the texts the Ping view shows and the typed values of the
// last visit.
#pragma once

#include "cli/Records.h"

class HostList;
struct HostVisit;
struct TIPadr;

namespace Cli {

// name, number, status, status_text, outcome, time, time_text, requests, good, bad,
// reply_percent, min_ms, avg_ms, max_ms, rtt_min_us, rtt_avg_us, rtt_max_us, reply_from,
// verdict, when, description. The _ms round trips are the Ping view's whole milliseconds; the
// _us ones the same in microseconds (CSV and JSON only).
// The typed fields are clean: status without the Ping view's padding (null before a visit),
// time and the round trips as numbers (null without a reply), the description without the
// blanks around it. status_text and time_text are the Ping view's texts as it shows them.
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
// What the last visit came to, one word of a fixed set; empty before a visit:
//   ok               every request got the host's own reply
//   partial          some did, some did not
//   timeout          none did, the last failed request timed out
//   unreachable      ... a router or the host said it cannot be reached
//   ttl_expired      ... the request's TTL ran out on the way
//   bad_destination  ... the address cannot be sent to
//   not_own_reply    no request failed, but every reply came from another address
//   error            none did, for another reason
QString outcomeName(const HostVisit &visit);

} // namespace Cli
