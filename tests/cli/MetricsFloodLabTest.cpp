// vexmar-cli's metrics server under a flood in the network lab: an oversized header, pipelined
// requests never read, 1,000 idle and 500 slow connections. Throughout, the process stays
// within 50 MB of its memory before, a normal scrape is answered within a second, and the
// visits per second stay within 10 % of a quiet run's.
#include "CliSupport.h"
#include "netlab/NetLab.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// The bounds this test holds the program to.
constexpr qint64 MemoryBoundKb = 50 * 1024;
constexpr qint64 ScrapeBoundMs = 1000;
constexpr double RateTolerance = 0.10;

// A connection to the server of the test's own, not blocking unless asked; closed with it.
class Connection
{
public:
    explicit Connection(quint16 port)
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd >= 0 &&
            ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 &&
            errno != EINPROGRESS) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    Connection(Connection &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    ~Connection()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool open() const { return m_fd >= 0; }
    // Sends what the socket takes now; false once the server has closed (or refused) it.
    bool send(const QByteArray &bytes, qint64 *sent = nullptr)
    {
        if (m_fd < 0)
            return false;
        const ssize_t n = ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != ENOTCONN) {
            ::close(std::exchange(m_fd, -1));
            return false;
        }
        if (sent && n > 0)
            *sent += n;
        return true;
    }
    // Waits at most timeoutMs for the whole answer (its Content-Length); empty when none came.
    QByteArray answer(int timeoutMs)
    {
        QByteArray received;
        QElapsedTimer clock;
        clock.start();
        while (m_fd >= 0 && clock.elapsed() < timeoutMs) {
            pollfd wait{m_fd, POLLIN, 0};
            if (poll(&wait, 1, int(timeoutMs - clock.elapsed())) <= 0)
                break;
            char buffer[65536];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            received.append(buffer, n);
            const qsizetype end = received.indexOf("\r\n\r\n");
            static const QRegularExpression length(QStringLiteral("Content-Length: (\\d+)"));
            const QRegularExpressionMatch match =
                length.match(QString::fromLatin1(received.left(end)));
            if (end >= 0 && match.hasMatch() &&
                received.size() >= end + 4 + match.captured(1).toLongLong())
                return received;
        }
        return {};
    }
    bool writable(int timeoutMs) const
    {
        pollfd wait{m_fd, POLLOUT, 0};
        return m_fd >= 0 && poll(&wait, 1, timeoutMs) == 1 && !(wait.revents & (POLLERR | POLLHUP));
    }

private:
    int m_fd = -1;
};

class MetricsFloodLab : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VEXMAR_REQUIRE_LAB();
        ASSERT_TRUE(folder.isValid());
        // Room for the flood's own connections.
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        ASSERT_GE(limit.rlim_cur, rlim_t(2000));

        // Silent hosts: each visit is one request waiting its whole timeout, so the visits per
        // second are those of the timers, steady on a busy machine, and fall only when the
        // program itself is held up.
        QByteArray list;
        for (int i = 1; i <= 9; ++i)
            list += "s" + QByteArray::number(i) + " = " + NetLab::value("SILENT").toUtf8() + '\n';
        const QString path = folder.filePath(QStringLiteral("silent.IP"));
        ASSERT_TRUE(CliSupport::writeFile(path, list));
        cli.start(CliSupport::program(),
                  {QStringLiteral("ping"), QStringLiteral("--nonstop"), QStringLiteral("--quiet"),
                   QStringLiteral("--per"), QStringLiteral("1"), QStringLiteral("--per-bad"),
                   QStringLiteral("1"), QStringLiteral("--timeout"), QStringLiteral("100"),
                   QStringLiteral("--threads"), QStringLiteral("8"),
                   QStringLiteral("--metrics-idle-timeout"), QStringLiteral("10"),
                   QStringLiteral("--metrics-listen"), QStringLiteral("127.0.0.1:0"), path});
        ASSERT_TRUE(cli.waitForStarted(10000));
        QByteArray err;
        static const QRegularExpression where(
            QStringLiteral("metrics at http://127.0.0.1:(\\d+)/"));
        QElapsedTimer clock;
        clock.start();
        while (port == 0 && clock.elapsed() < 10000) {
            cli.waitForReadyRead(100);
            err += cli.readAllStandardError();
            if (const QRegularExpressionMatch match = where.match(QString::fromUtf8(err));
                match.hasMatch())
                port = quint16(match.captured(1).toUInt());
        }
        ASSERT_NE(port, 0) << err.toStdString();
    }
    void TearDown() override
    {
        cli.kill();
        cli.waitForFinished(5000);
    }

    qint64 rssKb() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(cli.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
        return -1;
    }
    // A normal scrape: its time, and the visits the page counts (-1 when none came).
    qint64 scrape(qint64 *visits)
    {
        QElapsedTimer clock;
        clock.start();
        Connection connection(port);
        *visits = -1;
        if (!connection.writable(int(ScrapeBoundMs)) ||
            !connection.send("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"))
            return clock.elapsed();
        const QByteArray page = connection.answer(int(2 * ScrapeBoundMs));
        static const QRegularExpression counted(
            QStringLiteral("\nvexmar_visits_total\\{[^}]*\\} (\\d+)"));
        if (const QRegularExpressionMatch match = counted.match(QString::fromUtf8(page));
            match.hasMatch())
            *visits = match.captured(1).toLongLong();
        return clock.elapsed();
    }
    // Runs step every 20 ms for ms, with a scrape every 250 ms held to its bound and the memory
    // sampled; gives the visits per second over the time.
    double during(const char *phase, int ms, const std::function<void()> &step)
    {
        SCOPED_TRACE(phase);
        QElapsedTimer clock;
        clock.start();
        qint64 firstVisits = -1;
        qint64 lastVisits = -1;
        qint64 firstAt = 0;
        qint64 lastAt = 0;
        qint64 nextScrape = 0;
        while (clock.elapsed() < ms) {
            step();
            if (clock.elapsed() >= nextScrape) {
                nextScrape = clock.elapsed() + 250;
                qint64 visits = -1;
                const qint64 took = scrape(&visits);
                EXPECT_LE(took, ScrapeBoundMs) << "a scrape at " << clock.elapsed() << " ms";
                EXPECT_GE(visits, 0) << "no page at " << clock.elapsed() << " ms";
                if (visits >= 0) {
                    if (firstVisits < 0) {
                        firstVisits = visits;
                        firstAt = clock.elapsed();
                    }
                    lastVisits = visits;
                    lastAt = clock.elapsed();
                }
                peakKb = qMax(peakKb, rssKb());
            }
            QThread::msleep(20);
        }
        return lastAt > firstAt ? (lastVisits - firstVisits) * 1000.0 / double(lastAt - firstAt)
                                : 0;
    }

    QTemporaryDir folder;
    QProcess cli;
    quint16 port = 0;
    qint64 peakKb = 0;
};

