// The trace with the real echo facility and the system's resolver, inside the network lab:
// hops through the lab's routers, named by the lab's DNS server.
#include "TraceEngineFixture.h"
#include "TraceLabRoute.h"
#include "lookup/SystemResolverBackend.h"
#include "ping/LinuxIcmpEcho.h"

namespace {

// Answers in the lab come within a few ms; a timeout is only waited for where a router is
// silent on purpose.
constexpr int SilenceTimeoutMs = 300;
constexpr int WaitMs = 10000; // only reached when a test fails

class TraceLab : public TraceEngineFixture
{
protected:
    void SetUp() override
    {
        VEXMAR_REQUIRE_LAB();
        params.Bytes = 32;
        params.TimeOut = SilenceTimeoutMs;
        makeEngine(std::make_shared<SystemResolverBackend>(), systemEchoOpener());
    }

    bool finished() { return TraceEngineFixture::finished(WaitMs); }
    // Waits until every row's name lookup has ended, found or not.
    bool named()
    {
        return TestSupport::pumpUntil(
            [this] {
                for (int row = 0; row < rows(); ++row)
                    if (rowModel->image(row) == TraceRowModel::ImageNotYet)
                        return false;
                return true;
            },
            WaitMs);
    }
};

TEST_F(TraceLab, FarTargetGivesOneNamedRowPerRouterAndOneForTheTarget)
{
    trace(NetLab::value("NAME_FAR"));
    ASSERT_TRUE(finished());
    ASSERT_TRUE(named());
    expectRouteToFar(*rowModel);
    for (const char *name : {"NAME_ROUTER1", "NAME_ROUTER2", "NAME_FAR"})
        EXPECT_TRUE(output.contains(NetLab::value(name))) << name;
    EXPECT_EQ(engine->shownTarget(), NetLab::value("FAR"));
    EXPECT_EQ(statusText(), QStringLiteral("No error"));
    EXPECT_FALSE(engine->cancelEnabled());
}

// Hop limits in place of TTLs, time-exceeded answers of the IPv6 routers, names through
// ip6.arpa; a name is traced at its IPv6 address when that is preferred.
TEST_F(TraceLab, FarIPv6TargetGivesTheSameNamedRows)
{
    for (const char *destination : {"FAR_6", "NAME_FAR"}) {
        SCOPED_TRACE(destination);
        output.clear();
        engine->setPreferIPv6(true);
        trace(NetLab::value(destination));
        ASSERT_TRUE(finished());
        ASSERT_TRUE(named());
        expectRouteToFar(*rowModel, "_6");
        EXPECT_EQ(engine->shownTarget(), NetLab::value("FAR_6"));
        EXPECT_EQ(statusText(), QStringLiteral("No error"));
    }
}

TEST_F(TraceLab, RouterThatDropsItsAnswersEndsTheTrace)
{
    trace(NetLab::value("MUTE_FAR"));
    ASSERT_TRUE(finished());
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, 2), NetLab::value("ROUTER1"));
    EXPECT_EQ(statusText(), QStringLiteral("Request timed out"));
}

TEST_F(TraceLab, NameThatDoesNotResolveEndsBeforeAnyRow)
{
    const QString missing = NetLab::value("NAME_MISSING");
    trace(missing);
    ASSERT_TRUE(finished());
    EXPECT_EQ(statusText(), missing + QStringLiteral("  not found, error #11001"));
    EXPECT_EQ(output, QStringList{QStringLiteral("NOT FOUND, ERROR #11001")});
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(engine->shownTarget(), QString());
}

TEST_F(TraceLab, EmptyDestinationIsRefusedWith10022)
{
    QStringList refusals;
    QObject::connect(engine.get(), &TraceEngine::startRefused,
                     [&refusals](const QString &message) { refusals.append(message); });
    trace(QString());
    EXPECT_EQ(refusals, QStringList{QStringLiteral("DNS lookup: invalid host name.")});
    EXPECT_EQ(statusText(), QStringLiteral("  not found, error #10022"));
    EXPECT_TRUE(engine->isTraceIdle());
    EXPECT_TRUE(engine->traceHistory().isEmpty());
}

TEST_F(TraceLab, CancelDuringTheFirstAttemptStillAddsItsAnswer)
{
    // A dotted destination starts the worker within the click; without a pump in between,
    // the worker cannot get past its first attempt before Cancel.
    trace(NetLab::value("FAR"));
    engine->Button_TraceCancelClick();
    EXPECT_EQ(statusText(), QStringLiteral("Trace Cancelled"));
    ASSERT_TRUE(finished());
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, 2), NetLab::value("ROUTER1"));
    EXPECT_EQ(statusText(), QStringLiteral("Trace Cancelled"));
}

TEST_F(TraceLab, CancelDuringASilentAttemptGivesTraceBackAfterIt)
{
    trace(NetLab::value("MUTE_FAR"));
    // Row 1 is there, so the worker waits for the mute router's answer.
    ASSERT_TRUE(TestSupport::pumpUntil([this] { return rows() == 1; }, WaitMs));
    engine->Button_TraceCancelClick();
    EXPECT_FALSE(engine->isTraceIdle());
    ASSERT_TRUE(finished());
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(statusText(), QStringLiteral("Trace Cancelled"));
}

TEST_F(TraceLab, HistoryHoldsEachDestinationOnceWithLetterCaseCounting)
{
    const QString missing = NetLab::value("NAME_MISSING");
    for (const QString &text : {missing, missing, missing.toUpper(), missing}) {
        trace(text);
        ASSERT_TRUE(finished());
    }
    EXPECT_EQ(engine->traceHistory(), (QStringList{missing, missing.toUpper()}));
}

} // namespace
