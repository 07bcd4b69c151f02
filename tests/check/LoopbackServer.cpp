// Listeners on loopback for the checks' tests.
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int listenOnLoopback(int *port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(fd, 64) != 0 || getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length))
        throw std::runtime_error("no loopback listener");
    *port = ntohs(address.sin_port);
    return fd;
}

} // namespace

SilentListener::SilentListener()
{
    m_fd = listenOnLoopback(&m_port);
}

SilentListener::~SilentListener()
{
    ::close(m_fd);
}

int closedPort()
{
    int port = 0;
    ::close(listenOnLoopback(&port));
    return port;
}

HttpServer::HttpServer()
{
    m_fd = listenOnLoopback(&m_port);
    m_thread = std::thread([this] { serve(); });
}

HttpServer::~HttpServer()
{
    m_stop.store(true);
    m_thread.join();
    ::close(m_fd);
}

QString HttpServer::url(const char *path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QLatin1String(path));
}

QList<QByteArray> HttpServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void HttpServer::serve()
{
    while (!m_stop.load()) {
        pollfd watch{m_fd, POLLIN, 0};
        if (poll(&watch, 1, 50) <= 0)
            continue;
        const int client = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        ++m_connections;
        answer(client);
        ::close(client);
    }
}

void HttpServer::answer(int client)
{
    QByteArray head;
    // A request's head within two seconds, or the connection is dropped.
    for (int waits = 0; !head.contains("\r\n\r\n") && waits < 40; ++waits) {
        pollfd watch{client, POLLIN, 0};
        if (poll(&watch, 1, 50) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::read(client, buffer, sizeof buffer);
        if (got <= 0)
            return;
        head.append(buffer, got);
    }
    {
        std::lock_guard lock(m_mutex);
        m_requests.append(head);
    }
    const QByteArray path = head.split(' ').value(1);
    QByteArray reply;
    const auto response = [](const char *status, const QByteArray &more,
                             const QByteArray &body) -> QByteArray {
        return QByteArray("HTTP/1.1 ") + status +
               "\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\nConnection: close\r\n" + more + "\r\n" + body;
    };
    if (path == "/ok")
        reply = response("200 OK", {}, "hello vexmar");
    else if (path == "/down")
        reply = response("503 Service Unavailable", {}, "down");
    else if (path == "/moved")
        reply = response("301 Moved Permanently", "Location: /ok\r\n", {});
    else if (path == "/loop")
        reply = response("302 Found", "Location: /loop\r\n", {});
    else if (path == "/ftp")
        reply = response("302 Found", "Location: ftp://127.0.0.1/x\r\n", {});
    else if (path == "/empty")
        return;
    else if (path == "/garbage")
        reply = "xyzzy\r\n\r\n";
    else
        reply = response("404 Not Found", {}, {});
    if (::write(client, reply.constData(), size_t(reply.size())) < 0)
        return;
}
