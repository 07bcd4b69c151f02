// The damped state per host: which visits make a change, and that the first state of a host,
// a reload and comments make none.
#include "events/HostStates.h"
#include "iplist/ListText.h"
#include "support/RowName.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

HostVisit visitOf(char verdict, qint64 whenMs)
{
    HostVisit v;
    v.requests = 4;
    if (verdict == 'g') {
        v.verdict = HostVisit::Verdict::Good;
        v.status = HostVisit::Status::Ok;
        v.good = 4;
    } else {
        v.verdict = HostVisit::Verdict::Bad;
        v.status = HostVisit::Status::Failure;
        v.statusValue = 11010; // timed out
        v.bad = 4;
    }
    v.whenMs = whenMs;
    return v;
}

// Publishes the verdicts ('g' good, 'b' bad) as visits of entry index, one ms apart.
void visit(HostList &hosts, int index, const std::string &verdicts, qint64 startMs = 1000)
{
    for (size_t i = 0; i < verdicts.size(); ++i)
        hosts.publishVisit(index, visitOf(verdicts[i], startMs + static_cast<qint64>(i)));
}

struct Row
{
    std::string name;
    int damping;
    std::string verdicts;
    std::string changes; // "ud": up to down, "du": down to up, one pair per event
    HostState last;
};

class Damping : public ::testing::TestWithParam<Row>
{};

TEST_P(Damping, ChangesOnlyWhenEnoughVisitsInARowAgree)
{
    const Row &row = GetParam();
    HostList hosts;
    ParseInput({QStringLiteral("a = 198.18.1.10")}, hosts);
    HostStates states(hosts);
    states.setDamping(row.damping);
    std::string changes;
    QObject::connect(&states, &HostStates::changed, &states, [&](const HostEvent &e) {
        changes += e.from == HostState::Up ? "u" : "d";
        changes += e.to == HostState::Up ? "u" : "d";
    });
    visit(hosts, 1, row.verdicts);
    EXPECT_EQ(changes, row.changes);
    EXPECT_EQ(states.track(1).state, row.last);
}

INSTANTIATE_TEST_SUITE_P(
    Visits, Damping,
    ::testing::Values(
        Row{"first good visits set up without an event", 2, "gg", "", HostState::Up},
        Row{"first bad visits set down without an event", 2, "bb", "", HostState::Down},
        Row{"one visit is not enough to set a state", 2, "g", "", HostState::Unknown},
        Row{"first visits that disagree set nothing", 2, "gbgb", "", HostState::Unknown},
        Row{"a single lost visit does not flap", 2, "ggbgbgg", "", HostState::Up},
        Row{"two lost visits in a row go down", 2, "ggbb", "ud", HostState::Down},
        Row{"down then up again", 2, "ggbbgg", "uddu", HostState::Up},
        Row{"damping 1 changes at every disagreeing visit", 1, "gbg", "uddu", HostState::Up},
        Row{"damping 3 needs three in a row", 3, "gggbbgbbb", "ud", HostState::Down},
        Row{"a streak broken by an agreeing visit starts again", 3, "gggbbgbb", "", HostState::Up}),
    TestSupport::NamedRow());

TEST(HostStates, AnEventCarriesTheVisitTheHostAndBothStates)
{
    HostList hosts;
    ParseInput({QStringLiteral("web = 198.18.1.10 ; front door")}, hosts);
    HostStates states(hosts);
    QSignalSpy events(&states, &HostStates::changed);
    visit(hosts, 1, "ggbb", 5000);
    ASSERT_EQ(events.size(), 1);
    const auto event = events.at(0).at(0).value<HostEvent>();
    EXPECT_EQ(event.whenMs, 5003);
    EXPECT_EQ(event.host, (HostKey{QStringLiteral("web"), QStringLiteral("198.18.1.10"), 0}));
    EXPECT_EQ(event.host, hosts.keyOf(hosts.entry(1).Id));
    EXPECT_EQ(event.name, QStringLiteral("web"));
    EXPECT_EQ(event.number, QStringLiteral("198.18.1.10"));
    EXPECT_EQ(event.description, QStringLiteral(" front door"));
    EXPECT_EQ(event.from, HostState::Up);
    EXPECT_EQ(event.to, HostState::Down);
    EXPECT_EQ(event.status, VisitText::status(hosts.entry(1).Visit));
    // Down since the first bad visit of the row that made the change, changed when it was made.
    EXPECT_EQ(states.track(1).sinceMs, 5002);
    EXPECT_EQ(states.track(1).lastChangeMs, 5003);
}

TEST(HostStates, CountsFollowEveryHostAndAReloadKeepsWhatIsKnownByIdentity)
{
    HostList hosts;
    ParseInput({QStringLiteral("a = 198.18.1.10"), QStringLiteral("; servers"),
                QStringLiteral("b = 198.18.1.11"), QStringLiteral("c = 198.18.1.12")},
               hosts);
    HostStates states(hosts);
    QSignalSpy events(&states, &HostStates::changed);
    visit(hosts, 1, "gg");
    visit(hosts, 2, "gg"); // the comment: no visit counts
    visit(hosts, 3, "bb");
    visit(hosts, 4, "gg");
    EXPECT_EQ(states.upCount(), 2);
    EXPECT_EQ(states.downCount(), 1);
    EXPECT_EQ(states.track(2).state, HostState::Unknown);

    // b stays (a new place in the list), a goes, d is new: b keeps down, d knows nothing yet.
    ParseInput({QStringLiteral("b = 198.18.1.11"), QStringLiteral("d = 198.18.1.13"),
                QStringLiteral("c = 198.18.1.12")},
               hosts);
    EXPECT_EQ(states.track(1).state, HostState::Down);
    EXPECT_EQ(states.track(2).state, HostState::Unknown);
    EXPECT_EQ(states.track(3).state, HostState::Up);
    EXPECT_EQ(states.upCount(), 1);
    EXPECT_EQ(states.downCount(), 1);
    // The kept state is no first state: b coming back is a change; d's first state is not.
    visit(hosts, 1, "gg");
    visit(hosts, 2, "bb");
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.at(0).at(0).value<HostEvent>().name, QStringLiteral("b"));
    EXPECT_EQ(states.upCount(), 2);
    EXPECT_EQ(states.downCount(), 1);
}

TEST(HostStates, DampingStaysWithinItsBounds)
{
    HostList hosts;
    HostStates states(hosts);
    states.setDamping(0);
    EXPECT_EQ(states.damping(), 1);
    states.setDamping(1000);
    EXPECT_EQ(states.damping(), HostStates::MaxDamping);
}

} // namespace
