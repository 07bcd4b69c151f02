// The watched route over a scripted echo facility and resolver: Trace with Repeat on, its
// rounds, what each probes, the figures, the names, the route's changes and Cancel.
#include "trace/RouteWatch.h"
#include "TraceFixture.h"
#include "ping/IcmpAccess.h"

#include <QSignalSpy>

namespace {

const QString Router1 = QStringLiteral("198.18.1.1");
const QString Router2 = QStringLiteral("198.18.2.2");
const QString Other2 = QStringLiteral("198.18.9.2");
const QString Far = QStringLiteral("198.18.3.10");
using Steps = QList<EchoStep>;

class RouteWatchTest : public TraceFixture
{
protected:
    void SetUp() override
    {
        TraceFixture::SetUp();
        engine->setRepeat(true);
        engine->setRouteInterval(RouteWatch::MinIntervalMs);
        QObject::connect(&engine->route(), &RouteWatch::roundAdded,
                         [this](const RouteRound &round) { rounds.append(round); });
        QObject::connect(engine.get(), &TraceEngine::routeChanged,
                         [this](const QString &destination, const QString &target,
                                const QList<RouteChange> &made) {
                             EXPECT_EQ(destination, QStringLiteral("far.test"));
                             EXPECT_EQ(target, Far);
                             changes.append(made);
                         });
        backend->forward(QStringLiteral("far.test"), Script::found({Far}));
    }

    // The steps of rounds in which every hop answers: router1, then the hops given, then Far.
    static Steps answeredRounds(int count, const QStringList &middle = {Router2})
    {
        Steps steps;
        for (int i = 0; i < count; ++i) {
            steps.append(reply(1, Router1));
            for (const QString &hop : middle)
                steps.append(reply(2, hop));
            steps.append(reply(3, Far));
        }
        return steps;
    }

    const RouteStats &stats() const { return engine->route().stats(); }

    QList<RouteRound> rounds;
    QList<RouteChange> changes;
};

TEST_F(RouteWatchTest, WatchesEveryHopRoundAfterRoundUntilTheRoundsAskedFor)
{
    engine->setRouteRounds(3);
    Steps steps = answeredRounds(1);
    // Round 2: the second router's answer is lost; round 3 as round 1.
    steps << reply(1, Router1) << lost() << reply(3, Far) << answeredRounds(1);
    echo.script(Far, steps);
    trace(QStringLiteral("far.test"));
    ASSERT_TRUE(finished());

    ASSERT_EQ(rounds.size(), 3) << "one update per round";
    EXPECT_EQ(rounds[1].number, 2);
    EXPECT_EQ(rounds[1].probes.size(), 3) << "a silent hop does not end the round";
    EXPECT_FALSE(rounds[1].probes[1].answered());
    EXPECT_EQ(rounds[1].reachedTtl(), 3);
    EXPECT_EQ(echo.requests(Far), 9) << "no hop beyond the destination is probed";
    EXPECT_EQ(echo.lastDataSize(), 40);
    EXPECT_EQ(echo.lastTimeoutMs(), 300);

    ASSERT_EQ(stats().hops().size(), 3);
    const int sent[] = {3, 3, 3};
    const int received[] = {3, 2, 3};
    const QString addresses[] = {Router1, Router2, Far};
    for (int hop = 0; hop < 3; ++hop) {
        EXPECT_EQ(stats().hops()[hop].sent(), sent[hop]) << hop;
        EXPECT_EQ(stats().hops()[hop].received(), received[hop]) << hop;
        EXPECT_EQ(stats().hops()[hop].lastAddress().text(), addresses[hop]) << hop;
    }
    EXPECT_NEAR(stats().hops()[1].lossPercent(), 100.0 / 3, 1e-9);
    EXPECT_EQ(stats().hops()[2].averageUs(), 3000.0);
    EXPECT_TRUE(stats().hops()[2].isDestination());
    // Each hop's rounds for its graph.
    EXPECT_EQ(engine->route().samples(2).size(), 3);
    EXPECT_FALSE(engine->route().samples(2)[1].answered);
    EXPECT_EQ(engine->route().samples(3)[0].roundTripUs, 3000);

    EXPECT_EQ(statusText(), QStringLiteral("Round 3, destination at hop 3"));
    EXPECT_TRUE(engine->traceEnabled());
    EXPECT_FALSE(engine->cancelEnabled());
    ASSERT_EQ(ends.size(), 1);
    EXPECT_TRUE(ends[0].reached);
    EXPECT_EQ(ends[0].rounds, 3);
    EXPECT_EQ(ends[0].hops, 3);
    EXPECT_EQ(ends[0].target, Far);
    EXPECT_EQ(rows(), 0) << "the one-shot trace's rows are not the watch's";
    // Round by round, never overlapping, at the interval asked for.
    for (int i = 1; i < rounds.size(); ++i)
        EXPECT_GE(rounds[i].startedMs - rounds[i - 1].startedMs, RouteWatch::MinIntervalMs - 5);
}

TEST_F(RouteWatchTest, NamesEveryAddressOnceAndLogsItsAnswer)
{
    engine->setRouteRounds(4);
    backend->reverse(Router1, Script::found({QStringLiteral("router1.test")}));
    backend->reverse(Router2, Script::found({QStringLiteral("router2.test")}));
    backend->reverse(Other2, Script::found({QStringLiteral("other2.test")}));
    backend->reverse(Far, Script::found({QStringLiteral("far.test")}));
    echo.script(Far, answeredRounds(2) + answeredRounds(2, {Other2}));
    trace(QStringLiteral("far.test"));
    ASSERT_TRUE(finished());
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return !engine->route().isNaming(); }));
    QStringList asked = reverseRequests();
    asked.sort();
    EXPECT_EQ(asked, (QStringList{Router1, Router2, Far, Other2}));
    const HopStats &second = stats().hops()[1];
    ASSERT_EQ(second.addresses().size(), 2);
    EXPECT_EQ(second.addresses()[0].name, QStringLiteral("router2.test"));
    EXPECT_EQ(second.addresses()[1].name, QStringLiteral("other2.test"));
    EXPECT_EQ(second.lastName(), QStringLiteral("other2.test"));
    EXPECT_TRUE(output.contains(QStringLiteral("other2.test")));
    // The change of the second hop, once two rounds agreed.
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].ttl, 2);
    EXPECT_EQ(changes[0].from.text(), Router2);
    EXPECT_EQ(changes[0].to.text(), Other2);
    EXPECT_EQ(changes[0].whenMs, rounds[3].startedMs);
}

