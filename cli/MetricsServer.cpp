// The HTTP server of /metrics.
#include "cli/MetricsServer.h"

#include "cli/CommandLine.h"

#include <QHttpServerResponse>
#include <QTcpServer>

namespace Cli {

namespace {

UsageError badAddress(const QString &text)
{
    return UsageError(QStringLiteral("--metrics-listen must be PORT, ADDRESS:PORT or "
                                     "[IPv6 ADDRESS]:PORT with a numeric address, not '%1'")
                          .arg(text));
}

} // namespace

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

MetricsServer::MetricsServer(std::function<QByteArray()> page, QObject *parent)
    : QObject(parent), m_page(std::move(page))
{
    m_server.route(QStringLiteral("/metrics"), QHttpServerRequest::Method::Get, [this] {
        return QHttpServerResponse(QByteArrayLiteral("text/plain; version=0.0.4; charset=utf-8"),
                                   m_page());
    });
}

quint16 MetricsServer::listen(const ListenAddress &where)
{
    auto *tcp = new QTcpServer(&m_server);
    if (!tcp->listen(where.address, where.port)) {
        const QString reason = tcp->errorString();
        delete tcp;
        throw UsageError(QStringLiteral("cannot listen on %1 port %2: %3")
                             .arg(where.address.toString())
                             .arg(where.port)
                             .arg(reason));
    }
    m_server.bind(tcp);
    return tcp->serverPort();
}

} // namespace Cli
