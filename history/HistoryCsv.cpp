// A host's history as CSV.
#include "history/HistoryCsv.h"

#include "export/CsvField.h"
#include "export/ExportWords.h"
#include "export/TimeText.h"

namespace HistoryCsv {

QByteArray header()
{
    return QByteArrayLiteral(
        "Time,Interval,Visits,Requests,Good,Bad,Min [ms],Avg [ms],Max [ms],Outcome\r\n");
}

QByteArray line(const StoredSample &stored)
{
    static const char *const intervals[] = {"visit", "minute", "hour"};
    const HistorySample &s = stored.sample;
    const auto number = [](qint64 value) { return QString::number(value); };
    const auto optional = [&](qint64 value) { return value >= 0 ? number(value) : QString(); };
    const QString fields[] = {
        TimeText::iso(s.atMs), QLatin1String(intervals[stored.tier]),
        number(s.visits),      number(s.requests),
        number(s.good),        number(s.bad),
        optional(s.minMs),     optional(s.averageMs()),
        optional(s.maxMs),     ExportWords::outcome(s.requests, s.good, s.bad, s.failure)};
    QString out;
    for (const QString &field : fields) {
        if (!out.isEmpty())
            out += u',';
        Csv::appendField(out, field, Csv::Text::Own);
    }
    out += Csv::LineEnd;
    return out.toUtf8();
}

} // namespace HistoryCsv
