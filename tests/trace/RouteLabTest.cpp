// The watched route with the real echo facility and the system's resolver, inside the network
// lab: the loss of a lossy router at its hop and beyond, two routers that take turns at one
// hop, and a route that changes under a running watch.
#include "events/HostWatch.h"
#include "history/History.h"
#include "lookup/SystemResolverBackend.h"
#include "netlab/NetLab.h"
#include "ping/LinuxIcmpEcho.h"
#include "session/Session.h"
#include "trace/RouteWatch.h"
#include "trace/TraceEngine.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Answers in the lab come within a millisecond: a lost probe costs its timeout, which is kept
// short, and so are the rounds, so that a hundred of them take seconds.
constexpr int TimeoutMs = 50;
constexpr int IntervalMs = 100;
constexpr int Rounds = 100;
constexpr int WaitMs = 60000; // only reached when a test fails

class RouteLab : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VEXMAR_REQUIRE_LAB();
        ASSERT_TRUE(folder.isValid());
        session = std::make_unique<Session>(systemEchoOpener(),
                                            std::make_shared<SystemResolverBackend>());
        session->params().TimeOut = TimeoutMs;
        trace().setRepeat(true);
        trace().setRouteInterval(IntervalMs);
    }
    void TearDown() override
    {
        if (session)
            trace().Button_TraceCancelClick();
        EXPECT_TRUE(TestSupport::waitForWorkers());
        session.reset();
    }

    TraceEngine &trace() const { return session->trace(); }
    const RouteStats &stats() const { return trace().route().stats(); }
    // Watches the route to the lab host key for rounds rounds (0: until Cancel).
    void watch(const char *key, int rounds)
    {
        trace().setRouteRounds(rounds);
        trace().setDestination(NetLab::value(key));
        trace().Button_TraceClick();
    }
    bool ended(int timeoutMs = WaitMs)
    {
        return TestSupport::pumpUntil(
            [this] { return trace().isTraceIdle() && !trace().route().isNaming(); }, timeoutMs);
    }
    // Each hop's last answer, as text.
    QStringList route() const
    {
        QStringList addresses;
        for (const HopStats &hop : stats().hops())
            addresses << hop.lastAddress().text();
        return addresses;
    }

    QTemporaryDir folder;
    std::unique_ptr<Session> session;
};

// The bound a share of n Bernoulli trials with probability p keeps but for a chance of some
// 1 in 15,000: four standard deviations of the binomial distribution.
double lossBound(double p, int n)
{
    return 4.0 * std::sqrt(p * (1.0 - p) / n);
}

TEST_F(RouteLab, ALossyRoutersLossShowsAtItsHopAndCarriesOnToTheDestination)
{
    watch("LOSS_FAR", Rounds);
    ASSERT_TRUE(ended());
    EXPECT_EQ(route(), (QStringList{NetLab::value("ROUTER1"), NetLab::value("ROUTER_A"),
                                    NetLab::value("ROUTER_B"), NetLab::value("LOSS_FAR")}));
    ASSERT_EQ(stats().hops().size(), 4);
    EXPECT_EQ(stats().rounds(), Rounds);
    // router-a loses a share p of what it takes in: the probes that end at it, and both ways
    // of what it forwards, so a hop behind it answers with (1 - p)^2.
    const double p = NetLab::value("LOSS_PERCENT").toDouble() / 100.0;
    const double expected[] = {0.0, p, 1.0 - (1.0 - p) * (1.0 - p), 1.0 - (1.0 - p) * (1.0 - p)};
    for (int hop = 0; hop < 4; ++hop) {
        const HopStats &figures = stats().hops()[hop];
        SCOPED_TRACE(figures.lastAddress().text().toStdString());
        EXPECT_EQ(figures.sent(), Rounds) << "every hop is probed in every round";
        EXPECT_NEAR(figures.lossRatio(), expected[hop], lossBound(expected[hop], Rounds));
        EXPECT_EQ(figures.addresses().size(), 1);
        EXPECT_GE(figures.bestUs(), 0);
        EXPECT_LE(figures.bestUs(), figures.averageUs());
        EXPECT_LE(figures.averageUs(), figures.worstUs());
    }
    EXPECT_EQ(stats().hops()[0].received(), Rounds) << "nothing is lost before router-a";
    EXPECT_TRUE(stats().hops()[3].isDestination());
    // Named by the lab's DNS.
    EXPECT_EQ(stats().hops()[1].lastName(), NetLab::value("NAME_ROUTER_A"));
    EXPECT_EQ(stats().hops()[3].lastName(), NetLab::value("NAME_LOSS_FAR"));
}

