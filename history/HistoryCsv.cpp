// A host's history as CSV.
#include "history/HistoryCsv.h"

#include "iplist/HostVisit.h"

#include <QDateTime>

namespace HistoryCsv {

QByteArray header()
{
    return QByteArrayLiteral(
        "Time,Interval,Visits,Requests,Good,Bad,Min [ms],Avg [ms],Max [ms],Outcome\r\n");
}

QByteArray field(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n') &&
        !bytes.contains('\r'))
        return bytes;
    bytes.replace('"', "\"\"");
    return '"' + bytes + '"';
}

QByteArray line(const StoredSample &stored)
{
    static const char *const intervals[] = {"visit", "minute", "hour"};
    const HistorySample &s = stored.sample;
    const auto number = [](qint64 value) { return QByteArray::number(value); };
    const auto optional = [&](qint64 value) { return value >= 0 ? number(value) : QByteArray(); };
    QByteArray out = QDateTime::fromMSecsSinceEpoch(s.atMs)
                         .toOffsetFromUtc(QDateTime::fromMSecsSinceEpoch(s.atMs).offsetFromUtc())
                         .toString(Qt::ISODateWithMs)
                         .toLatin1();
    out += ',';
    out += intervals[stored.tier];
    for (const QByteArray &value :
         {number(s.visits), number(s.requests), number(s.good), number(s.bad), optional(s.minMs),
          optional(s.averageMs()), optional(s.maxMs)}) {
        out += ',';
        out += value;
    }
    out += ',';
    if (s.failure != 0)
        out += field(VisitText::outcome(s.failure));
    out += "\r\n";
    return out;
}

} // namespace HistoryCsv
