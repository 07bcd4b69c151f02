// Raw echo instances share the process's one receiving raw ICMP socket: inside the network lab,
// which raw sockets the process holds, and requests of many instances with TTLs of their own.
#include "netlab/NetLab.h"
#include "ping/LinuxIcmpEcho.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <linux/icmp.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace {

constexpr int AnswerTimeoutMs = 2000; // only reached when a test fails

// The raw ICMP sockets this process holds, and how many of them let echo replies in.
struct RawSockets
{
    int all = 0;
    int receiving = 0;
};

RawSockets rawIcmpSockets()
{
    RawSockets found;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        int type = 0;
        int protocol = 0;
        socklen_t length = sizeof type;
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_RAW)
            continue;
        length = sizeof protocol;
        if (getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &length) != 0 ||
            protocol != IPPROTO_ICMP)
            continue;
        ++found.all;
        icmp_filter filter{};
        length = sizeof filter;
        if (getsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, &length) == 0 &&
            !(filter.data & (1u << ICMP_ECHOREPLY)))
            ++found.receiving;
    }
    return found;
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

// The kernel copies every reply once for each raw ICMP socket that lets it in: one socket for
// all instances receives, their own sockets only send.
TEST_F(RawEchoLab, InstancesShareOneReceivingSocketThatClosesWithTheLast)
{
    ASSERT_EQ(rawIcmpSockets().all, 0);
    {
        std::vector<std::unique_ptr<LinuxIcmpEcho>> echoes;
        for (int i = 0; i < 16; ++i)
            echoes.push_back(rawEcho(NetLab::value("TARGET")));
        EXPECT_EQ(rawIcmpSockets().receiving, 1);
        for (const auto &echo : echoes) {
            echo->SendEcho();
            EXPECT_EQ(echo->Outcome(), EchoOutcome::NoError) << echo->OutcomeText().toStdString();
            EXPECT_EQ(echo->LastReply().SourceAddress.toIPv4(), NetLab::address("TARGET"));
        }
    }
    EXPECT_EQ(rawIcmpSockets().all, 0);

    // The next instance opens the receiving socket again.
    const auto again = rawEcho(NetLab::value("FAR"));
    EXPECT_EQ(rawIcmpSockets().receiving, 1);
    again->SendEcho();
    EXPECT_EQ(again->Outcome(), EchoOutcome::NoError) << again->OutcomeText().toStdString();
    EXPECT_EQ(again->LastReply().SourceAddress.toIPv4(), NetLab::address("FAR"));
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
            echoes[i]->LastReply().SourceAddress.toIPv4() == expected[i])
            ++right[i];
        else
            wrong[i] = echoes[i]->OutcomeText() + QStringLiteral(" from ") +
                       IcmpEcho::dotted(echoes[i]->LastReply().SourceAddress.toIPv4());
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
