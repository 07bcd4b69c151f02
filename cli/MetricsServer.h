// The HTTP server of /metrics, over Qt's HTTP server module.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QHttpServer>
#include <QObject>
#include <functional>
#include <optional>

namespace Cli {

struct ListenAddress
{
    QHostAddress address;
    quint16 port = 0;
};

// "PORT" (on 127.0.0.1), "ADDRESS:PORT" or "[IPv6 ADDRESS]:PORT"; the address is a numeric
// IPv4 or IPv6 address or "localhost" (127.0.0.1). Throws UsageError for anything else.
ListenAddress parseListenAddress(const QString &text);

// Writes a page: hands each of its pieces to the sink, in order.
using PieceSink = std::function<void(QByteArrayView piece)>;
using PageSource = std::function<void(const PieceSink &sink)>;

// The page in the gzip format, each piece compressed as it comes (the page itself is never
// held whole); nothing when zlib fails.
std::optional<QByteArray> gzipped(const PageSource &page);

class MetricsServer : public QObject
{
    Q_OBJECT
public:
    // page is written on each request for /metrics; / is a small page that links to it.
    explicit MetricsServer(PageSource page, QObject *parent = nullptr);
    // Listens, or throws UsageError (an address in use, one not on this machine). Gives the
    // port, which the system picks when the address asks for port 0.
    quint16 listen(const ListenAddress &where);

private:
    QHttpServer m_server;
    PageSource m_page;
};

} // namespace Cli
