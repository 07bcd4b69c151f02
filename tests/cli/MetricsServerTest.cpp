// The metrics server on loopback, in this process: the bounds it keeps against clients that
// send too much, hold on or never read, its web configuration file, basic auth and TLS.
#include "cli/MetricsServer.h"
#include "CliSupport.h"
#include "cli/MetricsServerWebConfig.h"
#include "cli/VexmarCliCommandLine.h"
#include "support/RowName.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Cli::MetricsLimits;
using Cli::MetricsServer;
using Cli::WebConfig;

constexpr int Wait = 5000;

// A client of the server: what it received, and whether the server closed.
struct Client
{
    std::unique_ptr<QTcpSocket> socket;
    QByteArray received;

    bool closed() const { return socket->state() == QAbstractSocket::UnconnectedState; }
    void send(const QByteArray &bytes)
    {
        socket->write(bytes);
        socket->flush();
    }
    // The first whole answer received (its head and its Content-Length of body), or nothing.
    QByteArray answer() const
    {
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end < 0)
            return {};
        const QByteArray head = received.left(end).toLower();
        const qsizetype at = head.indexOf("content-length: ");
        const qsizetype length =
            at < 0 ? 0 : head.mid(at + 16, head.indexOf('\r', at) - at - 16).toLongLong();
        if (received.size() < end + 4 + length)
            return {};
        return received.left(end + 4 + length);
    }
    bool waitForAnswer()
    {
        return TestSupport::pumpUntil([this] { return !answer().isEmpty() || closed(); }, Wait) &&
               !answer().isEmpty();
    }
    bool waitForClose()
    {
        return TestSupport::pumpUntil([this] { return closed(); }, Wait);
    }
};

QByteArray get(const QByteArray &path, const QByteArray &headers = {})
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

class MetricsServerTest : public ::testing::Test
{
protected:
    void start(const MetricsLimits &limits = {}, const WebConfig &web = {})
    {
        server = std::make_unique<MetricsServer>(
            [this](const Cli::PieceSink &sink) {
                ++pages;
                sink(page);
            },
            limits, web);
        port = server->listen({QHostAddress::LocalHost, 0});
    }
    Client connect(bool tls = false)
    {
        Client client;
        if (tls) {
            auto *socket = new QSslSocket;
            client.socket.reset(socket);
            socket->setPeerVerifyMode(QSslSocket::VerifyNone);
            if (!clientKey.isNull()) {
                socket->setPrivateKey(clientKey);
                socket->setLocalCertificate(clientCertificate);
            }
            socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        } else {
            client.socket = std::make_unique<QTcpSocket>();
            client.socket->connectToHost(QHostAddress::LocalHost, port);
        }
        QTcpSocket *socket = client.socket.get();
        QByteArray *received = &client.received;
        QObject::connect(socket, &QIODevice::readyRead, socket,
                         [socket, received] { received->append(socket->readAll()); });
        EXPECT_TRUE(TestSupport::pumpUntil(
            [socket, tls] {
                return tls ? static_cast<QSslSocket *>(socket)->isEncrypted()
                           : socket->state() == QAbstractSocket::ConnectedState;
            },
            Wait));
        return client;
    }
    // One whole exchange on a connection of its own.
    QByteArray scrape(const QByteArray &request = get("/metrics"), bool tls = false)
    {
        Client client = connect(tls);
        client.send(request);
        return client.waitForAnswer() ? client.answer() : QByteArray();
    }

    QByteArray page = QByteArrayLiteral("# HELP vexmar_hosts Hosts.\nvexmar_hosts 2\n");
    int pages = 0;
    std::unique_ptr<MetricsServer> server;
    quint16 port = 0;
    QSslKey clientKey;
    QSslCertificate clientCertificate;
};

