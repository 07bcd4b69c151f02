// The HTTP server of /metrics: Qt's HTTP server module parses the requests, within bounds of
// ours (MetricsConnections) on every connection.
#pragma once

#include "cli/MetricsServerConnections.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QObject>
#include <functional>
#include <memory>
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

class BasicAuth;
class MetricsConnections;
class MetricsRequestParser;
struct WebConfig;

class MetricsServer : public QObject
{
    Q_OBJECT
public:
    // page is written on each request for /metrics; / is a small page that links to it. The
    // limits bound what clients may cost; the web configuration adds TLS and basic auth.
    MetricsServer(PageSource page, const MetricsLimits &limits, const WebConfig &web,
                  QObject *parent = nullptr);
    explicit MetricsServer(PageSource page, QObject *parent = nullptr);
    ~MetricsServer() override;
    // Listens, or throws UsageError (an address in use, one not on this machine). Gives the
    // port, which the system picks when the address asks for port 0.
    quint16 listen(const ListenAddress &where);
    bool usesTls() const { return m_tls.has_value(); }
    // Connections open now.
    int connectionCount() const;

private:
    MetricsAnswer answer(const MetricsRequest &request);

    PageSource m_page;
    MetricsLimits m_limits;
    std::optional<MetricsTls> m_tls;
    std::unique_ptr<BasicAuth> m_auth;
    MetricsRequestParser *m_parser;              // owned through the QObject tree
    MetricsConnections *m_connections = nullptr; // the parser's, once listening
};

} // namespace Cli
