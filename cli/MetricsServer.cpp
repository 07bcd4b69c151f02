// The HTTP server of /metrics.
#include "cli/MetricsServer.h"

#include "cli/MetricsServerWebConfig.h"
#include "cli/VexmarCliCommandLine.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QTcpServer>
#include <optional>
#include <zlib.h>

namespace Cli {

namespace {

UsageError badAddress(const QString &text)
{
    return UsageError(QStringLiteral("--metrics-listen must be PORT, ADDRESS:PORT or "
                                     "[IPv6 ADDRESS]:PORT with a numeric address, not '%1'")
                          .arg(text));
}

// Whether the request takes a gzip body ("gzip" among its Accept-Encoding, not refused with
// q=0).
bool acceptsGzip(const QByteArray &acceptEncoding)
{
    for (const QByteArray &item : acceptEncoding.split(',')) {
        const QList<QByteArray> parts = item.split(';');
        if (parts.first().trimmed().toLower() != "gzip")
            continue;
        for (const QByteArray &parameter : parts.mid(1)) {
            const QByteArray p = parameter.trimmed();
            if (p.startsWith("q=") && p.mid(2).toDouble() == 0)
                return false;
        }
        return true;
    }
    return false;
}

} // namespace

std::optional<QByteArray> gzipped(const PageSource &page)
{
    z_stream stream{};
    // 15 window bits, plus 16 for the gzip wrapper. The fastest level: the page's repeated
    // labels pack nearly as well with it (65,536 hosts: 7.7 MB against 7.6 MB at the default
    // level) for a third of the processor time, and a page is made at every scrape.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    QByteArray out;
    // Compresses the input (all of it; with Z_FINISH, to the stream's end), the output growing
    // as it fills. False when zlib fails.
    const auto deflateAll = [&stream, &out](QByteArrayView in, int flush) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
        stream.avail_in = uInt(in.size());
        for (;;) {
            const auto written = qsizetype(stream.total_out);
            if (written == out.size())
                out.resize(written + qMax<qsizetype>(written, 64 * 1024));
            stream.next_out = reinterpret_cast<Bytef *>(out.data() + written);
            stream.avail_out = uInt(out.size() - written);
            const int result = deflate(&stream, flush);
            if (result == Z_STREAM_END)
                return true;
            if (result != Z_OK && result != Z_BUF_ERROR)
                return false;
            if (flush != Z_FINISH && stream.avail_in == 0)
                return true;
        }
    };
    bool ok = true;
    page([&](QByteArrayView piece) { ok = ok && deflateAll(piece, Z_NO_FLUSH); });
    ok = ok && deflateAll({}, Z_FINISH);
    const auto written = qsizetype(stream.total_out);
    deflateEnd(&stream);
    if (!ok)
        return std::nullopt;
    out.truncate(written);
    return out;
}

ListenAddress parseListenAddress(const QString &text)
{
    QString host = QStringLiteral("127.0.0.1");
    QString port = text;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(QStringLiteral("]:"));
        if (close < 0)
            throw badAddress(text);
        host = text.mid(1, close - 1);
        port = text.mid(close + 2);
    } else if (const qsizetype colon = text.lastIndexOf(u':'); colon >= 0) {
        host = text.left(colon);
        port = text.mid(colon + 1);
        if (host.contains(u':'))
            throw badAddress(text); // an IPv6 address goes in brackets
    }
    if (host == u"localhost")
        host = QStringLiteral("127.0.0.1");
    ListenAddress where;
    bool ok = false;
    const uint number = port.toUInt(&ok);
    if (!ok || number > 65535 || port.isEmpty() || !port.front().isDigit() ||
        !where.address.setAddress(host) || !where.address.scopeId().isEmpty())
        throw badAddress(text);
    where.port = quint16(number);
    return where;
}

// Qt's parser over the bounded connections: each complete request goes to them to answer.
class MetricsRequestParser : public QAbstractHttpServer
{
public:
    explicit MetricsRequestParser(QObject *parent) : QAbstractHttpServer(parent) {}
    MetricsConnections *connections = nullptr;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        MetricsRequest copy;
        switch (request.method()) {
        case QHttpServerRequest::Method::Get:
            copy.method = MetricsRequest::Method::Get;
            break;
        case QHttpServerRequest::Method::Head:
            copy.method = MetricsRequest::Method::Head;
            break;
        default:
            copy.method = MetricsRequest::Method::Other;
            break;
        }
        copy.path = request.url().path();
        copy.acceptEncoding = request.value(QByteArrayLiteral("Accept-Encoding"));
        copy.authorization = request.value(QByteArrayLiteral("Authorization"));
        copy.hasBody = !request.body().isEmpty();
        for (const QByteArray &token : request.value(QByteArrayLiteral("Connection")).split(','))
            copy.close = copy.close || token.trimmed().toLower() == "close";
        if (connections)
            connections->requestArrived(socket, copy);
        return true;
    }
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}
};

