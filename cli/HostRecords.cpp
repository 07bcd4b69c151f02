// The hosts of the list as rows.
#include "cli/HostRecords.h"

#include "iplist/HostList.h"

#include <QDateTime>

#include <chrono>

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

QString isoUtcText(qint64 msSinceEpoch)
{
    using namespace std::chrono;
    const sys_time<milliseconds> at{milliseconds(msSinceEpoch)};
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const int year = int(date.year());
    if (year < 1 || year > 9999)
        return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::UTC).toString(Qt::ISODateWithMs);
    const qint64 inDay = (at - day).count(); // 0 .. 86,399,999 ms
    char text[24];
    const auto put = [&text](int at, qint64 value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = char('0' + value % 10);
    };
    put(0, year, 4);
    text[4] = '-';
    put(5, unsigned(date.month()), 2);
    text[7] = '-';
    put(8, unsigned(date.day()), 2);
    text[10] = 'T';
    put(11, inDay / 3600000, 2);
    text[13] = ':';
    put(14, inDay / 60000 % 60, 2);
    text[16] = ':';
    put(17, inDay / 1000 % 60, 2);
    text[19] = '.';
    put(20, inDay % 1000, 3);
    text[23] = 'Z';
    return QString::fromLatin1(text, sizeof text);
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
        visited ? QJsonValue(isoUtcText(visit.whenMs)) : QJsonValue(),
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
