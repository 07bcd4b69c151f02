// A machine that does not let the program send ICMP: a pass and a trace say why and how to
// mend it, naming the program file, and pinging stops instead of failing again and again. The
// test runs in the lab's client where datagram ICMP sockets are closed to every group, and
// runs itself once more without the raw-socket capability.
#include "netlab/NetLab.h"
#include "ping/IcmpAccess.h"
#include "ping/RunController.h"
#include "session/Session.h"
#include "support/TestSupport.h"
#include "trace/TraceEngine.h"
#include "trace/ui/TraceTexts.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

const char *const WithoutRaw = "VEXMAR_TEST_WITHOUT_RAW";

bool withoutRaw()
{
    return !qEnvironmentVariableIsEmpty(WithoutRaw);
}

const QString Fix = QStringLiteral("setcap cap_net_raw+ep ");

TEST(NoIcmp, RunsWithoutTheRawSocketCapability)
{
    VEXMAR_REQUIRE_LAB();
    if (withoutRaw())
        GTEST_SKIP() << "this is the run without the capability";
    if (!NetLab::rawClient())
        GTEST_SKIP() << "this client lets everyone open datagram ICMP sockets";
    const QString capsh = QStandardPaths::findExecutable(QStringLiteral("capsh"));
    ASSERT_FALSE(capsh.isEmpty()) << "capsh (libcap2-bin) is needed";
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(WithoutRaw), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(capsh,
                  {QStringLiteral("--drop=cap_net_raw"), QStringLiteral("--"), QStringLiteral("-c"),
                   QStringLiteral("exec \"$0\" \"$@\""), QCoreApplication::applicationFilePath(),
                   QStringLiteral("--gtest_filter=NoIcmpHere.*")});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

class NoIcmpHere : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!withoutRaw())
            GTEST_SKIP() << "runs only without the raw-socket capability";
        ASSERT_EQ(probeIcmpAccess(), IcmpAccess::None);
        session.setListText({QStringLiteral("a = 127.0.0.1"), QStringLiteral("b = 127.0.0.2"),
                             QStringLiteral("c = 127.0.0.3")});
        ping.refreshTimer().stop();
    }

    void TearDown() override { EXPECT_TRUE(TestSupport::waitForWorkers()); }

    // Ticks the timer, as its second would, until no worker is left and the pass is closed.
    void closeThePass()
    {
        ASSERT_TRUE(TestSupport::pumpUntil([&] { return ping.liveWorkers() == 0; }));
        ping.Timer_RefreshTimer();
    }

    void expectTheReasonAndTheFix(const QString &text)
    {
        EXPECT_TRUE(text.startsWith(QStringLiteral("Unable to get ping handle")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(Fix + QCoreApplication::applicationFilePath()))
            << text.toStdString();
    }

    Session session;
    RunController &ping = session.ping();
};

TEST_F(NoIcmpHere, PingingStopsAndTheReasonStaysWithTheFix)
{
    ping.setPingChecked(true);
    closeThePass();
    EXPECT_FALSE(ping.isPingChecked());
    EXPECT_TRUE(ping.isIdle());
    expectTheReasonAndTheFix(ping.runMessage());
    for (int tick = 0; tick < 20; ++tick)
        ping.Timer_RefreshTimer();
    expectTheReasonAndTheFix(ping.runMessage());
    EXPECT_EQ(ping.visitCount(), 0);

    // The next command takes the panel back (its workers may fail and say so again before
    // the click returns).
    QStringList messages;
    QObject::connect(&ping, &RunController::runMessageChanged,
                     [&](const QString &text) { messages.append(text); });
    ping.startOnce();
    EXPECT_TRUE(messages.startsWith(QStringLiteral("Pinging 1x ... ")))
        << messages.join(u'|').toStdString();
    closeThePass();
    EXPECT_TRUE(ping.isIdle());
    expectTheReasonAndTheFix(ping.runMessage());
}

TEST_F(NoIcmpHere, ATraceSaysWhyInsteadOfStartingForEver)
{
    TraceEngine &trace = session.trace();
    trace.setDestination(QStringLiteral("127.0.0.1"));
    trace.Button_TraceClick();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return trace.isTraceIdle(); }));
    expectTheReasonAndTheFix(TraceTexts::status(trace.status()));
    EXPECT_EQ(trace.status().kind, TraceStatus::Kind::NoEcho);
    EXPECT_FALSE(trace.lastEnd().echoError.isEmpty());
    EXPECT_TRUE(trace.hops().isEmpty());
}

TEST(NoIcmpText, TheOutputTabsLineNamesTheProgramFile)
{
    const QString line = icmpAccessText(IcmpAccess::None, QStringLiteral("/opt/tools/vexmar"));
    EXPECT_TRUE(line.contains(Fix + QStringLiteral("/opt/tools/vexmar,"))) << line.toStdString();
    EXPECT_FALSE(line.contains(u'<'));
    EXPECT_TRUE(icmpAccessText(IcmpAccess::None).contains(QCoreApplication::applicationFilePath()));
}

} // namespace
