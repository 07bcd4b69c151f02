// The metrics server's connections and their bounds.
#include "cli/MetricsServerConnections.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <unistd.h>

namespace Cli {

namespace {

// A refused accept (no descriptor left, most often) pauses QTcpServer for good; it is tried
// again after this long, when connections or workers may have given some back.
constexpr int AcceptRetryMs = 250;

} // namespace

QByteArray MetricsConnections::reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return QByteArrayLiteral("OK");
    case 400:
        return QByteArrayLiteral("Bad Request");
    case 401:
        return QByteArrayLiteral("Unauthorized");
    case 404:
        return QByteArrayLiteral("Not Found");
    case 405:
        return QByteArrayLiteral("Method Not Allowed");
    case 408:
        return QByteArrayLiteral("Request Timeout");
    case 413:
        return QByteArrayLiteral("Content Too Large");
    case 431:
        return QByteArrayLiteral("Request Header Fields Too Large");
    case 503:
        return QByteArrayLiteral("Service Unavailable");
    default:
        return QByteArrayLiteral("Error");
    }
}

MetricsConnections::MetricsConnections(const MetricsLimits &limits, std::optional<MetricsTls> tls,
                                       Answerer answer, QObject *parent)
    : QTcpServer(parent), m_limits(limits), m_tls(std::move(tls)), m_answer(std::move(answer))
{
    m_clock.start();
    // A burst of connections waits in the kernel's queue, not in a SYN retried a second
    // later, for the scrape among them to get in.
    setListenBacklogSize(qMax(256, 4 * m_limits.maxConnections));
    m_sweep.setInterval(qBound(100, m_limits.idleTimeoutMs / 4, 1000));
    connect(&m_sweep, &QTimer::timeout, this, &MetricsConnections::sweep);
    m_sweep.start();
    connect(this, &QTcpServer::acceptError, this, [this] {
        QTimer::singleShot(AcceptRetryMs, this, [this] {
            if (isListening())
                resumeAccepting();
        });
    });
}

void MetricsConnections::incomingConnection(qintptr handle)
{
    if (m_connections.size() >= m_limits.maxConnections)
        makeRoom();
    QTcpSocket *socket = m_tls ? new QSslSocket(this) : new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        ::close(int(handle));
        delete socket;
        return;
    }
    // Qt reads no more than this ahead of the parser, so a request head past the limit is
    // seen (and refused) with no more than this held for it.
    socket->setReadBufferSize(m_limits.maxRequestHead + 1024);
    Connection &connection = m_connections[socket];
    connection.socket = socket;
    connection.opened.start();
    connection.lastActivityMs = now();
    // Connected before the HTTP server's own, so that each arrival is counted before it
    // parses it.
    connect(socket, &QIODevice::readyRead, this, [this, socket] { readyRead(socket); });
    connect(socket, &QIODevice::bytesWritten, this, [this, socket] { progressed(socket); });
    connect(socket, &QObject::destroyed, this, [this, socket] { m_connections.remove(socket); });
    if (!m_tls) {
        handOver(socket);
        return;
    }
    auto *tls = static_cast<QSslSocket *>(socket);
    tls->setSslConfiguration(m_tls->configuration);
    connect(tls, &QSslSocket::encryptedBytesWritten, this, [this, socket] { progressed(socket); });
    connect(tls, &QSslSocket::encrypted, this, [this, tls] {
        if (m_tls->requireCertificate && tls->peerCertificate().isNull()) {
            drop(tls);
            return;
        }
        handOver(tls);
        // The server only looks when told; the handshake ended after the accept.
        Q_EMIT newConnection();
    });
    connect(tls, &QAbstractSocket::errorOccurred, this, [this, tls] {
        auto it = m_connections.find(tls);
        if (it != m_connections.end() && !it->handedOver)
            drop(tls);
    });
    tls->startServerEncryption();
}

void MetricsConnections::handOver(QTcpSocket *socket)
{
    m_connections[socket].handedOver = true;
    addPendingConnection(socket);
}

void MetricsConnections::readyRead(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end() || it->closing)
        return;
    it->lastActivityMs = now();
    // The parser holds a request it has begun in a transaction until it is complete; what
    // arrives outside one begins the next request.
    if (!socket->isTransactionStarted()) {
        it->headBytes = 0;
        it->headStartedMs = now();
    }
    it->headBytes += socket->bytesAvailable();
    if (it->headBytes > m_limits.maxRequestHead)
        refuse(socket, 431);
}

void MetricsConnections::progressed(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    it->lastActivityMs = now();
    if (it->deferred && !it->closing && unreadBytes(socket) == 0) {
        const MetricsRequest request = *std::exchange(it->deferred, std::nullopt);
        answer(socket, request);
    }
}