TEST_F(MetricsServerTest, AnswersTheMetricsTheLandingPageAndNothingElse)
{
    start();
    EXPECT_TRUE(scrape().startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(scrape().endsWith(page));
    EXPECT_TRUE(scrape(get("/")).contains("href=\"/metrics\""));
    EXPECT_TRUE(scrape(get("/other")).startsWith("HTTP/1.1 404 "));
    const QByteArray post = scrape("POST /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(post.startsWith("HTTP/1.1 405 ")) << post.toStdString();
    EXPECT_TRUE(post.contains("Allow: GET, HEAD\r\n"));
    Client headClient = connect();
    headClient.send("HEAD /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return headClient.received.contains("\r\n\r\n"); }));
    TestSupport::pumpUntil([] { return false; }, 50);
    const QByteArray head = headClient.received;
    EXPECT_TRUE(head.endsWith(
        QByteArray("Content-Length: " + QByteArray::number(page.size()) + "\r\n\r\n")))
        << "a HEAD answer has the length of the page and no body: " << head.toStdString();
    // A keep-alive connection serves one request after the other.
    Client client = connect();
    for (int i = 0; i < 3; ++i) {
        client.received.clear();
        client.send(get("/metrics"));
        ASSERT_TRUE(client.waitForAnswer());
        EXPECT_TRUE(client.answer().endsWith(page));
    }
    client.received.clear();
    client.send(get("/metrics", "Connection: close\r\n"));
    ASSERT_TRUE(client.waitForAnswer());
    EXPECT_TRUE(client.waitForClose()) << "closed after an answer asked to close";
}

// What a client may send before its request is complete: a head past the limit is refused
// with 431, also when it comes a little at a time, and the server reads no further.
TEST_F(MetricsServerTest, ARequestHeadPastTheLimitIsRefusedAndClosed)
{
    MetricsLimits limits;
    limits.maxRequestHead = 4096;
    start(limits);
    for (const int piece : {100000, 512}) {
        SCOPED_TRACE(piece);
        Client client = connect();
        client.send("GET /metrics HTTP/1.1\r\nX-Long: ");
        for (int sent = 0; sent < 100000 && !client.closed() && client.received.isEmpty();
             sent += piece) {
            client.send(QByteArray(piece, 'a'));
            TestSupport::pumpUntil([] { return false; }, 5);
        }
        ASSERT_TRUE(client.waitForAnswer()) << client.received.toStdString();
        EXPECT_TRUE(client.answer().startsWith("HTTP/1.1 431 Request Header Fields Too Large"));
        EXPECT_TRUE(client.waitForClose());
    }
    // A head within the limit is served; a body is not taken.
    EXPECT_TRUE(scrape(get("/metrics", "X-Long: " + QByteArray(3000, 'a') + "\r\n"))
                    .startsWith("HTTP/1.1 200 "));
    const QByteArray body = scrape("GET /metrics HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello");
    EXPECT_TRUE(body.startsWith("HTTP/1.1 413 ")) << body.toStdString();
    EXPECT_EQ(server->connectionCount(), 0);
}

// Connections past the cap close the one quiet longest: however many idle clients hold on,
// a scrape gets in, and the server never holds more than the cap.
TEST_F(MetricsServerTest, IdleConnectionsPastTheCapMakeRoomForAScrape)
{
    MetricsLimits limits;
    limits.maxConnections = 8;
    start(limits);
    std::vector<Client> idle;
    for (int i = 0; i < 30; ++i) {
        idle.push_back(connect());
        ASSERT_TRUE(TestSupport::pumpUntil([&] { return server->connectionCount() >= 1; }));
        EXPECT_LE(server->connectionCount(), limits.maxConnections);
    }
    EXPECT_TRUE(scrape().startsWith("HTTP/1.1 200 "));
    int open = 0;
    ASSERT_TRUE(TestSupport::pumpUntil([&] {
        open = int(std::count_if(idle.begin(), idle.end(),
                                 [](const Client &client) { return !client.closed(); }));
        return open <= limits.maxConnections;
    })) << open;
    EXPECT_TRUE(idle.back().socket->state() == QAbstractSocket::ConnectedState)
        << "the newest stays";
}

// A connection quiet for the idle timeout is closed, and so is one whose head trickles in
// for longer (408).
TEST_F(MetricsServerTest, QuietAndSlowConnectionsAreClosedAfterTheTimeout)
{
    MetricsLimits limits;
    limits.idleTimeoutMs = 1000;
    start(limits);
    Client quiet = connect();
    Client slow = connect();
    slow.send("GET /metrics HTTP/1.1\r\n");
    QElapsedTimer clock;
    clock.start();
    while (!slow.closed() && clock.elapsed() < 4000) {
        slow.send("X: y\r\n");
        TestSupport::pumpUntil([] { return false; }, 200);
    }
    EXPECT_TRUE(slow.closed());
    EXPECT_TRUE(slow.answer().startsWith("HTTP/1.1 408 ")) << slow.received.toStdString();
    EXPECT_TRUE(quiet.waitForClose());
    EXPECT_GE(clock.elapsed(), 900);
}

// A client that sends requests and reads no answer holds one answer at most: the request
// after it waits, the one after that cuts the client off; and while unread answers hold more
// than the limit, other clients get 503, until the unread one is gone.
TEST_F(MetricsServerTest, AnswersNotReadAreBoundedPerConnectionAndInAll)
{
    MetricsLimits limits;
    limits.maxUnreadBytes = 1024 * 1024;
    start(limits);
    // Larger than loopback's socket buffers take, so that it waits in the server.
    page = QByteArray(48 * 1024 * 1024, 'x');
    QTcpSocket reader;
    reader.setReadBufferSize(1);
    reader.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(
        TestSupport::pumpUntil([&] { return reader.state() == QAbstractSocket::ConnectedState; }));
    reader.write(get("/metrics"));
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return pages == 1; }));
    TestSupport::pumpUntil([] { return false; }, 300);
    const QByteArray refused = scrape();
    EXPECT_TRUE(refused.startsWith("HTTP/1.1 503 ")) << "unread answers past the limit";
    EXPECT_TRUE(refused.contains("Retry-After: 1\r\n"));
    EXPECT_EQ(pages, 1) << "no page is made for an answer that cannot be let through";
    reader.write(get("/metrics"));
    TestSupport::pumpUntil([] { return false; }, 300);
    EXPECT_EQ(pages, 1) << "the second request waits for the first answer to be read";
    EXPECT_EQ(server->connectionCount(), 1);
    reader.write(get("/metrics"));
    // (The reader, whose buffer is full, reads no more and so does not see the close.)
    EXPECT_TRUE(TestSupport::pumpUntil([&] { return server->connectionCount() == 0; }))
        << "a third request while one answer waits unread cuts the client off";
    page = QByteArrayLiteral("small\n");
    EXPECT_TRUE(scrape().endsWith("small\n")) << "the unread answer went with its connection";
}

