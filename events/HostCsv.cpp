// The Ping view as CSV.
#include "events/HostCsv.h"

#include "common/WholeFile.h"
#include "events/HostStates.h"
#include "export/CsvField.h"
#include "export/ExportWords.h"
#include "export/TimeText.h"
#include "iplist/HostList.h"

namespace HostCsv {

namespace {

QString number(qint64 value, bool present = true)
{
    return present ? QString::number(value) : QString();
}

QString time(qint64 ms)
{
    return ms > 0 ? TimeText::iso(ms) : QString();
}

QString foreign(const QString &text)
{
    return Csv::field(text, Csv::Text::Foreign);
}

QString own(const QString &text)
{
    return Csv::field(text, Csv::Text::Own);
}

} // namespace

QStringList header()
{
    return {
        QStringLiteral("IP Name"),     QStringLiteral("IP Number"),   QStringLiteral("Status"),
        QStringLiteral("Time [ms]"),   QStringLiteral("Description"), QStringLiteral("Verdict"),
        QStringLiteral("Percent"),     QStringLiteral("Requests"),    QStringLiteral("Good"),
        QStringLiteral("Bad"),         QStringLiteral("Min [ms]"),    QStringLiteral("Max [ms]"),
        QStringLiteral("Reply from"),  QStringLiteral("Last visit"),  QStringLiteral("State"),
        QStringLiteral("State since"), QStringLiteral("Last change")};
}

QStringList row(const HostList &hosts, int index, const HostStates *states)
{
    const TIPadr &entry = hosts.entry(index);
    const HostVisit &v = entry.Visit;
    const bool visited = v.visited();
    const HostStates::Track track = states ? states->track(index) : HostStates::Track{};
    return {foreign(entry.IPName),
            foreign(entry.IPNumber),
            own(VisitText::status(v)),
            number(v.averageMs(), v.averageMs() >= 0),
            foreign(entry.Description),
            visited ? ExportWords::verdict(v.verdict) : QString(),
            number(v.percent(), visited),
            number(v.requests, visited),
            number(v.good, visited),
            number(v.bad, visited),
            number(v.minMs, v.minMs >= 0),
            number(v.maxMs, v.maxMs >= 0),
            v.replyFrom.text(),
            time(v.whenMs),
            track.state == HostState::Unknown ? QString() : StateText::of(track.state),
            track.state == HostState::Unknown ? QString() : time(track.sinceMs),
            time(track.lastChangeMs)};
}

QByteArray toBytes(const HostList &hosts, const QList<int> &entries, const HostStates *states)
{
    QStringList names = header();
    for (QString &name : names)
        name = own(name);
    QString text = names.join(QLatin1Char(',')) + Csv::LineEnd;
    for (int index : entries) {
        if (hosts.validIndex(index) && !hosts.entry(index).Comment)
            text += row(hosts, index, states).join(QLatin1Char(',')) + Csv::LineEnd;
    }
    return text.toUtf8();
}

bool save(const QString &path, const HostList &hosts, const QList<int> &entries,
          const HostStates *states, QString *error)
{
    QString reason;
    if (!WholeFile::writeAll(path, toBytes(hosts, entries, states), &reason)) {
        if (error)
            *error = path + QStringLiteral(": ") + reason;
        return false;
    }
    return true;
}

} // namespace HostCsv
