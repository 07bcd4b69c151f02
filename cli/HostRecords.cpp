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
    };
}

QString outcomeName(const HostVisit &visit)
{
    if (!visit.visited())
        return {};
    if (visit.good > 0)
        return visit.bad == 0 ? QStringLiteral("ok") : QStringLiteral("partial");
    switch (visit.failure) {
    case 0:
        // Nothing failed and nothing came from the host: every reply came from another address.
        return visit.replyFrom.isNull() ? QStringLiteral("error") : QStringLiteral("not_own_reply");
    case 11010:
        return QStringLiteral("timeout");
    case 11002:
    case 11003:
    case 11004:
    case 11005:
        return QStringLiteral("unreachable");
    case 11013:
    case 11014:
        return QStringLiteral("ttl_expired");
    case 11018:
        return QStringLiteral("bad_destination");
    default:
        return QStringLiteral("error");
    }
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
        textOrNull(outcomeName(visit)),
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
        verdictName(entry),
        visited ? QJsonValue(isoUtcText(visit.whenMs)) : QJsonValue(),
        entry.Description.trimmed(),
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
