// Desktop notifications of host state changes through the freedesktop notification service on
// the session bus (org.freedesktop.Notifications), over Qt DBus.
#pragma once

#include "events/HostEvent.h"

#include <QDBusConnection>
#include <QObject>

// What one notification says of a batch of events: one host by name, or many at once.
struct NotificationText
{
    // A batch of more events than this is told as one notification that counts them, naming
    // the first hosts only.
    static constexpr int NamedHosts = 5;
    // A host's name and number, and a visit's status, as far as a notification reads well;
    // a longer text ends in an ellipsis.
    static constexpr int MaxHostChars = 80;
    static constexpr int MaxStatusChars = 160;

    QString summary;
    QString body;
    QString icon;     // an icon name of the desktop's theme
    QString category; // the notification category of the freedesktop list

    // body is escaped for a server that reads markup in it. A batch of a watched route's
    // changes: "Route to far.lab.test (198.18.3.10) changed", a line per hop "Hop 2 now
    // answers from 198.18.10.2 (was 198.18.9.2)".
    static NotificationText of(const HostEvents &events, bool bodyMarkup);

private:
    static NotificationText ofRoute(const HostEvents &events, bool bodyMarkup);
};

// Never waits for the bus: each call is sent and its answer taken when it comes, so a slow or
// missing service cannot hold up the window. Without a bus, or without a service on it,
// nothing is shown and nothing fails.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *Service = "org.freedesktop.Notifications";
    static constexpr const char *Path = "/org/freedesktop/Notifications";
    static constexpr const char *AppName = "Vexmar";
    static constexpr const char *DesktopEntry = "invalid.vexmar.Vexmar";

    explicit DesktopNotifier(const QDBusConnection &bus = QDBusConnection::sessionBus(),
                             QObject *parent = nullptr);

    // One notification for the batch (none for an empty one).
    void notify(const HostEvents &events);
    // Notifications asked of the service, and those it answered with an id.
    int sentCount() const { return m_sent; }
    int shownCount() const { return m_shown; }
    // Whether the service has said what it can, and whether its body reads markup.
    bool capabilitiesKnown() const { return m_capabilitiesKnown; }
    bool bodyMarkup() const { return m_bodyMarkup; }

Q_SIGNALS:
    void shown(uint id);

private:
    QDBusConnection m_bus;
    // Until the service says otherwise, its body may read markup, so host texts are escaped.
    bool m_bodyMarkup = true;
    bool m_capabilitiesKnown = false;
    int m_sent = 0;
    int m_shown = 0;
};