void MetricsConnections::requestArrived(QTcpSocket *socket, const MetricsRequest &request)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end() || it->closing)
        return;
    it->lastActivityMs = now();
    it->headBytes = 0;
    if (it->deferred) {
        // A third request while the first answer is still unread: this client does not read.
        drop(socket);
        return;
    }
    if (unreadBytes(socket) > 0) {
        it->deferred = request;
        return;
    }
    answer(socket, request);
}

void MetricsConnections::answer(QTcpSocket *socket, const MetricsRequest &request)
{
    MetricsAnswer answer;
    // Measured before the answer is made (a page costs the processor), and once it is, when
    // its size is known.
    const qint64 unread = unreadBytes();
    const bool full = unread > 0 && unread >= m_limits.maxUnreadBytes;
    if (request.hasBody) {
        answer.status = 413;
        answer.close = true;
    } else if (!full) {
        answer = m_answer(request);
    }
    if (full || (unread > 0 && unread + answer.body.size() > m_limits.maxUnreadBytes)) {
        answer = MetricsAnswer{};
        answer.status = 503;
        answer.headers.append({QByteArrayLiteral("Retry-After"), QByteArrayLiteral("1")});
        answer.body = QByteArrayLiteral("Too many answers are waiting to be read; try again.\n");
        answer.headers.append(
            {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/plain; charset=utf-8")});
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' +
                      reasonPhrase(answer.status) + "\r\n";
    for (const auto &[name, value] : std::as_const(answer.headers))
        head += name + ": " + value + "\r\n";
    head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    const bool close = answer.close || request.close;
    if (close)
        head += "Connection: close\r\n";
    head += "\r\n";
    socket->write(head);
    if (request.method != MetricsRequest::Method::Head)
        socket->write(answer.body);
    if (close) {
        m_connections[socket].closing = true;
        socket->disconnectFromHost();
    }
}

void MetricsConnections::refuse(QTcpSocket *socket, int status)
{
    m_connections[socket].closing = true;
    // Whatever this emission still brings, the parser does not see it.
    disconnect(socket, &QIODevice::readyRead, parent(), nullptr);
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) +
                  "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
    // The HTTP server deletes a socket it was given once it disconnects; the others are ours.
    if (!m_connections[socket].handedOver)
        socket->deleteLater();
}

void MetricsConnections::drop(QTcpSocket *socket)
{
    m_connections[socket].closing = true;
    socket->abort();
    // The HTTP server deletes a socket of its own as it disconnects, unless it was already cut
    // off from it; deleting later twice is no harm.
    socket->deleteLater();
}

void MetricsConnections::sweep()
{
    const qint64 at = now();
    QList<QTcpSocket *> idle;
    QList<QTcpSocket *> slow;
    for (const Connection &connection : std::as_const(m_connections)) {
        QTcpSocket *socket = connection.socket;
        if (!socket)
            continue;
        if (at - connection.lastActivityMs > m_limits.idleTimeoutMs ||
            (!connection.handedOver && connection.opened.elapsed() > m_limits.idleTimeoutMs))
            idle.append(socket);
        else if (!connection.closing && socket->isTransactionStarted() &&
                 at - connection.headStartedMs > m_limits.idleTimeoutMs)
            slow.append(socket);
    }
    for (QTcpSocket *socket : std::as_const(idle))
        drop(socket);
    for (QTcpSocket *socket : std::as_const(slow))
        refuse(socket, 408);
}

void MetricsConnections::makeRoom()
{
    QTcpSocket *quietest = nullptr;
    qint64 quietSince = 0;
    for (const Connection &connection : std::as_const(m_connections)) {
        if (connection.socket && (!quietest || connection.lastActivityMs < quietSince)) {
            quietest = connection.socket;
            quietSince = connection.lastActivityMs;
        }
    }
    if (quietest) {
        drop(quietest);
        // Gone from the count now, not when the deferred deletion runs.
        m_connections.remove(quietest);
    }
}

qint64 MetricsConnections::unreadBytes(const QTcpSocket *socket)
{
    qint64 bytes = socket->bytesToWrite();
    if (const auto *tls = qobject_cast<const QSslSocket *>(socket))
        bytes += tls->encryptedBytesToWrite();
    return bytes;
}

qint64 MetricsConnections::unreadBytes() const
{
    qint64 total = 0;
    for (const Connection &connection : m_connections) {
        if (connection.socket)
            total += unreadBytes(connection.socket);
    }
    return total;
}

} // namespace Cli
