// The metrics server's connections: accepted, counted and bounded in what each may send, hold
// and keep waiting, before and after Qt's HTTP server parses their requests.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTimer>
#include <functional>
#include <optional>
#include <utility>

class QTcpSocket;

namespace Cli {

// What one client may cost. A connection past maxConnections makes room by closing the one
// that was quiet longest, so that a flood of idle connections never locks a scrape out.
struct MetricsLimits
{
    int maxConnections = 64;
    // The request line and headers (and any body) of one request, in bytes: past it, 431.
    int maxRequestHead = 16 * 1024;
    // A connection with nothing read or written for this long is closed, and so is one whose
    // request head (or TLS handshake) is not complete this long after it began.
    int idleTimeoutMs = 30000;
    // Answers written and not yet taken by their clients, all connections together: past it a
    // request gets 503 (one answer is always let through when none waits).
    qint64 maxUnreadBytes = 64 * 1024 * 1024;
};

// A request as the server answers it, copied out of the parser: a client may send the next
// one before this one's answer went out.
struct MetricsRequest
{
    enum class Method { Get, Head, Other };
    Method method = Method::Get;
    QString path;
    QByteArray acceptEncoding;
    QByteArray authorization;
    bool hasBody = false;
    bool close = false; // "Connection: close"
};

struct MetricsAnswer
{
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool close = false;
};

// TLS as the web configuration asks for it.
struct MetricsTls
{
    QSslConfiguration configuration;
    // The client must show a certificate (checked by the handshake only when the
    // configuration verifies peers).
    bool requireCertificate = false;
};

class MetricsConnections : public QTcpServer
{
public:
    using Answerer = std::function<MetricsAnswer(const MetricsRequest &request)>;

    MetricsConnections(const MetricsLimits &limits, std::optional<MetricsTls> tls, Answerer answer,
                       QObject *parent = nullptr);

    // A complete request parsed on socket: answered now, or once the answer before it has
    // been taken (one unread answer per connection; a client that sends yet another meanwhile
    // is cut off).
    void requestArrived(QTcpSocket *socket, const MetricsRequest &request);
    // Connections open now (TLS handshakes included).
    int connectionCount() const { return int(m_connections.size()); }

    static QByteArray reasonPhrase(int status);

protected:
    void incomingConnection(qintptr handle) override;

private:
    struct Connection
    {
        QPointer<QTcpSocket> socket;
        QElapsedTimer opened;
        qint64 lastActivityMs = 0;
        qint64 headStartedMs = 0;
        qint64 headBytes = 0;
        bool handedOver = false; // to the HTTP server, once any TLS handshake is done
        bool closing = false;
        std::optional<MetricsRequest> deferred;
    };

    void handOver(QTcpSocket *socket);
    void readyRead(QTcpSocket *socket);
    void progressed(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const MetricsRequest &request);
    // A short answer, then the connection closes; the parser sees nothing more of it.
    void refuse(QTcpSocket *socket, int status);
    void drop(QTcpSocket *socket);
    void sweep();
    void makeRoom();
    qint64 unreadBytes() const;
    static qint64 unreadBytes(const QTcpSocket *socket);
    qint64 now() const { return m_clock.elapsed(); }

    MetricsLimits m_limits;
    std::optional<MetricsTls> m_tls;
    Answerer m_answer;
    QHash<QTcpSocket *, Connection> m_connections;
    QElapsedTimer m_clock;
    QTimer m_sweep;
};

} // namespace Cli
