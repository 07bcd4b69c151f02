// The hosts of the list as rows.
#include "cli/HostRecords.h"

#include "export/ExportWords.h"
#include "export/TimeText.h"
#include "iplist/CheckTarget.h"
#include "iplist/HostList.h"

namespace Cli {

QList<Column> hostColumns()
{
    return {
        {QStringLiteral("name"), QStringLiteral("IP Name"), Column::FreeText},
        {QStringLiteral("number"), QStringLiteral("IP Number"), Column::FreeText},
        {QStringLiteral("status"), QStringLiteral("Status"), Column::Text},
        {QStringLiteral("status_text"), QStringLiteral("Status"), Column::Text, false},
        {QStringLiteral("outcome"), QStringLiteral("Outcome"), Column::Text},
        {QStringLiteral("time"), QStringLiteral("Time [ms]"), Column::Number},
        {QStringLiteral("time_text"), QStringLiteral("Time [ms]"), Column::Text, false},
        {QStringLiteral("requests"), QStringLiteral("Sent"), Column::Number},
        {QStringLiteral("good"), QStringLiteral("Good"), Column::Number},
        {QStringLiteral("bad"), QStringLiteral("Bad"), Column::Number},
        {QStringLiteral("reply_percent"), QStringLiteral("Replies %"), Column::Number},
        {QStringLiteral("min_ms"), QStringLiteral("Min"), Column::Number},
        {QStringLiteral("avg_ms"), QStringLiteral("Avg"), Column::Number},
        {QStringLiteral("max_ms"), QStringLiteral("Max"), Column::Number},
        {QStringLiteral("rtt_min_us"), QStringLiteral("Min [us]"), Column::Number, false},
        {QStringLiteral("rtt_avg_us"), QStringLiteral("Avg [us]"), Column::Number, false},
        {QStringLiteral("rtt_max_us"), QStringLiteral("Max [us]"), Column::Number, false},
        {QStringLiteral("reply_from"), QStringLiteral("Reply from"), Column::Text},
        {QStringLiteral("verdict"), QStringLiteral("Verdict"), Column::Text},
        {QStringLiteral("when"), QStringLiteral("Visited"), Column::Text},
        {QStringLiteral("description"), QStringLiteral("Description"), Column::FreeText},
        {QStringLiteral("check"), QStringLiteral("Check"), Column::Text, false},
        {QStringLiteral("failure_from"), QStringLiteral("Failure from"), Column::Text, false},
        {QStringLiteral("http_status"), QStringLiteral("HTTP"), Column::Number, false},
        {QStringLiteral("lookup_us"), QStringLiteral("Lookup [us]"), Column::Number, false},
        {QStringLiteral("connect_us"), QStringLiteral("Connect [us]"), Column::Number, false},
        {QStringLiteral("tls_us"), QStringLiteral("TLS [us]"), Column::Number, false},
        {QStringLiteral("first_byte_us"), QStringLiteral("First byte [us]"), Column::Number, false},
        {QStringLiteral("cert_expiry"), QStringLiteral("Certificate expiry"), Column::Text, false},
        {QStringLiteral("cert_days_left"), QStringLiteral("Certificate days"), Column::Number,
         false},
    };
}

QList<QJsonValue> hostRow(const TIPadr &entry)
{
    const HostVisit &visit = entry.Visit;
    const bool visited = visit.visited();
    const auto count = [visited](int value) { return visited ? QJsonValue(value) : QJsonValue(); };
    const auto orNull = [](qint64 value) { return value >= 0 ? QJsonValue(value) : QJsonValue(); };
    const auto textOrNull = [](const QString &text) {
        return text.isEmpty() ? QJsonValue() : QJsonValue(text);
    };
    const QString statusText = VisitText::status(visit);
    const qint64 average = visited ? visit.averageMs() : -1;
    return {
        entry.IPName,
        entry.IPNumber,
        textOrNull(statusText.trimmed()),
        statusText,
        textOrNull(ExportWords::outcome(visit)),
        orNull(average),
        VisitText::time(visit),
        count(visit.requests),
        count(visit.good),
        count(visit.bad),
        count(visit.percent()),
        orNull(visit.minMs),
        orNull(average),
        orNull(visit.maxMs),
        orNull(visit.minUs),
        orNull(visited ? visit.averageUs() : -1),
        orNull(visit.maxUs),
        !visit.replyFrom.isNull() ? QJsonValue(visit.replyFrom.text()) : QJsonValue(),
        ExportWords::verdict(visit.verdict),
        visited ? QJsonValue(TimeText::iso(visit.whenMs)) : QJsonValue(),
        entry.Description.trimmed(),
        VisitText::checkWord(CheckTarget::kindOf(entry.IPNumber)),
        !visit.failureFrom.isNull() ? QJsonValue(visit.failureFrom.text()) : QJsonValue(),
        visit.httpStatus > 0 ? QJsonValue(visit.httpStatus) : QJsonValue(),
        orNull(visit.phases.lookupUs),
        orNull(visit.phases.connectUs),
        orNull(visit.phases.tlsUs),
        orNull(visit.phases.firstByteUs),
        visit.certExpiry > 0 ? QJsonValue(TimeText::iso(visit.certExpiry * 1000)) : QJsonValue(),
        visit.certExpiry > 0 ? QJsonValue(visit.certDaysLeft(visit.whenMs)) : QJsonValue(),
    };
}

Records hostRecords(const HostList &hosts)
{
    Records records(hostColumns());
    for (int index = 1; index <= hosts.IPCount(); ++index) {
        const TIPadr &entry = hosts.entry(index);
        if (!entry.Comment)
            records.append(hostRow(entry));
    }
    return records;
}

QJsonObject hostObject(const TIPadr &entry)
{
    Records records(hostColumns());
    records.append(hostRow(entry));
    return records.object(0);
}

} // namespace Cli
