// Desktop notifications over D-Bus.
#include "events/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

NotificationText NotificationText::of(const HostEvents &events, bool bodyMarkup)
{
    NotificationText text;
    const auto escaped = [bodyMarkup](const QString &s) {
        return bodyMarkup ? s.toHtmlEscaped() : s;
    };
    // Cut before the escaping, which must not be cut in its middle.
    const QString ellipsis(QChar(0x2026));
    const auto host = [&ellipsis](const HostEvent &event) {
        return EventText::cut(event.hostLabel(), MaxHostChars, ellipsis);
    };
    if (!events.isEmpty() && events.first().isRoute())
        return ofRoute(events, bodyMarkup);
    int down = 0;
    for (const HostEvent &event : events)
        down += event.to == HostState::Down;
    const int up = static_cast<int>(events.size()) - down;
    text.icon =
        down > 0 ? QStringLiteral("network-error") : QStringLiteral("network-transmit-receive");
    if (events.size() == 1) {
        const HostEvent &event = events.first();
        text.summary = host(event) + (event.to == HostState::Down ? QStringLiteral(" is down")
                                                                  : QStringLiteral(" is up again"));
        text.body = escaped(EventText::cut(event.status.trimmed(), MaxStatusChars, ellipsis));
        text.category = event.to == HostState::Down ? QStringLiteral("network.disconnected")
                                                    : QStringLiteral("network.connected");
        return text;
    }
    const auto hosts = [](int n) {
        return n == 1 ? QStringLiteral("1 host") : QStringLiteral("%1 hosts").arg(n);
    };
    QStringList parts;
    if (down > 0)
        parts << hosts(down) + QStringLiteral(" down");
    if (up > 0)
        parts << hosts(up) + QStringLiteral(" up again");
    text.summary = parts.join(QStringLiteral(", "));
    text.category = QStringLiteral("network");
    QStringList lines;
    for (qsizetype i = 0; i < events.size() && i < NamedHosts; ++i)
        lines << escaped(host(events[i]) + QStringLiteral(": ") + StateText::of(events[i].to));
    if (events.size() > NamedHosts)
        lines << QStringLiteral("and %1 more").arg(events.size() - NamedHosts);
    text.body = lines.join(QLatin1Char('\n'));
    return text;
}

NotificationText NotificationText::ofRoute(const HostEvents &events, bool bodyMarkup)
{
    NotificationText text;
    const QString ellipsis(QChar(0x2026));
    const HostEvent &first = events.first();
    text.summary = QStringLiteral("Route to ") +
                   EventText::cut(first.hostLabel(), MaxHostChars, ellipsis) +
                   QStringLiteral(" changed");
    text.icon = QStringLiteral("network-wired");
    text.category = QStringLiteral("network");
    QStringList lines;
    for (qsizetype i = 0; i < events.size() && i < NamedHosts; ++i) {
        const HostEvent &event = events[i];
        const QString line = QStringLiteral("Hop %1 now answers from %2 (was %3)")
                                 .arg(event.hop)
                                 .arg(event.toAddress, event.fromAddress);
        lines << (bodyMarkup ? line.toHtmlEscaped() : line);
    }
    if (events.size() > NamedHosts)
        lines << QStringLiteral("and %1 more").arg(events.size() - NamedHosts);
    text.body = lines.join(QLatin1Char('\n'));
    return text;
}

DesktopNotifier::DesktopNotifier(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{
    if (!m_bus.isConnected())
        return;
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(QLatin1String(Service), QLatin1String(Path),
                                       QLatin1String(Service), QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *call) {
                const QDBusPendingReply<QStringList> reply = *call;
                if (reply.isValid()) {
                    m_bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
                    m_capabilitiesKnown = true;
                }
                call->deleteLater();
            });
}

void DesktopNotifier::notify(const HostEvents &events)
{
    if (events.isEmpty() || !m_bus.isConnected())
        return;
    const NotificationText text = NotificationText::of(events, m_bodyMarkup);
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    hints.insert(QStringLiteral("category"), text.category);
    hints.insert(QStringLiteral("desktop-entry"), QLatin1String(DesktopEntry));
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(Service), QLatin1String(Path),
                                       QLatin1String(Service), QStringLiteral("Notify"));
    call << QLatin1String(AppName) << uint(0) << text.icon << text.summary << text.body
         << QStringList() << hints << int(-1);
    ++m_sent;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *pending) {
                const QDBusPendingReply<uint> reply = *pending;
                if (reply.isValid()) {
                    ++m_shown;
                    Q_EMIT shown(reply.value());
                }
                pending->deleteLater();
            });
}
