// The engine without widgets: a program with a QCoreApplication loads a list file, runs one
// pass over loopback hosts with the real echo facility and reads the typed results.
#include "session/Session.h"
#include "events/HostWatch.h"
#include "iplist/ListFile.h"
#include "lookup/DnsWalk.h"
#include "lookup/ScriptedResolverBackend.h"
#include "ping/IcmpAccess.h"
#include "ping/RunController.h"
#include "support/ScriptedEcho.h"
#include "support/TestSupport.h"
#include "trace/TraceEngine.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SessionTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    QString writeList(const QByteArray &bytes)
    {
        const QString path = folder.filePath(QStringLiteral("hosts.IP"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir folder;
};

// Tests that send: the real echo facility over loopback.
class SessionPassTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (probeIcmpAccess() == IcmpAccess::None) {
            if (TestSupport::netlabRequired())
                FAIL() << "this machine cannot send ICMP";
            GTEST_SKIP() << "this machine cannot send ICMP (no raw or datagram ICMP sockets)";
        }
    }
};

TEST_F(SessionTest, RunsWithoutAnyWidgetOrGuiApplication)
{
    EXPECT_FALSE(QCoreApplication::instance()->inherits("QGuiApplication"));
}

TEST_F(SessionPassTest, APassOverALoopbackListFileGivesTypedResults)
{
    Session session;
    const QString path = writeList("; loopback hosts\r\nlo1 = 127.0.0.1\r\n127.0.0.2\r\n"
                                   "lo3 = 127.0.0.3 ; third\r\nlocalhost\r\n");
    QString error;
    ASSERT_TRUE(session.loadListFile(path, &error)) << error.toStdString();
    ASSERT_EQ(session.hosts().hostCount(), 4);

    RunController &ping = session.ping();
    ping.RxSpinEdit_ThreadsChange(2);
    ping.RxSpinEdit_PerChange(2);
    ping.RxSpinEdit_TimeOutChange(500);
    ping.startOnce();
    // The one-second timer closes the pass once the last worker has ended.
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return ping.isIdle(); }, 10000));
    EXPECT_EQ(ping.visitCount(), 4);

    const HostList &hosts = session.hosts();
    const quint32 loopback[] = {0, 0x7F000001, 0x7F000002, 0x7F000003, 0x7F000001};
    for (int index = 2; index <= hosts.IPCount(); ++index) {
        const HostVisit &visit = hosts.entry(index).Visit;
        SCOPED_TRACE(hosts.entry(index).IPName.toStdString());
        EXPECT_EQ(visit.verdict, HostVisit::Verdict::Good);
        EXPECT_EQ(visit.status, HostVisit::Status::Ok);
        EXPECT_EQ(visit.requests, 2);
        EXPECT_EQ(visit.good, 2);
        EXPECT_EQ(visit.bad, 0);
        EXPECT_EQ(visit.replyFrom.toIPv4(), loopback[index - 1]);
        EXPECT_GE(visit.minMs, 0);
        EXPECT_LE(visit.minMs, visit.maxMs);
        EXPECT_GT(visit.whenMs, 0);
        EXPECT_EQ(hosts.entry(index).Busy, 0);
    }
    EXPECT_FALSE(hosts.entry(1).Visit.visited()) << "a comment is never visited";
    EXPECT_TRUE(TestSupport::waitForWorkers());
}

// The first list a new user sees: every host answers, those given by name too.
TEST_F(SessionPassTest, TheExampleListPingedOnceShowsEveryHostGood)
{
    Session session;
    QString error;
    ASSERT_TRUE(session.loadListFile(QStringLiteral(VEXMAR_EXAMPLE_LIST), &error))
        << error.toStdString();
    RunController &ping = session.ping();
    ping.RxSpinEdit_PerChange(2);
    ping.RxSpinEdit_TimeOutChange(500);
    ping.startOnce();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return ping.isIdle(); }, 10000));
    const HostList &hosts = session.hosts();
    int byName = 0;
    for (int index = 1; index <= hosts.IPCount(); ++index) {
        const TIPadr &entry = hosts.entry(index);
        if (entry.Comment)
            continue;
        SCOPED_TRACE(entry.IPName.toStdString() + " = " + entry.IPNumber.toStdString());
        EXPECT_EQ(entry.Visit.verdict, HostVisit::Verdict::Good);
        EXPECT_EQ(VisitText::status(entry.Visit), QStringLiteral(" OK "));
        byName += entry.IPNumber == QLatin1String("localhost") ? 1 : 0;
    }
    EXPECT_EQ(byName, 2) << "the two lines that give a name alone";
    EXPECT_TRUE(TestSupport::waitForWorkers());
}

TEST_F(SessionTest, AWatchedRoutesChangesAreEventsUnderTheHostsDamping)
{
    ScriptedNetwork echo;
    Session session(echo.opener(), std::make_shared<ScriptedResolverBackend>());
    HostWatch &events = session.events();
    EventSettings settings;
    settings.damping = 3;
    events.setSettings(settings);
    QSignalSpy made(&events, &HostWatch::event);
    QSignalSpy told(&events, &HostWatch::batchReady);
    const QString far = QStringLiteral("198.18.3.10");
    QList<EchoStep> steps;
    for (const char *second : {"198.18.2.2", "198.18.9.2", "198.18.9.2", "198.18.9.2"})
        steps << reply(1, QStringLiteral("198.18.1.1")) << reply(1, QLatin1String(second))
              << reply(1, far);
    echo.script(far, steps);
    TraceEngine &trace = session.trace();
    trace.setRepeat(true);
    trace.setRouteInterval(100);
    trace.setRouteRounds(4);
    trace.setDestination(far);
    trace.Button_TraceClick();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return trace.isTraceIdle(); }));
    ASSERT_EQ(made.size(), 1) << "after the third round in a row";
    const HostEvent event = made.at(0).at(0).value<HostEvent>();
    EXPECT_TRUE(event.isRoute());
    EXPECT_EQ(event.hop, 2);
    EXPECT_EQ(event.fromAddress, QStringLiteral("198.18.2.2"));
    EXPECT_EQ(event.toAddress, QStringLiteral("198.18.9.2"));
    EXPECT_EQ(event.name, far) << "the destination as typed";
    EXPECT_EQ(event.number, far);
    EXPECT_EQ(told.size(), 1);
    EXPECT_TRUE(TestSupport::waitForWorkers());
}

TEST_F(SessionTest, AFileThatIsNoListLeavesTheHostsAsTheyWere)
{
    Session session;
    session.setListText({QStringLiteral("a = 127.0.0.1"), QStringLiteral("b = 127.0.0.2")});
    const quint64 first = session.hosts().entry(1).Id;
    QString error;
    EXPECT_FALSE(session.loadListFile(writeList(QByteArray("a\0b", 3)), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(session.loadListFile(folder.filePath(QStringLiteral("missing.IP")), &error));
    QByteArray tooMany;
    for (qsizetype i = 0; i <= ListFile::MaxLines; ++i)
        tooMany += "h\n";
    EXPECT_FALSE(session.loadListFile(writeList(tooMany), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no list"))) << error.toStdString();
    EXPECT_EQ(session.hosts().hostCount(), 2);
    EXPECT_EQ(session.hosts().entry(1).Id, first);
}

} // namespace
