// The HTTP server of /metrics, over Qt's HTTP server module.
#pragma once

#include <QHostAddress>
#include <QHttpServer>
#include <QObject>
#include <functional>

namespace Cli {

struct ListenAddress
{
    QHostAddress address;
    quint16 port = 0;
};

// "PORT" (on 127.0.0.1), "ADDRESS:PORT" or "[IPv6 ADDRESS]:PORT"; the address is a numeric
// IPv4 or IPv6 address or "localhost" (127.0.0.1). Throws UsageError for anything else.
ListenAddress parseListenAddress(const QString &text);

class MetricsServer : public QObject
{
    Q_OBJECT
public:
    // page() is asked on each request for /metrics.
    explicit MetricsServer(std::function<QByteArray()> page, QObject *parent = nullptr);
    // Listens, or throws UsageError (an address in use, one not on this machine). Gives the
    // port, which the system picks when the address asks for port 0.
    quint16 listen(const ListenAddress &where);

private:
    QHttpServer m_server;
    std::function<QByteArray()> m_page;
};

} // namespace Cli
