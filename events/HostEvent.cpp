// The words for host states, and how an event names its host.
#include "events/HostEvent.h"

#include <QDateTime>

namespace StateText {

QString of(HostState state)
{
    switch (state) {
    case HostState::Up:
        return QStringLiteral("up");
    case HostState::Down:
        return QStringLiteral("down");
    case HostState::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

HostState parse(const QString &text)
{
    if (text == u"up")
        return HostState::Up;
    if (text == u"down")
        return HostState::Down;
    return HostState::Unknown;
}

QString shown(HostState state)
{
    switch (state) {
    case HostState::Up:
        return QStringLiteral("Up");
    case HostState::Down:
        return QStringLiteral("Down");
    case HostState::Unknown:
        break;
    }
    return {};
}

} // namespace StateText

QString HostEvent::hostLabel() const
{
    if (name.isEmpty() || name == number)
        return number.isEmpty() ? name : number;
    if (number.isEmpty())
        return name;
    return name + QStringLiteral(" (") + number + QLatin1Char(')');
}

namespace EventText {

QString cut(const QString &text, qsizetype most, const QString &marker)
{
    if (text.size() <= most)
        return text;
    qsizetype keep = qMax<qsizetype>(0, most - marker.size());
    // A character beyond the basic plane is two halves: both stay or both go.
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + marker;
}

} // namespace EventText

namespace EventTime {

QString iso(qint64 ms)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QString shown(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace EventTime
