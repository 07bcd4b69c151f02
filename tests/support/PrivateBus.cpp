// A private session bus and a notification service on it.
#include "support/PrivateBus.h"

namespace TestSupport {

PrivateBus::PrivateBus()
{
    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                           QStringLiteral("--nosyslog"), QStringLiteral("--print-address=1")});
    m_daemon.start();
    if (!m_daemon.waitForStarted(5000)) {
        m_error = QStringLiteral("dbus-daemon: ") + m_daemon.errorString();
        return;
    }
    QByteArray line;
    while (!line.contains('\n') && m_daemon.waitForReadyRead(5000))
        line += m_daemon.readAllStandardOutput();
    m_address = QString::fromUtf8(line).trimmed();
    if (m_address.isEmpty())
        m_error = QStringLiteral("dbus-daemon gave no address: ") +
                  QString::fromUtf8(m_daemon.readAllStandardError());
}

PrivateBus::~PrivateBus()
{
    for (const QString &name : std::as_const(m_names))
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        // SIGTERM to the daemon's own pid, then its exit is waited for.
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

QDBusConnection PrivateBus::connect(const QString &name) const
{
    m_names.append(name);
    return QDBusConnection::connectToBus(m_address, name);
}

NotificationService::NotificationService(const PrivateBus &bus, QStringList capabilities)
    : m_connection(bus.connect(QStringLiteral("notification-service"))),
      m_capabilities(std::move(capabilities))
{
    m_registered = m_connection.isConnected() &&
                   m_connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                               this, QDBusConnection::ExportAllSlots) &&
                   m_connection.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

NotificationService::~NotificationService()
{
    if (m_connection.isConnected()) {
        m_connection.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        m_connection.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }
}

QStringList NotificationService::GetCapabilities()
{
    return m_capabilities;
}

uint NotificationService::Notify(const QString &app_name, uint replaces_id, const QString &app_icon,
                                 const QString &summary, const QString &body,
                                 const QStringList &actions, const QVariantMap &hints,
                                 int expire_timeout)
{
    Q_UNUSED(actions);
    received.append({app_name, replaces_id, app_icon, summary, body, hints, expire_timeout});
    return static_cast<uint>(received.size());
}

void NotificationService::CloseNotification(uint id)
{
    Q_UNUSED(id);
}

QString NotificationService::GetServerInformation(QString &vendor, QString &version,
                                                  QString &spec_version)
{
    vendor = QStringLiteral("tests");
    version = QStringLiteral("1");
    spec_version = QStringLiteral("1.2");
    return QStringLiteral("test notification service");
}

} // namespace TestSupport