namespace {

MetricsAnswer textAnswer(int status, const QByteArray &body)
{
    MetricsAnswer answer;
    answer.status = status;
    answer.headers.append(
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/plain; charset=utf-8")});
    answer.body = body;
    return answer;
}

} // namespace

MetricsServer::MetricsServer(PageSource page, const MetricsLimits &limits, const WebConfig &web,
                             QObject *parent)
    : QObject(parent), m_page(std::move(page)), m_limits(limits), m_tls(web.tls),
      m_parser(new MetricsRequestParser(this))
{
    if (!web.users.isEmpty())
        m_auth = std::make_unique<BasicAuth>(web.users);
}

MetricsServer::MetricsServer(PageSource page, QObject *parent)
    : MetricsServer(std::move(page), MetricsLimits{}, WebConfig{}, parent)
{}

MetricsServer::~MetricsServer() = default;

int MetricsServer::connectionCount() const
{
    return m_connections ? m_connections->connectionCount() : 0;
}

MetricsAnswer MetricsServer::answer(const MetricsRequest &request)
{
    // Every page asks for the credentials, as the exporters' do.
    if (m_auth && !m_auth->allows(request.authorization)) {
        MetricsAnswer refused = textAnswer(401, QByteArrayLiteral("Unauthorized\n"));
        refused.headers.append(
            {QByteArrayLiteral("WWW-Authenticate"),
             QByteArrayLiteral("Basic realm=\"vexmar-cli\", charset=\"UTF-8\"")});
        return refused;
    }
    if (request.method == MetricsRequest::Method::Other) {
        MetricsAnswer refused = textAnswer(405, QByteArrayLiteral("Method Not Allowed\n"));
        refused.headers.append({QByteArrayLiteral("Allow"), QByteArrayLiteral("GET, HEAD")});
        return refused;
    }
    if (request.path == u"/") {
        // Where a person's browser lands first, as with other exporters: what this is, and the
        // link.
        MetricsAnswer landing;
        landing.headers.append(
            {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/html; charset=utf-8")});
        landing.body =
            QByteArrayLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\">"
                              "<title>vexmar-cli</title></head>\n<body>\n<h1>vexmar-cli</h1>\n"
                              "<p>Pings the hosts of a list; its metrics for Prometheus are at "
                              "<a href=\"/metrics\">/metrics</a>.</p>\n</body>\n</html>\n");
        return landing;
    }
    if (request.path != u"/metrics")
        return textAnswer(404, QByteArrayLiteral("Not Found\n"));
    // A page of thousands of hosts is tens of megabytes of text that compresses well;
    // Prometheus asks for gzip.
    MetricsAnswer metrics;
    metrics.headers.append({QByteArrayLiteral("Content-Type"),
                            QByteArrayLiteral("text/plain; version=0.0.4; charset=utf-8")});
    if (acceptsGzip(request.acceptEncoding)) {
        if (std::optional<QByteArray> packed = gzipped(m_page)) {
            metrics.headers.append(
                {QByteArrayLiteral("Content-Encoding"), QByteArrayLiteral("gzip")});
            metrics.body = std::move(*packed);
            return metrics;
        }
    }
    m_page([&metrics](QByteArrayView piece) { metrics.body.append(piece); });
    return metrics;
}

quint16 MetricsServer::listen(const ListenAddress &where)
{
    auto *tcp = new MetricsConnections(
        m_limits, m_tls, [this](const MetricsRequest &request) { return answer(request); });
    if (!tcp->listen(where.address, where.port)) {
        const QString reason = tcp->errorString();
        delete tcp;
        throw UsageError(QStringLiteral("cannot listen on %1 port %2: %3")
                             .arg(where.address.toString())
                             .arg(where.port)
                             .arg(reason));
    }
    m_parser->bind(tcp);
    m_parser->connections = tcp;
    m_connections = tcp;
    return tcp->serverPort();
}

} // namespace Cli