TEST_F(RouteLab, TwoRoutersTakingTurnsAtAHopAreBothListedWithTheirCounts)
{
    QSignalSpy changes(&trace(), &TraceEngine::routeChanged);
    constexpr int Turns = 20;
    watch("BALANCED", Turns);
    ASSERT_TRUE(ended());
    ASSERT_EQ(stats().hops().size(), 3);
    const QList<HopAddress> &second = stats().hops()[1].addresses();
    ASSERT_EQ(second.size(), 2);
    QStringList addresses{second[0].address.text(), second[1].address.text()};
    addresses.sort();
    EXPECT_EQ(addresses, (QStringList{NetLab::value("ROUTER_Y"), NetLab::value("ROUTER_X")}));
    // One probe a round reaches router1's turn taker: they alternate round by round.
    EXPECT_EQ(second[0].count, Turns / 2);
    EXPECT_EQ(second[1].count, Turns / 2);
    EXPECT_EQ(stats().hops()[1].received(), Turns);
    EXPECT_TRUE(changes.isEmpty()) << "routers in turn are no change under the damping";
    EXPECT_EQ(stats().hops()[2].lastAddress().text(), NetLab::value("BALANCED"));
}

TEST_F(RouteLab, ARouteSwappedUnderTheWatchIsOneRouteChangedEvent)
{
    session->keepHistory(folder.filePath(QLatin1String(History::FileName)));
    HostWatch &events = session->events();
    QSignalSpy made(&events, &HostWatch::event);
    NetLab::RouteSwap swap;
    watch("SWAPPED", 0);
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return stats().rounds() >= 3; }, WaitMs));
    EXPECT_EQ(route(), (QStringList{NetLab::value("ROUTER1"), NetLab::value("ROUTER_X"),
                                    NetLab::value("SWAPPED")}));
    ASSERT_TRUE(swap.on());
    const int swappedAt = stats().rounds();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return made.size() >= 1; }, WaitMs));
    // A few rounds more show that it stays one.
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return stats().rounds() >= swappedAt + 5; }, WaitMs));
    trace().Button_TraceCancelClick();
    ASSERT_TRUE(ended());
    ASSERT_TRUE(swap.off());

    ASSERT_EQ(made.size(), 1);
    const HostEvent event = made.at(0).at(0).value<HostEvent>();
    EXPECT_TRUE(event.isRoute());
    EXPECT_EQ(event.hop, 2);
    EXPECT_EQ(event.fromAddress, NetLab::value("ROUTER_X"));
    EXPECT_EQ(event.toAddress, NetLab::value("ROUTER_Y"));
    EXPECT_EQ(event.number, NetLab::value("SWAPPED"));
    EXPECT_EQ(route(), (QStringList{NetLab::value("ROUTER1"), NetLab::value("ROUTER_Y"),
                                    NetLab::value("SWAPPED")}));
    // And the event log has it.
    ASSERT_TRUE(events.writeAll());
    const HostEvents logged = events.log()->newest(10);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].fromAddress, NetLab::value("ROUTER_X"));
    EXPECT_EQ(logged[0].toAddress, NetLab::value("ROUTER_Y"));
}

} // namespace