TEST_F(RouteWatchTest, AnAddressNamedAtOneHopHasItsNameWhereItAnswersLater)
{
    engine->setRouteRounds(2);
    backend->reverse(Far, Script::found({QStringLiteral("far.test")}));
    // Round 1 loses the destination's answer at hop 2 before its hop is known: the next probe
    // reaches it at hop 3. Round 2 finds it at hop 2, where the route ends from now on.
    echo.script(Far, {reply(1, Router1), lost(), reply(1, Far), reply(1, Router1), reply(1, Far)});
    trace(QStringLiteral("far.test"));
    ASSERT_TRUE(finished());
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return !engine->route().isNaming(); }));
    ASSERT_EQ(rounds.size(), 2);
    EXPECT_EQ(rounds[0].reachedTtl(), 3);
    ASSERT_EQ(stats().hops().size(), 2) << "the hop beyond the destination is gone";
    EXPECT_EQ(stats().hops()[1].lastName(), QStringLiteral("far.test"));
    EXPECT_EQ(reverseRequests().count(Far), 1) << "looked up once";
}

TEST_F(RouteWatchTest, TheDampingOfTheHostsHoldsForTheRoute)
{
    int damping = 3;
    engine->route().setDamping([&damping] { return damping; });
    engine->setRouteRounds(5);
    echo.script(Far, answeredRounds(1) + answeredRounds(4, {Other2}));
    trace(QStringLiteral("far.test"));
    ASSERT_TRUE(finished());
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].whenMs, rounds[3].startedMs) << "the third round in a row";
}

struct RoundCase
{
    const char *name;
    Steps steps;
    int probes; // in the first round
    int reachedTtl;
};

void PrintTo(const RoundCase &c, std::ostream *out)
{
    *out << c.name;
}

class RoundEnds : public RouteWatchTest, public ::testing::WithParamInterface<RoundCase>
{};

