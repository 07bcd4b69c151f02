// The session's history and events, as the window and vexmar-cli keep them: the events hear the
// run controller's passes, are kept in the history's file, and know the hosts by the keys the
// history knows them by. Apart from the session's other tests: the history's writer tells its
// store through queued calls, whose ordering by Qt's own mutex ThreadSanitizer cannot see.
#include "events/HostWatch.h"
#include "history/History.h"
#include "lookup/SystemResolverBackend.h"
#include "ping/RunController.h"
#include "session/Session.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>

namespace {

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

// Two equal lines are two hosts in the history and in the events alike.
TEST(SessionKept, TheHistoryAndTheEventsOfItsRunUnderOneRuleOfIdentity)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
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
