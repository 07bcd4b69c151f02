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

HostEvent HostEvent::routeChange(qint64 whenMs, const QString &destination, const QString &target,
                                 int hop, const QString &fromAddress, const QString &toAddress)
{
    HostEvent event;
    event.whenMs = whenMs;
    event.host = HostKey{destination, target, 0};
    event.name = destination;
    event.number = target;
    event.kind = Kind::Route;
    event.hop = hop;
    event.fromAddress = fromAddress;
    event.toAddress = toAddress;
    return event;
}

QString HostEvent::hostLabel() const
{
    if (name.isEmpty() || name == number)
        return number.isEmpty() ? name : number;
    if (number.isEmpty())
        return name;
    return name + QStringLiteral(" (") + number + QLatin1Char(')');
}

namespace EventText {

QString change(const HostEvent &event)
{
    const QString arrow = QStringLiteral(" \u2192 ");
    if (event.isRoute())
        return QStringLiteral("Hop %1: ").arg(event.hop) + event.fromAddress + arrow +
               event.toAddress;
    // A first state is no change: the state the host starts in.
    if (event.from == HostState::Unknown)
        return StateText::shown(event.to);
    return StateText::shown(event.from) + arrow + StateText::shown(event.to);
}

QString status(const HostEvent &event)
{
    return event.isRoute() ? QStringLiteral("Route changed") : event.status.trimmed();
}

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