TEST_P(RoundEnds, WhereTheDestinationAnswersOrTheRouteFallsSilent)
{
    engine->setRouteRounds(1);
    echo.script(Far, GetParam().steps);
    trace(QStringLiteral("far.test"));
    ASSERT_TRUE(finished());
    ASSERT_EQ(rounds.size(), 1);
    EXPECT_EQ(rounds[0].probes.size(), GetParam().probes);
    EXPECT_EQ(echo.requests(Far), GetParam().probes);
    EXPECT_EQ(rounds[0].reachedTtl(), GetParam().reachedTtl);
    for (int i = 0; i < rounds[0].probes.size(); ++i)
        EXPECT_EQ(rounds[0].probes[i].ttl, i + 1) << "without a gap";
    EXPECT_EQ(ends.value(0).reached, GetParam().reachedTtl > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoundEnds,
    ::testing::Values(
        RoundCase{"AtTheDestination", {reply(1, Router1), reply(1, Far)}, 2, 2},
        // Five silent hops in a row beyond the last that answered, as mtr's --max-unknown.
        RoundCase{"AfterFiveSilentHops",
                  {reply(1, Router1), lost(), lost(), lost(), lost(), lost(), reply(1, Far)},
                  6,
                  0},
        RoundCase{
            "SilenceBetweenAnswersDoesNotEndIt",
            {reply(1, Router1), lost(), lost(), lost(), lost(), reply(1, Router2), reply(1, Far)},
            7,
            7},
        RoundCase{
            "UnreachableAnswersAreSilent",
            {reply(1, Router1), lost(11003), lost(11003), lost(11003), lost(11003), lost(11003)},
            6,
            0},
        RoundCase{"NeverFromTheTargetUpToTtl64", Steps(70, reply(1, QStringLiteral("198.18.1.15"))),
                  64, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RouteWatchTest, TheDestinationsHopLostEndsTheRoundThere)
{
    engine->setRouteRounds(3);
    // Round 2 loses the destination's answer: nothing beyond hop 2 is asked. Round 3: the
    // route grew longer, a router answers at hop 2 and the destination at hop 3.
    echo.script(Far, {reply(1, Router1), reply(1, Far), reply(1, Router1), lost(),
                      reply(1, Router1), reply(1, Router2), reply(1, Far)});
    trace(QStringLiteral("far.test"));
    ASSERT_TRUE(finished());
    ASSERT_EQ(rounds.size(), 3);
    EXPECT_EQ(rounds[1].probes.size(), 2);
    EXPECT_EQ(rounds[1].reachedTtl(), 0);
    EXPECT_EQ(rounds[2].reachedTtl(), 3);
    EXPECT_EQ(echo.requests(Far), 7);
    ASSERT_EQ(stats().hops().size(), 3);
    EXPECT_EQ(stats().hops()[1].sent(), 3);
    EXPECT_EQ(stats().hops()[2].sent(), 1);
}

TEST_F(RouteWatchTest, CancelEndsTheWatchAndDropsTheRoundUnderWay)
{
    echo.script(Far, answeredRounds(2) + Steps{reply(1, Router1)});
    // Two whole rounds of three probes and the first probe of the third go through; the
    // third's second probe waits at the gate, however late the test looks.
    echo.closeGate();
    echo.release(2 * 3 + 1);
    trace(QStringLiteral("far.test"));
    ASSERT_TRUE(
        TestSupport::pumpUntil([this] { return rounds.size() == 2 && echo.waiting() == 1; }));
    EXPECT_TRUE(engine->cancelEnabled());
    EXPECT_EQ(statusText(), QStringLiteral("Round 2, destination at hop 3"));
    engine->Button_TraceCancelClick();
    EXPECT_EQ(statusText(), QStringLiteral("Trace Cancelled"));
    echo.openGate();
    ASSERT_TRUE(finished());
    EXPECT_EQ(statusText(), QStringLiteral("Trace Cancelled"));
    EXPECT_EQ(rounds.size(), 2);
    EXPECT_EQ(stats().rounds(), 2);
    EXPECT_EQ(stats().hops()[0].sent(), 2) << "the cut round counts nowhere";
    ASSERT_EQ(ends.size(), 1);
    EXPECT_TRUE(ends[0].cancelled);
    EXPECT_TRUE(ends[0].reached) << "the last whole round reached it";
    EXPECT_EQ(ends[0].rounds, 2);

    // A new watch starts its figures afresh.
    rounds.clear();
    engine->setRouteRounds(1);
    echo.script(Far, answeredRounds(1));
    trace(QStringLiteral("far.test"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(stats().rounds(), 1);
    EXPECT_EQ(stats().hops()[0].sent(), 1);
}

TEST_F(RouteWatchTest, AnEchoThatCannotBeOpenedGivesTraceBack)
{
    echo.failOpen(QStringLiteral("Unable to get ping handle"));
    trace(QStringLiteral("far.test"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(statusText(), echoOpenFailureText(QStringLiteral("Unable to get ping handle")));
    EXPECT_TRUE(rounds.isEmpty());
    ASSERT_EQ(ends.size(), 1);
    EXPECT_FALSE(ends[0].reached);
    EXPECT_EQ(ends[0].echoError, QStringLiteral("Unable to get ping handle"));
}

TEST_F(RouteWatchTest, RepeatOffTracesOnceAsBefore)
{
    engine->setRepeat(false);
    echo.script(Far, answeredRounds(2));
    trace(QStringLiteral("far.test"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(rows(), 3);
    EXPECT_TRUE(rounds.isEmpty());
    EXPECT_EQ(echo.requests(Far), 3);
    EXPECT_EQ(statusText(), QStringLiteral("No error"));
    EXPECT_EQ(ends.value(0).rounds, 0);
}

TEST_F(RouteWatchTest, TheIntervalIsBounded)
{
    QSignalSpy told(engine.get(), &TraceEngine::routeIntervalChanged);
    engine->setRouteInterval(5);
    EXPECT_EQ(engine->routeInterval(), RouteWatch::MinIntervalMs);
    engine->setRouteInterval(24 * 3600 * 1000);
    EXPECT_EQ(engine->routeInterval(), RouteWatch::MaxIntervalMs);
    EXPECT_EQ(told.size(), 1) << "the fixture's minimum already held";
}

} // namespace
