// Raw echo instances share the process's one raw ICMP socket: inside the network lab, how many
// raw sockets the process holds, and requests of many instances with TTLs of their own at once.
#include "netlab/NetLab.h"
#include "ping/LinuxIcmpEcho.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int AnswerTimeoutMs = 2000; // only reached when a test fails

// The raw ICMP sockets this process holds: its open sockets that the kernel lists as raw
// sockets of protocol 1.
int rawIcmpSockets()
{
    QSet<QString> own;
    for (const auto &fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
        if (!error && target.rfind("socket:[", 0) == 0)
            own.insert(QString::fromStdString(target.substr(8, target.size() - 9)));
    }
    QFile list(QStringLiteral("/proc/net/raw"));
    if (!list.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    list.readLine(); // the heading
    while (!list.atEnd()) {
        // sl local_address rem_address st queues tr retrnsmt uid timeout inode ...
        const QStringList fields = QString::fromLatin1(list.readLine()).simplified().split(u' ');
        count += fields.size() > 9 && fields[1].endsWith(QLatin1String(":0001")) &&
                 own.contains(fields[9]);
    }
    return count;
}

class RawEchoLab : public ::testing::Test
{
protected:
    void SetUp() override { VEXMAR_REQUIRE_LAB(); }

    static std::unique_ptr<LinuxIcmpEcho> rawEcho(const QString &target, int ttl = 64)
    {
        auto echo = std::make_unique<LinuxIcmpEcho>(IcmpSocketKind::Raw);
        echo->SetTarget(target);
        echo->TTL = ttl;
        echo->TimeoutMs = AnswerTimeoutMs;
        return echo;
    }
};

// A socket per instance would have the kernel copy every reply once per instance.
TEST_F(RawEchoLab, InstancesShareOneSocketThatClosesWithTheLast)
{
    ASSERT_EQ(rawIcmpSockets(), 0);
    {
        std::vector<std::unique_ptr<LinuxIcmpEcho>> echoes;
        for (int i = 0; i < 16; ++i)
            echoes.push_back(rawEcho(NetLab::value("TARGET")));
        EXPECT_EQ(rawIcmpSockets(), 1);
        for (const auto &echo : echoes) {
            echo->SendEcho();
            EXPECT_EQ(echo->Outcome(), EchoOutcome::NoError) << echo->OutcomeText().toStdString();
            EXPECT_EQ(echo->LastReply().SourceAddress, NetLab::address("TARGET"));
        }
    }
    EXPECT_EQ(rawIcmpSockets(), 0);

    // The next instance opens the socket again.
    const auto again = rawEcho(NetLab::value("FAR"));
    EXPECT_EQ(rawIcmpSockets(), 1);
    again->SendEcho();
    EXPECT_EQ(again->Outcome(), EchoOutcome::NoError) << again->OutcomeText().toStdString();
    EXPECT_EQ(again->LastReply().SourceAddress, NetLab::address("FAR"));
}

// The TTL goes with each request: instances that take turns, or send at once, with different
// TTLs over the one socket each get the answer of the hop their own TTL reaches.
TEST_F(RawEchoLab, InstancesKeepTheirOwnTtl)
{
    struct Hop
    {
        int ttl;
        const char *source;
    };
    const Hop hops[] = {{1, "ROUTER1"}, {2, "ROUTER2"}, {64, "FAR"}};
    constexpr int InstancesPerHop = 4;
    constexpr int Requests = 25;
    std::vector<std::unique_ptr<LinuxIcmpEcho>> echoes;
    std::vector<quint32> expected;
    for (int i = 0; i < InstancesPerHop; ++i) {
        for (const Hop &hop : hops) {
            echoes.push_back(rawEcho(NetLab::value("FAR"), hop.ttl));
            expected.push_back(NetLab::address(hop.source));
        }
    }
    std::vector<int> right(echoes.size());
    std::vector<QString> wrong(echoes.size());
    auto send = [&](std::size_t i) {
        echoes[i]->SendEcho();
        if (echoes[i]->Outcome() == EchoOutcome::NoError &&
            echoes[i]->LastReply().SourceAddress == expected[i])
            ++right[i];
        else
            wrong[i] = echoes[i]->OutcomeText() + QStringLiteral(" from ") +
                       IcmpEcho::dotted(echoes[i]->LastReply().SourceAddress);
    };

    for (int r = 0; r < 2; ++r) {
        for (std::size_t i = 0; i < echoes.size(); ++i)
            send(i);
    }
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < echoes.size(); ++i) {
        threads.emplace_back([&, i] {
            for (int r = 0; r < Requests; ++r)
                send(i);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (std::size_t i = 0; i < echoes.size(); ++i) {
        EXPECT_EQ(right[i], 2 + Requests)
            << "TTL " << echoes[i]->TTL << ": " << wrong[i].toStdString();
    }
}

} // namespace