// A web configuration file as the exporters write it, and the one-line refusals of those
// that are not.
struct WebConfigCase
{
    const char *name;
    const char *yaml;
    const char *error; // part of the line; empty: valid
};

void PrintTo(const WebConfigCase &c, std::ostream *os)
{
    *os << c.name;
}

class WebConfigTest : public ::testing::TestWithParam<WebConfigCase>
{};

TEST_P(WebConfigTest, ReadsTheExportersFormatAndRefusesWhatItCannotServe)
{
    CliSupport::Certificates certificates;
    ASSERT_TRUE(certificates.make());
    QByteArray yaml(GetParam().yaml);
    yaml.replace("%HASH%", CliSupport::bcryptHash("secret"));
    const QString file = certificates.write(yaml);
    const QString error = GetParam().error;
    try {
        const WebConfig config = WebConfig::read(file);
        EXPECT_TRUE(error.isEmpty()) << "read without the error " << error.toStdString();
    } catch (const Cli::UsageError &e) {
        const QString line = QString::fromUtf8(e.what());
        EXPECT_FALSE(error.isEmpty()) << line.toStdString();
        EXPECT_TRUE(line.startsWith(QStringLiteral("--web-config ") + file + u':'))
            << line.toStdString();
        EXPECT_TRUE(line.contains(error)) << line.toStdString();
        EXPECT_FALSE(line.contains(u'\n'));
        EXPECT_FALSE(line.contains(QStringLiteral("$2y$"))) << "a hash is never told";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, WebConfigTest,
    ::testing::Values(
        WebConfigCase{"empty", "", ""},
        WebConfigCase{"tls and users",
                      "tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n"
                      "basic_auth_users:\n  prometheus: '%HASH%'\n",
                      ""},
        WebConfigCase{"client certificates verified",
                      "tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n"
                      "  client_auth_type: RequireAndVerifyClientCert\n"
                      "  client_ca_file: ca.crt\n  min_version: TLS13\n",
                      ""},
        WebConfigCase{"users alone", "basic_auth_users:\n  a: '%HASH%'\n  b: '%HASH%'\n", ""},
        WebConfigCase{"not yaml", "tls_server_config: [\n", "is no valid YAML: line"},
        WebConfigCase{"unknown key", "tls_config:\n  cert_file: x\n", "unknown key 'tls_config'"},
        WebConfigCase{"key without certificate", "tls_server_config:\n  key_file: server.key\n",
                      "has no cert_file"},
        WebConfigCase{"missing certificate file",
                      "tls_server_config:\n  cert_file: nosuch.crt\n  key_file: server.key\n",
                      "cert_file "},
        WebConfigCase{"a key that is no key",
                      "tls_server_config:\n  cert_file: server.crt\n  key_file: server.crt\n",
                      "holds no PEM private key"},
        WebConfigCase{"verification without a CA",
                      "tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n"
                      "  client_auth_type: RequireAndVerifyClientCert\n",
                      "needs client_ca_file"},
        WebConfigCase{"an unknown client auth type",
                      "tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n"
                      "  client_auth_type: Sometimes\n",
                      "client_auth_type 'Sometimes'"},
        WebConfigCase{"cipher suites left to the library",
                      "tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n"
                      "  cipher_suites: [TLS_AES_128_GCM_SHA256]\n",
                      "cipher_suites is not supported"},
        WebConfigCase{"an old TLS",
                      "tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n"
                      "  min_version: TLS10\n",
                      "TLS 1.2 is the oldest"},
        WebConfigCase{"a password in the clear", "basic_auth_users:\n  prometheus: secret\n",
                      "the password of 'prometheus' is not a bcrypt hash"}),
    TestSupport::NamedRow());

TEST_F(MetricsServerTest, UsersMustGiveTheirPasswordOnEveryPage)
{
    WebConfig web;
    web.users.insert(QStringLiteral("prometheus"), CliSupport::bcryptHash("secret"));
    start({}, web);
    const auto basic = [](const QByteArray &credentials) -> QByteArray {
        return "Authorization: Basic " + credentials.toBase64() + "\r\n";
    };
    for (const auto &[name, headers] :
         {std::pair{"none", QByteArray()}, std::pair{"wrong password", basic("prometheus:nope")},
          std::pair{"unknown user", basic("other:secret")},
          std::pair{"no colon", basic("prometheus")},
          std::pair{"not base64", QByteArray("Authorization: Basic %%%\r\n")},
          std::pair{"another scheme", QByteArray("Authorization: Bearer secret\r\n")}}) {
        SCOPED_TRACE(name);
        for (const char *path : {"/metrics", "/"}) {
            const QByteArray answer = scrape(get(path, headers));
            EXPECT_TRUE(answer.startsWith("HTTP/1.1 401 Unauthorized\r\n")) << answer.toStdString();
            EXPECT_TRUE(answer.contains("WWW-Authenticate: Basic realm=\"vexmar-cli\""));
            EXPECT_FALSE(answer.contains("vexmar_hosts"));
        }
    }
    EXPECT_EQ(pages, 0);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(scrape(get("/metrics", basic("prometheus:secret"))).endsWith(page));
}

TEST_F(MetricsServerTest, TlsServesThePageAndChecksClientCertificatesWhenAsked)
{
    CliSupport::Certificates certificates;
    ASSERT_TRUE(certificates.make());
    start({}, WebConfig::read(certificates.write(
                  "tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n")));
    EXPECT_TRUE(server->usesTls());
    EXPECT_TRUE(scrape(get("/metrics"), true).endsWith(page));
    EXPECT_TRUE(scrape().isEmpty()) << "no plain HTTP on a TLS port";

    start({}, WebConfig::read(certificates.write(
                  "tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n"
                  "  client_auth_type: RequireAndVerifyClientCert\n  client_ca_file: ca.crt\n")));
    {
        Client anonymous;
        auto *socket = new QSslSocket;
        anonymous.socket.reset(socket);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        socket->write(get("/metrics"));
        EXPECT_TRUE(anonymous.waitForClose()) << "no client certificate, no page";
        EXPECT_FALSE(anonymous.received.contains("vexmar_hosts"));
    }
    QFile key(certificates.path("client.key"));
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    clientKey = QSslKey(key.readAll(), QSsl::Ec);
    clientCertificate = QSslCertificate::fromPath(certificates.path("client.crt")).value(0);
    EXPECT_TRUE(scrape(get("/metrics"), true).endsWith(page));
}

} // namespace
