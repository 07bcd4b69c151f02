// Listeners on loopback for the checks' tests: a port that takes connections and never
// answers, and a small HTTP server whose paths answer as the tests need.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <mutex>
#include <thread>

// A TCP port on 127.0.0.1 whose connections the kernel completes; nothing is ever read.
class SilentListener
{
public:
    SilentListener();
    ~SilentListener();
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A port on 127.0.0.1 that nobody listens on (a connection is refused).
int closedPort();

// An HTTP/1.1 server on 127.0.0.1 with one thread, which answers one request per connection
// and closes it: /ok 200 with the body "hello vexmar", /down 503, /moved 301 to /ok, /loop 302
// to itself, /ftp 302 to an ftp URL, /empty closes without an answer, /garbage answers no HTTP.
// It keeps every request's head. Bounded: it ends with the test.
class HttpServer
{
public:
    HttpServer();
    ~HttpServer();
    int port() const { return m_port; }
    QString url(const char *path) const;
    // The heads of the requests taken so far.
    QList<QByteArray> requests() const;
    int connections() const { return m_connections.load(); }

private:
    void serve();
    void answer(int client);

    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    QList<QByteArray> m_requests;
    std::thread m_thread;
};
