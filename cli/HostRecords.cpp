// The hosts of the list as rows.
#include "cli/HostRecords.h"

#include "iplist/HostList.h"

#include <QDateTime>

namespace Cli {

QList<Column> hostColumns()
{
    return {
        {QStringLiteral("name"), QStringLiteral("IP Name"), Column::FreeText},
        {QStringLiteral("number"), QStringLiteral("IP Number"), Column::FreeText},
        {QStringLiteral("status"), QStringLiteral("Status"), Column::Text},
        {QStringLiteral("time"), QStringLiteral("Time [ms]"), Column::Text},
        {QStringLiteral("requests"), QStringLiteral("Sent"), Column::Number},
        {QStringLiteral("good"), QStringLiteral("Good"), Column::Number},
        {QStringLiteral("bad"), QStringLiteral("Bad"), Column::Number},
        {QStringLiteral("reply_percent"), QStringLiteral("Replies %"), Column::Number},
        {QStringLiteral("min_ms"), QStringLiteral("Min"), Column::Number},
        {QStringLiteral("avg_ms"), QStringLiteral("Avg"), Column::Number},
        {QStringLiteral("max_ms"), QStringLiteral("Max"), Column::Number},
        {QStringLiteral("reply_from"), QStringLiteral("Reply from"), Column::Text},
        {QStringLiteral("verdict"), QStringLiteral("Verdict"), Column::Text},
        {QStringLiteral("when"), QStringLiteral("Visited"), Column::Text},
        {QStringLiteral("description"), QStringLiteral("Description"), Column::FreeText},
    };
}

QString verdictName(const TIPadr &entry)
{
    switch (entry.Visit.verdict) {
    case HostVisit::Verdict::Good:
        return QStringLiteral("good");
    case HostVisit::Verdict::Bad:
        return QStringLiteral("bad");
    case HostVisit::Verdict::NotVisited:
        break;
    }
    return QStringLiteral("not_visited");
}

QList<QJsonValue> hostRow(const TIPadr &entry)
{
    const HostVisit &visit = entry.Visit;
    const bool visited = visit.visited();
    const auto count = [visited](int value) { return visited ? QJsonValue(value) : QJsonValue(); };
    const auto milliseconds = [](qint64 value) {
        return value >= 0 ? QJsonValue(value) : QJsonValue();
    };
    return {
        entry.IPName,
        entry.IPNumber,
        VisitText::status(visit),
        VisitText::time(visit),
        count(visit.requests),
        count(visit.good),
        count(visit.bad),
        count(visit.percent()),
        milliseconds(visit.minMs),
        milliseconds(visited ? visit.averageMs() : -1),
        milliseconds(visit.maxMs),
        !visit.replyFrom.isNull() ? QJsonValue(visit.replyFrom.text()) : QJsonValue(),
        verdictName(entry),
        visited
            ? QJsonValue(
                  QDateTime::fromMSecsSinceEpoch(visit.whenMs, Qt::UTC).toString(Qt::ISODateWithMs))
            : QJsonValue(),
        entry.Description,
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
