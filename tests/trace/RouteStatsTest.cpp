// The watched route's figures per hop and its damped changes, from rounds made by hand.
#include "trace/RouteStats.h"
#include "trace/RouteChanges.h"

#include <gtest/gtest.h>

namespace {

const IpAddress A = IpAddress::fromText(u"198.18.6.2");
const IpAddress B = IpAddress::fromText(u"198.18.9.2");
const IpAddress C = IpAddress::fromText(u"198.18.10.2");
const IpAddress Far = IpAddress::fromText(u"198.18.8.10");

RouteProbe answer(int ttl, const IpAddress &from, int us, bool reached = false)
{
    RouteProbe probe;
    probe.ttl = ttl;
    probe.outcome = EchoOutcome::NoError;
    probe.address = from;
    probe.roundTripUs = us;
    probe.reached = reached;
    return probe;
}

RouteProbe silent(int ttl)
{
    RouteProbe probe;
    probe.ttl = ttl;
    return probe;
}

RouteRound round(int number, QList<RouteProbe> probes)
{
    return RouteRound{number, 1000LL * number, std::move(probes)};
}

TEST(RouteStatsTest, SumsEachHopOverTheRounds)
{
    RouteStats stats;
    stats.addRound(round(1, {answer(1, A, 1000), answer(2, Far, 5000, true)}));
    stats.addRound(round(2, {answer(1, A, 3000), silent(2)}));
    stats.addRound(round(3, {silent(1), answer(2, Far, 7000, true)}));
    stats.addRound(round(4, {answer(1, A, 2000), answer(2, Far, 6000, true)}));

    EXPECT_EQ(stats.rounds(), 4);
    ASSERT_EQ(stats.hops().size(), 2);
    const HopStats &first = stats.hops()[0];
    EXPECT_EQ(first.ttl(), 1);
    EXPECT_EQ(first.sent(), 4);
    EXPECT_EQ(first.received(), 3);
    EXPECT_DOUBLE_EQ(first.lossPercent(), 25.0);
    EXPECT_DOUBLE_EQ(first.lossRatio(), 0.25);
    EXPECT_EQ(first.lastUs(), 2000);
    EXPECT_EQ(first.bestUs(), 1000);
    EXPECT_EQ(first.worstUs(), 3000);
    EXPECT_DOUBLE_EQ(first.averageUs(), 2000.0);
    // The sample deviation of 1000, 3000 and 2000.
    EXPECT_DOUBLE_EQ(first.stdDevUs(), 1000.0);
    EXPECT_EQ(first.sumUs(), 6000);
    EXPECT_FALSE(first.isDestination());

    const HopStats &second = stats.hops()[1];
    EXPECT_EQ(second.sent(), 4);
    EXPECT_EQ(second.received(), 3);
    EXPECT_EQ(second.lastUs(), 6000);
    EXPECT_TRUE(second.isDestination());
    EXPECT_TRUE(stats.reachedLastRound());
    EXPECT_EQ(stats.lastReachedTtl(), 2);
}

TEST(RouteStatsTest, AHopWithoutAnswersHasNoRoundTrips)
{
    RouteStats stats;
    stats.addRound(round(1, {silent(1)}));
    const HopStats *hop = stats.hop(1);
    ASSERT_NE(hop, nullptr);
    EXPECT_EQ(hop->sent(), 1);
    EXPECT_EQ(hop->received(), 0);
    EXPECT_DOUBLE_EQ(hop->lossPercent(), 100.0);
    EXPECT_EQ(hop->lastUs(), -1);
    EXPECT_EQ(hop->bestUs(), -1);
    EXPECT_EQ(hop->worstUs(), -1);
    EXPECT_LT(hop->averageUs(), 0);
    EXPECT_DOUBLE_EQ(hop->stdDevUs(), 0.0);
    EXPECT_TRUE(hop->addresses().isEmpty());
    EXPECT_EQ(hop->lastOutcome(), EchoOutcome::TimedOut);
    EXPECT_FALSE(stats.reachedLastRound());
    EXPECT_EQ(stats.hop(2), nullptr);
    EXPECT_DOUBLE_EQ(HopStats().lossPercent(), 0.0) << "nothing sent, nothing lost";
}

TEST(RouteStatsTest, TheSpreadOfLongRoundTripsKeepsItsPrecision)
{
    // Two seconds and two microseconds apart: the squares of such sums lose their last digits
    // in a double, the running method does not.
    RouteStats stats;
    stats.addRound(round(1, {answer(1, A, 2000000000)}));
    stats.addRound(round(2, {answer(1, A, 2000000002)}));
    stats.addRound(round(3, {answer(1, A, 2000000004)}));
    EXPECT_NEAR(stats.hops()[0].stdDevUs(), 2.0, 1e-6);
    EXPECT_DOUBLE_EQ(stats.hops()[0].averageUs(), 2000000002.0);
}

TEST(RouteStatsTest, EveryAddressOfAHopWithItsCount)
{
    RouteStats stats;
    const IpAddress answers[] = {B, C, B, B, C};
    for (int i = 0; i < 5; ++i)
        stats.addRound(round(i + 1, {answer(1, A, 100), answer(2, answers[i], 200)}));
    const HopStats &hop = stats.hops()[1];
    ASSERT_EQ(hop.addresses().size(), 2);
    EXPECT_EQ(hop.addresses()[0], (HopAddress{B, 3, {}})) << "in the order they first answered";
    EXPECT_EQ(hop.addresses()[1], (HopAddress{C, 2, {}}));
    EXPECT_EQ(hop.lastAddress(), C);

    // A name goes to every hop the address answered at.
    stats.addRound(round(6, {answer(1, C, 100)}));
    EXPECT_EQ(stats.setName(C, QStringLiteral("router-c.lab.test")), (QList<int>{1, 2}));
    EXPECT_EQ(stats.hops()[1].addresses()[1].name, QStringLiteral("router-c.lab.test"));
    EXPECT_EQ(stats.hops()[0].lastName(), QStringLiteral("router-c.lab.test"));
    EXPECT_TRUE(stats.hops()[1].lastName() == QStringLiteral("router-c.lab.test"));
    EXPECT_TRUE(stats.setName(Far, QStringLiteral("far")).isEmpty());
}

TEST(RouteStatsTest, ARouteThatGrowsShorterEndsAtTheDestination)
{
    RouteStats stats;
    stats.addRound(round(1, {answer(1, A, 100), answer(2, B, 200), answer(3, Far, 300, true)}));
    // A round that did not reach the destination keeps the hops as they are.
    stats.addRound(round(2, {answer(1, A, 100), silent(2)}));
    EXPECT_EQ(stats.hops().size(), 3);
    stats.addRound(round(3, {answer(1, A, 100), answer(2, Far, 250, true)}));
    ASSERT_EQ(stats.hops().size(), 2);
    EXPECT_TRUE(stats.hops()[1].isDestination());
    EXPECT_EQ(stats.hops()[1].sent(), 3);
    EXPECT_EQ(stats.hops()[1].addresses().size(), 2);
}

// A hop's answers round by round: the address, or empty for a round without an answer.
struct ChangeCase
{
    const char *name;
    int damping;
    QList<const char *> answers;
    // The rounds (1-based) that make a change, and the addresses it goes from and to.
    QList<std::tuple<int, const char *, const char *>> changes;
};

class RouteChangesTest : public ::testing::TestWithParam<ChangeCase>
{};

TEST_P(RouteChangesTest, ChangesWhenEnoughRoundsInARowAgree)
{
    const ChangeCase &c = GetParam();
    RouteChanges changes;
    changes.setDamping(c.damping);
    QList<std::tuple<int, QString, QString>> made;
    for (int i = 0; i < c.answers.size(); ++i) {
        const QString text = QString::fromLatin1(c.answers[i]);
        const RouteProbe probe =
            text.isEmpty() ? silent(1) : answer(1, IpAddress::fromText(text), 100);
        for (const RouteChange &change : changes.addRound(round(i + 1, {probe}))) {
            EXPECT_EQ(change.ttl, 1);
            EXPECT_EQ(change.whenMs, 1000LL * (i + 1));
            made.append({i + 1, change.from.text(), change.to.text()});
        }
    }
    QList<std::tuple<int, QString, QString>> expected;
    for (const auto &[when, from, to] : c.changes)
        expected.append({when, QString::fromLatin1(from), QString::fromLatin1(to)});
    EXPECT_EQ(made, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RouteChangesTest,
    ::testing::Values(
        ChangeCase{"first_address_is_no_change", 2, {"198.18.6.2", "198.18.6.2"}, {}},
        ChangeCase{"changes_after_two_rounds",
                   2,
                   {"198.18.6.2", "198.18.9.2", "198.18.9.2", "198.18.9.2"},
                   {{3, "198.18.6.2", "198.18.9.2"}}},
        ChangeCase{"one_round_of_another_does_not_change",
                   2,
                   {"198.18.6.2", "198.18.9.2", "198.18.6.2", "198.18.6.2"},
                   {}},
        ChangeCase{
            "two_routers_in_turn_never_change",
            2,
            {"198.18.6.2", "198.18.9.2", "198.18.6.2", "198.18.9.2", "198.18.6.2", "198.18.9.2"},
            {}},
        ChangeCase{"silent_rounds_say_nothing",
                   2,
                   {"", "198.18.6.2", "198.18.9.2", "", "198.18.9.2"},
                   {{5, "198.18.6.2", "198.18.9.2"}}},
        ChangeCase{"a_third_address_starts_its_own_streak",
                   2,
                   {"198.18.6.2", "198.18.9.2", "198.18.10.2", "198.18.10.2"},
                   {{4, "198.18.6.2", "198.18.10.2"}}},
        ChangeCase{"damping_one_changes_at_once",
                   1,
                   {"198.18.6.2", "198.18.9.2", "198.18.6.2"},
                   {{2, "198.18.6.2", "198.18.9.2"}, {3, "198.18.9.2", "198.18.6.2"}}},
        ChangeCase{"and_back_again",
                   3,
                   {"198.18.6.2", "198.18.9.2", "198.18.9.2", "198.18.9.2", "198.18.6.2",
                    "198.18.6.2", "198.18.6.2"},
                   {{4, "198.18.6.2", "198.18.9.2"}, {7, "198.18.9.2", "198.18.6.2"}}}),
    [](const ::testing::TestParamInfo<ChangeCase> &info) { return info.param.name; });

TEST(RouteChangesTest, EachHopHasItsOwnAddress)
{
    RouteChanges changes;
    changes.setDamping(1);
    EXPECT_TRUE(changes.addRound(round(1, {answer(1, A, 1), answer(2, B, 1)})).isEmpty());
    const QList<RouteChange> made = changes.addRound(round(2, {answer(1, A, 1), answer(2, C, 1)}));
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made[0], (RouteChange{2000, 2, B, C}));
    EXPECT_EQ(changes.current(1), A);
    EXPECT_EQ(changes.current(2), C);
    EXPECT_TRUE(changes.current(3).isNull());
    changes.setDamping(0);
    EXPECT_EQ(changes.damping(), 1) << "at least one round";
}

} // namespace
