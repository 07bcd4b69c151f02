// The engine without widgets: a program with a QCoreApplication loads a list file, runs one
// pass over loopback hosts with the real echo facility and reads the typed results.
#include "session/Session.h"
#include "events/HostWatch.h"
#include "history/History.h"
#include "iplist/ListFile.h"
#include "lookup/DnsWalk.h"
#include "lookup/SystemResolverBackend.h"
#include "ping/IcmpAccess.h"
#include "ping/RunController.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <atomic>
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

// An echo whose every host answers, or none, as the test switches it.
class SwitchedEcho final : public IcmpEcho
{
public:
    explicit SwitchedEcho(std::shared_ptr<std::atomic<bool>> answering)
        : m_answering(std::move(answering))
    {}
    void SetTarget(const QString &target) override { m_target = IpAddress::fromText(target); }
    void SendEcho() override
    {
        m_outcome = m_answering->load() ? EchoOutcome::NoError : EchoOutcome::TimedOut;
    }
    int Outcome() const override { return m_outcome; }
    EchoReply LastReply() const override { return {m_target, 1, 1000}; }
    IpAddress TargetAddress() const override { return m_target; }

private:
    std::shared_ptr<std::atomic<bool>> m_answering;
    IpAddress m_target;
    int m_outcome = EchoOutcome::NoError;
};

// The session owns the history and the events as the window and vexmar-cli use them: the
// events hear the controller's passes, are kept in the history's file, and know the hosts by
// the keys the history knows them by, two equal lines being two hosts.
TEST_F(SessionTest, KeepsTheHistoryAndTheEventsOfItsRunUnderOneRuleOfIdentity)
{
    const auto answering = std::make_shared<std::atomic<bool>>(true);
    const QString path = folder.filePath(QStringLiteral("history.db"));
    {
        Session session([answering] { return std::make_unique<SwitchedEcho>(answering); },
                        std::make_shared<SystemResolverBackend>());
        EXPECT_FALSE(session.hasHistory());
        EXPECT_FALSE(session.hasEvents());
        session.keepHistory(path);
        HostWatch &events = session.events();
        QSignalSpy changes(&events, &HostWatch::event);
        session.setListText({QStringLiteral("a = 198.18.1.10"), QStringLiteral("b = 198.18.1.11"),
                             QStringLiteral("a = 198.18.1.10")});
        RunController &run = session.ping();
        run.refreshTimer().stop();
        run.RxSpinEdit_PerChange(1);
        run.RxSpinEdit_ThreadsChange(2);
        const auto pass = [&run] {
            run.start(RunMode::Once);
            const bool ended = TestSupport::pumpUntil([&run] { return run.liveWorkers() == 0; });
            run.Timer_RefreshTimer();
            return ended && run.isIdle();
        };
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(pass());
        EXPECT_EQ(changes.size(), 0) << "the first states are no changes";
        answering->store(false);
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(pass());
        ASSERT_EQ(changes.size(), 3);
        QList<HostKey> told;
        for (const QList<QVariant> &change : std::as_const(changes))
            told << change.at(0).value<HostEvent>().host;
        const HostList &hosts = session.hosts();
        const HostKey second{QStringLiteral("a"), QStringLiteral("198.18.1.10"), 1};
        EXPECT_TRUE(told.contains(second)) << "the second line is a host of its own";
        EXPECT_EQ(session.history().recorder().keyOf(hosts.entry(3).Id), second);
        EXPECT_EQ(hosts.keyOf(hosts.entry(3).Id), second);
        EXPECT_EQ(hosts.keyOf(hosts.entry(1).Id).occurrence, 0);
        EXPECT_TRUE(TestSupport::waitForWorkers());
    }
    // The session wrote both into the file before it closed it.
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("kept"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral(
            "SELECT h.occurrence, sum(v.visits) FROM visits v JOIN hosts h ON v.host = h.id "
            "WHERE h.name = 'a' GROUP BY h.occurrence ORDER BY h.occurrence")));
        QStringList visits;
        while (query.next())
            visits << query.value(0).toString() + u':' + query.value(1).toString();
        EXPECT_EQ(visits, (QStringList{QStringLiteral("0:4"), QStringLiteral("1:4")}));
        ASSERT_TRUE(query.exec(QStringLiteral(
            "SELECT name, host_id, new_state FROM host_events ORDER BY name, host_id")));
        QStringList events;
        while (query.next())
            events << query.value(0).toString() + u' ' + query.value(1).toString() + u' ' +
                          query.value(2).toString();
        EXPECT_EQ(events, (QStringList{QStringLiteral("a 0 down"), QStringLiteral("a 1 down"),
                                       QStringLiteral("b 0 down")}));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("kept"));
}

} // namespace
