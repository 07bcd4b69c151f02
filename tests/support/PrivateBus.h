// A D-Bus session bus of the test's own (Debian's dbus-daemon), with a notification service
// on it that keeps what it was asked to show.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>

namespace TestSupport {

// Starts a dbus-daemon with the session configuration; ends it by its pid.
class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }
    QString error() const { return m_error; }
    // A new connection of the test's to the bus, under its own name.
    QDBusConnection connect(const QString &name) const;

private:
    QProcess m_daemon;
    QString m_address;
    QString m_error;
    mutable QStringList m_names;
};

struct ReceivedNotification
{
    QString appName;
    uint replacesId = 0;
    QString icon;
    QString summary;
    QString body;
    QVariantMap hints;
    int timeout = 0;
};

// org.freedesktop.Notifications as a notification server offers it, on a connection of its
// own; it shows nothing and keeps every request.
class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // capabilities: what GetCapabilities answers ("body", "body-markup", ...).
    NotificationService(const PrivateBus &bus, QStringList capabilities = {QStringLiteral("body")});
    ~NotificationService() override;
    bool isRegistered() const { return m_registered; }
    QList<ReceivedNotification> received;

public Q_SLOTS:
    QStringList GetCapabilities();
    uint Notify(const QString &app_name, uint replaces_id, const QString &app_icon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int expire_timeout);
    void CloseNotification(uint id);
    QString GetServerInformation(QString &vendor, QString &version, QString &spec_version);

private:
    QDBusConnection m_connection;
    QStringList m_capabilities;
    bool m_registered = false;
};

} // namespace TestSupport
