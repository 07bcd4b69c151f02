// The TCP check over loopback: a port that takes the connection, one that refuses it, names,
// and faulty forms that send nothing.
#include "check/TcpProbe.h"
#include "LoopbackServer.h"
#include "ping/PingVisit.h"

#include <gtest/gtest.h>

namespace {

ProbeResult once(TcpProbe &probe, const QString &target, int timeoutMs = 1000)
{
    probe.prepare({target, 32, timeoutMs, false});
    return probe.request();
}

TEST(TcpProbe, AListeningPortIsAnsweredWithItsHandshakeTime)
{
    SilentListener listener;
    TcpProbe probe;
    const ProbeResult result = once(probe, QStringLiteral("tcp:127.0.0.1:%1").arg(listener.port()));
    EXPECT_TRUE(result.answered()) << result.outcome;
    EXPECT_EQ(result.from, IpAddress::fromText(u"127.0.0.1"));
    EXPECT_EQ(probe.targetAddress(), result.from);
    EXPECT_EQ(probe.kind(), CheckKind::Tcp);
    EXPECT_GE(result.roundTripUs, 0);
    EXPECT_LT(result.roundTripMs, 1000);
    EXPECT_EQ(result.phases.connectUs, result.roundTripUs);
    EXPECT_EQ(result.phases.lookupUs, -1); // an address is not looked up
}

TEST(TcpProbe, ANameIsLookedUpAtEachRequest)
{
    SilentListener listener;
    TcpProbe probe;
    const ProbeResult result = once(probe, QStringLiteral("tcp:localhost:%1").arg(listener.port()));
    EXPECT_TRUE(result.answered()) << result.outcome;
    EXPECT_GE(result.phases.lookupUs, 0);
    EXPECT_EQ(result.from, probe.targetAddress());
}

TEST(TcpProbe, AClosedPortIsRefusedByTheHost)
{
    TcpProbe probe;
    const ProbeResult result = once(probe, QStringLiteral("tcp:127.0.0.1:%1").arg(closedPort()));
    EXPECT_EQ(result.outcome, CheckOutcome::Refused);
    EXPECT_EQ(result.from, IpAddress::fromText(u"127.0.0.1"));
}

TEST(TcpProbe, ANameThatCannotBeResolvedIsABadDestination)
{
    TcpProbe probe;
    EXPECT_EQ(once(probe, QStringLiteral("tcp:nosuch.invalid:80")).outcome,
              CheckOutcome::BadDestination);
    EXPECT_TRUE(probe.targetAddress().isNull());
}

TEST(TcpProbe, AFaultyFormSendsNothingAndSaysWhy)
{
    TcpProbe probe;
    EXPECT_EQ(once(probe, QStringLiteral("tcp:")).outcome, CheckOutcome::NoHost);
    EXPECT_EQ(once(probe, QStringLiteral("tcp:127.0.0.1")).outcome, CheckOutcome::NoPort);
    EXPECT_EQ(once(probe, QStringLiteral("tcp:127.0.0.1:70000")).outcome,
              CheckOutcome::PortOutOfRange);
    EXPECT_EQ(once(probe, QStringLiteral("tcp:127.1:22")).outcome, CheckOutcome::BadHost);
    EXPECT_TRUE(probe.targetAddress().isNull());
}

// The worker's rules hold as for pings: Per requests to a host that answers, PerBad + 1 to one
// that refuses, and the verdict by the status limit.
TEST(TcpProbe, AVisitCountsItsRequestsAsAPingVisitDoes)
{
    SilentListener listener;
    TcpProbe probe;
    PingParams params;
    probe.prepare({QStringLiteral("tcp:127.0.0.1:%1").arg(listener.port()), 32, 1000, false});
    HostVisit visit = PingVisit(probe, {}, params, [] { return false; });
    EXPECT_EQ(visit.check, CheckKind::Tcp);
    EXPECT_EQ(visit.requests, 4);
    EXPECT_EQ(visit.good, 4);
    EXPECT_EQ(VisitText::status(visit), QStringLiteral(" OK "));
    EXPECT_EQ(visitVerdict(visit.percent(), params.StatusLimit), HostVisit::Verdict::Good);
    EXPECT_GE(visit.phases.connectUs, 0);

    probe.prepare({QStringLiteral("tcp:127.0.0.1:%1").arg(closedPort()), 32, 1000, false});
    visit = PingVisit(probe, {}, params, [] { return false; });
    EXPECT_EQ(visit.requests, 2);
    EXPECT_EQ(VisitText::status(visit), QStringLiteral("Connection refused"));
    EXPECT_EQ(VisitText::time(visit), QStringLiteral("----"));
    EXPECT_EQ(visit.failureFrom, IpAddress::fromText(u"127.0.0.1"));
    EXPECT_EQ(visitVerdict(visit.percent(), params.StatusLimit), HostVisit::Verdict::Bad);
}

} // namespace