TEST_F(MetricsFloodLab, StaysBoundedAndAnswersAScrapeWhileTheVisitsGoOn)
{
    // The workers settle first; the quiet run sets the rate and the memory to keep to.
    during("settling", 2000, [] {});
    const double quietRate = during("quiet", 6000, [] {});
    const qint64 baseKb = rssKb();
    ASSERT_GT(quietRate, 20) << "the silent hosts give a steady rate of visits";
    ASSERT_GT(baseKb, 0);
    peakKb = baseKb;

    std::vector<double> rates;
    // A header of up to 300 MB, sent as fast as the server takes it.
    {
        Connection big(port);
        ASSERT_TRUE(big.writable(1000));
        qint64 sent = 0;
        big.send("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: ", &sent);
        const QByteArray chunk(1024 * 1024, 'a');
        bool refused = false;
        rates.push_back(during("oversized header", 5000, [&] {
            for (int i = 0; i < 16 && !refused && sent < 300LL * 1024 * 1024; ++i)
                refused = !big.send(chunk, &sent);
        }));
        EXPECT_TRUE(refused) << "the server still took the header after " << sent << " bytes";
        EXPECT_LT(sent, 64LL * 1024 * 1024) << "taken before the server closed";
    }
    // 300 requests on one connection that never reads an answer.
    {
        Connection pipelined(port);
        ASSERT_TRUE(pipelined.writable(1000));
        QByteArray requests;
        for (int i = 0; i < 300; ++i)
            requests += "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        qint64 sent = 0;
        rates.push_back(during("pipelined, never read", 5000, [&] {
            if (sent < requests.size())
                pipelined.send(requests.mid(sent), &sent);
        }));
    }
    // 1,000 idle connections, opened a hundred at a time, then held.
    {
        std::vector<Connection> idle;
        rates.push_back(during("1,000 idle", 8000, [&] {
            for (int i = 0; i < 100 && idle.size() < 1000; ++i)
                idle.emplace_back(port);
        }));
        EXPECT_EQ(idle.size(), 1000U);
    }
    // 500 slow clients, each a byte of its request head every second.
    {
        std::vector<Connection> slow;
        const QByteArray head = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: 1234567890";
        QElapsedTimer clock;
        clock.start();
        qint64 lastByte = -1000;
        int at = 0;
        rates.push_back(during("500 slow", 8000, [&] {
            for (int i = 0; i < 100 && slow.size() < 500; ++i)
                slow.emplace_back(port);
            if (clock.elapsed() - lastByte >= 1000 && at < head.size()) {
                lastByte = clock.elapsed();
                for (Connection &connection : slow)
                    connection.send(head.mid(at, 1));
                ++at;
            }
        }));
    }
    std::cout << "visits per second: quiet " << quietRate;
    for (const double rate : rates)
        std::cout << ", " << rate;
    std::cout << "; memory " << baseKb << " kB, at most " << peakKb << " kB\n";
    for (std::size_t i = 0; i < rates.size(); ++i)
        EXPECT_NEAR(rates[i], quietRate, quietRate * RateTolerance) << "phase " << i;
    EXPECT_LE(peakKb - baseKb, MemoryBoundKb) << "from " << baseKb << " kB to " << peakKb << " kB";
    qint64 visits = -1;
    EXPECT_LE(scrape(&visits), ScrapeBoundMs);
    EXPECT_GT(visits, 0);
}

} // namespace
