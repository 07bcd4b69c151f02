// The visit rules: scripted outcomes against Status, Time, Percent, verdict and requests sent.
#include "ping/PingVisit.h"
#include "ping/IcmpEchoProbe.h"
#include "support/RowName.h"
#include "support/ScriptedEcho.h"

#include <gtest/gtest.h>

namespace {

const QString Target = QStringLiteral("10.0.0.1");
const QString Other = QStringLiteral("10.9.9.9");

struct VisitCase
{
    const char *name = "";
    QList<EchoStep> script;
    int per = 4;
    int perBad = 1;
    int statusLimit = 70;
    QString ipNumber = Target;
    HostVisit before;
    int stopAfter = 0; // the stop request is set once this many requests were sent
    QString status;
    QString time;
    int percent = 0;
    HostVisit::Verdict verdict = HostVisit::Verdict::NotVisited;
    int requests = 0;
};

void PrintTo(const VisitCase &c, std::ostream *os)
{
    *os << c.name;
}

VisitCase visit(const char *name, QList<EchoStep> script, QString status, QString time, int percent,
                HostVisit::Verdict verdict, int requests)
{
    VisitCase c;
    c.name = name;
    c.script = std::move(script);
    c.status = std::move(status);
    c.time = std::move(time);
    c.percent = percent;
    c.verdict = verdict;
    c.requests = requests;
    return c;
}

VisitCase with(VisitCase c, const std::function<void(VisitCase &)> &change)
{
    change(c);
    return c;
}

const QString TimedOut = QStringLiteral("Request timed out");
const QString Ok = QStringLiteral(" OK ");
const QString NoTime = QStringLiteral("----");
constexpr HostVisit::Verdict Bad = HostVisit::Verdict::Bad;
constexpr HostVisit::Verdict Good = HostVisit::Verdict::Good;

class Visit : public ::testing::TestWithParam<VisitCase>
{};

TEST_P(Visit, SumsUpTheRequests)
{
    const VisitCase &c = GetParam();
    ScriptedNetwork network;
    network.resolve(QStringLiteral("hostname"), Target);
    network.resolve(QStringLiteral("hostname6"), QStringLiteral("2001:db8::5"));
    network.script(c.ipNumber, c.script);
    IcmpEchoProbe probe(network.opener()());
    probe.prepare({c.ipNumber});

    PingParams params;
    params.Per = c.per;
    params.PerBad = c.perBad;
    params.StatusLimit = c.statusLimit;
    const HostVisit visit = PingVisit(probe, c.before, params, [&] {
        return c.stopAfter > 0 && network.requests() >= c.stopAfter;
    });

    EXPECT_EQ(VisitText::status(visit), c.status);
    EXPECT_EQ(VisitText::time(visit), c.time);
    EXPECT_EQ(visit.percent(), c.percent);
    EXPECT_EQ(visitVerdict(visit.percent(), c.statusLimit), c.verdict);
    EXPECT_EQ(visit.requests, c.requests);
    EXPECT_EQ(network.requests(), c.requests);
    EXPECT_EQ(visit.check, CheckKind::IcmpEcho);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Visit,
    ::testing::Values(
        visit("host down: two requests", {lost(), lost(), lost(), lost()}, TimedOut, NoTime, 0, Bad,
              2),
        visit("all answered: the integer average", {reply(10), reply(20), reply(30), reply(41)}, Ok,
              QStringLiteral("25"), 100, Good, 4),
        visit("lost, then three answered", {lost(), reply(10), reply(12), reply(14)},
              QStringLiteral("75 %"), QStringLiteral("12"), 75, Good, 4),
        with(visit("75 % at a limit of 75 is good", {lost(), reply(10), reply(10), reply(10)},
                   QStringLiteral("75 %"), QStringLiteral("10"), 75, Good, 4),
             [](VisitCase &c) { c.statusLimit = 75; }),
        visit("lost, answered, lost: ends after the third", {lost(), reply(9), lost(), reply(9)},
              QStringLiteral("33 %"), QStringLiteral("9"), 33, Bad, 3),
        with(visit("a mismatched reply's time is summed, not divided",
                   {reply(10), reply(30, Other)}, QStringLiteral("50 %"), QStringLiteral("40"), 50,
                   Bad, 2),
             [](VisitCase &c) { c.per = 2; }),
        visit("a mismatched reply counts towards the bad limit",
              {reply(5, Other), lost(), reply(5)}, TimedOut, NoTime, 0, Bad, 2),
        with(visit("a name matches the address it resolved to",
                   {reply(5, Target), reply(5, Target), reply(5, Target), reply(5, Target)}, Ok,
                   QStringLiteral("5"), 100, Good, 4),
             [](VisitCase &c) { c.ipNumber = QStringLiteral("hostname"); }),
        with(visit("a name's replies from elsewhere keep the status empty",
                   {reply(5, Other), reply(5, Other), reply(5, Other), reply(5, Other)}, QString(),
                   NoTime, 0, Bad, 4),
             [](VisitCase &c) { c.ipNumber = QStringLiteral("hostname"); }),
        with(visit("a name that does not resolve", {}, QStringLiteral("Bad Destination"), NoTime, 0,
                   Bad, 2),
             [](VisitCase &c) { c.ipNumber = QStringLiteral("nosuchname"); }),
        with(visit("all mismatched keeps the status of the claim",
                   {reply(5, Other), reply(5, Other)}, Ok, NoTime, 0, Bad, 2),
             [](VisitCase &c) {
                 c.per = 2;
                 c.before.verdict = HostVisit::Verdict::Good;
                 c.before.status = HostVisit::Status::Ok;
             }),
        with(visit("PerBad at Per: every request is sent", {lost(), lost(), lost()}, TimedOut,
                   NoTime, 0, Bad, 3),
             [](VisitCase &c) {
                 c.per = 3;
                 c.perBad = 3;
             }),
        with(visit("Per 1 answered", {reply(7)}, Ok, QStringLiteral("7"), 100, Good, 1),
             [](VisitCase &c) { c.per = 1; }),
        with(visit("Per 1 failed with its own text", {lost(11003)},
                   QStringLiteral("Destination host unreachable"), NoTime, 0, Bad, 1),
             [](VisitCase &c) { c.per = 1; }),
        with(visit("Per 0 typed: one request", {reply(7)}, Ok, QStringLiteral("7"), 100, Good, 1),
             [](VisitCase &c) { c.per = 0; }),
        with(visit("stop after the first reply", {reply(12), reply(99)}, Ok, QStringLiteral("12"),
                   100, Good, 1),
             [](VisitCase &c) { c.stopAfter = 1; })),
    TestSupport::NamedRow());

TEST(VisitRoundTrips, KeepsEachOfTheHostsOwnRepliesInOrderAndNoOtherAddresss)
{
    ScriptedNetwork network;
    EchoStep fast = reply(0);
    fast.roundTripUs = 180;
    network.script(Target, {reply(7), reply(30, Other), lost(), fast, reply(12)});
    IcmpEchoProbe probe(network.opener()());
    probe.prepare({Target});
    PingParams params;
    params.Per = 5;
    params.PerBad = 5;
    const HostVisit visit = PingVisit(probe, {}, params, [] { return false; });
    EXPECT_EQ(visit.ownRoundTripsUs, (QList<int>{7000, 180, 12000}));
    EXPECT_EQ(visit.good, 3);
    EXPECT_EQ(visit.sumMs, 49) << "the sum takes every reply";
    EXPECT_EQ(visit.sumUs, 49180);
    EXPECT_EQ(visit.minMs, 0);
    EXPECT_EQ(visit.minUs, 180) << "a reply under a millisecond keeps its time";
    EXPECT_EQ(visit.maxUs, 30000);
    EXPECT_EQ(visit.averageUs(), 16393);
}

VisitCase to(const char *ipNumber, VisitCase c)
{
    c.ipNumber = QString::fromLatin1(ipNumber);
    return c;
}

// A reply counts as the host's own when its address is the target's, however the list writes it.
INSTANTIATE_TEST_SUITE_P(
    IPv6, Visit,
    ::testing::Values(
        to("2001:DB8:0::1", visit("the host's address written otherwise",
                                  {reply(3, QStringLiteral("2001:db8::1")),
                                   reply(5, QStringLiteral("2001:db8:0:0:0:0:0:1")), reply(7),
                                   reply(9, QStringLiteral("2001:0db8::0001"))},
                                  Ok, QStringLiteral("6"), 100, Good, 4)),
        to("2001:db8::1",
           visit("replies from another address",
                 {reply(5, QStringLiteral("2001:db8::2")), reply(5, QStringLiteral("2001:db8::2")),
                  reply(5, QStringLiteral("2001:db8::2")), reply(5, QStringLiteral("2001:db8::2"))},
                 QString(), NoTime, 0, Bad, 4)),
        to("hostname6", visit("a name matches the IPv6 address it resolved to",
                              {reply(4, QStringLiteral("2001:DB8::5")), lost(), reply(4), reply(4)},
                              QStringLiteral("75 %"), QStringLiteral("4"), 75, Good, 4)),
        to("10.0.0.1", visit("an IPv4-mapped source is not the IPv4 host",
                             {reply(5, QStringLiteral("::ffff:10.0.0.1")), reply(5),
                              reply(5, QStringLiteral("::ffff:10.0.0.1")), reply(5)},
                             QStringLiteral("50 %"), QStringLiteral("10"), 50, Bad, 4)),
        to("2001:db8::1", visit("host down", {lost(), lost()}, TimedOut, NoTime, 0, Bad, 2))),
    TestSupport::NamedRow());

// A visit asks only its probe: any kind of check that answers its requests with outcome codes
// and replies is summed up the same way, its prepared target deciding what counts as the
// host's own reply.
class ScriptedProbe final : public Probe
{
public:
    explicit ScriptedProbe(QList<ProbeResult> results) : m_results(std::move(results)) {}
    CheckKind kind() const override { return CheckKind::IcmpEcho; }
    void prepare(const ProbeSetup &setup) override { m_setup = setup; }
    ProbeResult request() override
    {
        return m_results.isEmpty() ? lostOne() : m_results.takeFirst();
    }
    IpAddress targetAddress() const override { return IpAddress::fromText(m_setup.target); }
    ProbeSetup m_setup;

private:
    static ProbeResult lostOne() { return {EchoOutcome::TimedOut, {}, 0, 0}; }
    QList<ProbeResult> m_results;
};

TEST(VisitProbe, SumsUpWhatTheProbeAnswersWhateverIsBehindIt)
{
    const IpAddress own = IpAddress::fromText(Target);
    const IpAddress other = IpAddress::fromText(Other);
    ScriptedProbe probe(
        {{0, own, 10, 10500}, {0, other, 30, 30000}, {11003, {}, 0, 0}, {0, own, 20, 20250}});
    probe.prepare({Target, 56, 500, false});
    PingParams params;
    params.Per = 4;
    params.PerBad = 3;
    const HostVisit visit = PingVisit(probe, {}, params, [] { return false; });
    EXPECT_EQ(visit.check, CheckKind::IcmpEcho);
    EXPECT_EQ(visit.requests, 4);
    EXPECT_EQ(visit.good, 2);
    EXPECT_EQ(visit.bad, 2);
    EXPECT_EQ(visit.failure, 11003);
    EXPECT_EQ(visit.sumMs, 60) << "every reply's time, the other address's too";
    EXPECT_EQ(visit.ownRoundTripsUs, (QList<int>{10500, 20250}));
    EXPECT_EQ(visit.replyFrom, own);
    EXPECT_EQ(visit.target, own);
    EXPECT_EQ(VisitText::status(visit), QStringLiteral("50 %"));
}

} // namespace
