// The ping worker: the claim order, the publishing and release of every claimed entry, a
// stop in the middle of a visit, and a facility that cannot be opened.
#include "iplist/HostTableModel.h"
#include "iplist/ListText.h"
#include "ping/IcmpEchoProbe.h"
#include "ping/PingPool.h"
#include "ping/TVlaknoPing.h"
#include "support/ScriptedEcho.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class PingWorker : public ::testing::Test
{
protected:
    void load(const QStringList &lines) { ParseInput(lines, hosts); }

    std::unique_ptr<TVlaknoPing> idleWorker()
    {
        return std::make_unique<TVlaknoPing>(pool, echoProbes(network.opener()));
    }

    // Starts count workers as a pass start does.
    void start(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto *worker = new TVlaknoPing(pool, echoProbes(network.opener()));
            handles.push_back(worker->handle());
            worker->start();
            pool.setLiveWorkers(pool.liveWorkers() + 1);
        }
    }

    void TearDown() override
    {
        // The gate opens first, since a worker waiting in a request cannot look at its stop flag.
        // The wait comes last and must finish before the list, pool and network are destroyed.
        network.openGate();
        for (const auto &handle : handles)
            handle->stop.store(true);
        EXPECT_TRUE(TestSupport::waitForWorkers());
    }

    const TIPadr &entry(int index) const { return hosts.entry(index); }
    QString status(int index) const
    {
        return model.rowText(index - 1, HostTableModel::StatusColumn);
    }
    QString time(int index) const { return model.rowText(index - 1, HostTableModel::TimeColumn); }

    HostList hosts;
    // The model and the pool are built on hosts, so hosts has to be declared before them; it is
    // then also destroyed after them.
    HostTableModel model{hosts};
    PingPool pool{hosts};
    ScriptedNetwork network;
    std::vector<std::shared_ptr<WorkerThread::Handle>> handles;
};

// The comment lines take up entries 1 and 4, which leaves the hosts at entries 2, 3 and 5.
const QStringList Lab{QStringLiteral("; first comment"), QStringLiteral("a = 10.0.0.1"),
                      QStringLiteral("b = 10.0.0.2"), QStringLiteral(";second"),
                      QStringLiteral("c = 10.0.0.3")};

TEST_F(PingWorker, ClaimsInListOrderSkippingCommentsAndHeldEntries)
{
    load(Lab);
    pool.StopAtListEnd = true;
    auto first = idleWorker();
    auto second = idleWorker();
    auto third = idleWorker();
    auto fourth = idleWorker();

    first->ClaimNextIP();
    EXPECT_EQ(first->claimedIndex(), 2);
    // Busy marks the entry as held, which is what makes the next claim pass over it.
    EXPECT_EQ(entry(2).Busy, 1);
    EXPECT_EQ(first->entry().IPNumber, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(model.rowStateImage(1), HostTableModel::HeldStateImage);
    second->ClaimNextIP();
    third->ClaimNextIP();
    EXPECT_EQ(second->claimedIndex(), 3);
    EXPECT_EQ(third->claimedIndex(), 5);

    fourth->ClaimNextIP();
    // Index 0 means that nothing was claimed, as entries start at 1.
    EXPECT_EQ(fourth->claimedIndex(), 0) << "the end of the list";
    EXPECT_TRUE(fourth->stopRequested());
    // The failed claim leaves the cursor on the last entry that was handed out.
    EXPECT_EQ(pool.ClaimCursor, 5);

    // Nonstop: the cursor wraps to entry 1 and goes on to the first free host.
    second->PublishResult();
    pool.StopAtListEnd = false;
    auto fifth = idleWorker();
    fifth->ClaimNextIP();
    // From 5 the search wraps round: entry 1 is a comment, entry 2 is still held by the first
    // worker, and entry 3 was just released.
    EXPECT_EQ(fifth->claimedIndex(), 3);
    EXPECT_FALSE(fifth->stopRequested());

    // Every host held: a claim ends the worker instead of searching for ever.
    auto sixth = idleWorker();
    // Entries 2, 3 and 5 are now held by the first, fifth and third worker, so a full turn finds
    // nothing even without StopAtListEnd.
    sixth->ClaimNextIP();
    EXPECT_EQ(sixth->claimedIndex(), 0);
    EXPECT_TRUE(sixth->stopRequested());
}

TEST_F(PingWorker, PublishingReleasesTheEntryWithTheParametersOfTheClaim)
{
    load(Lab);
    pool.params().StatusLimit = 0; // any visit is good
    auto worker = idleWorker();
    worker->ClaimNextIP();
    pool.params().StatusLimit = 100;               // too late for this visit
    hosts.setIPName(2, QStringLiteral("renamed")); // as a lookup would
    QSignalSpy visits(&pool, &PingPool::visitCountChanged);

    worker->PublishResult();
    EXPECT_EQ(entry(2).Busy, 0);
    // Publishing must not write the worker's older copy of the entry back over a name that changed
    // during the visit.
    EXPECT_EQ(entry(2).IPName, QStringLiteral("renamed"));
    // No request was sent, so the row is good only because the limit of 0 was taken over at the
    // claim; the later limit of 100 would ask for every request to be answered.
    EXPECT_EQ(model.rowImage(1), HostTableModel::GoodImage);
    EXPECT_EQ(model.rowStateImage(1), HostTableModel::NoImage);
    ASSERT_EQ(visits.count(), 1);
    EXPECT_EQ(pool.visitCount(), 1);

    // This worker never went through start(), so the test counts it in by hand before ThreadEnded
    // takes it off again.
    pool.setLiveWorkers(1);
    worker->ThreadEnded();
    EXPECT_EQ(pool.liveWorkers(), 0);
}

class WorkerBothWays : public PingWorker, public ::testing::WithParamInterface<PingPool::Publishing>
{
protected:
    void SetUp() override { pool.setPublishing(GetParam()); }
};

TEST_P(WorkerBothWays, APassPublishesAndReleasesEveryHostOnce)
{
    load(Lab + QStringList{QStringLiteral("d = 10.0.0.4"), QStringLiteral("e = 10.0.0.5"),
                           QStringLiteral("f")});
    network.script(QStringLiteral("10.0.0.2"), {lost(), lost()});
    // A host given by name: its replies come from the address the name resolved to.
    network.resolve(QStringLiteral("f"), QStringLiteral("10.0.0.6"));
    network.script(QStringLiteral("f"), {reply(3, QStringLiteral("10.0.0.6")), reply(5)});
    pool.StopAtListEnd = true;
    pool.beginPass();
    start(3);
    ASSERT_TRUE(TestSupport::waitForWorkers());

    EXPECT_EQ(pool.liveWorkers(), 0);
    EXPECT_EQ(pool.visitCount(), 6);
    for (int i = 1; i <= hosts.IPCount(); ++i) {
        const bool comment = entry(i).Comment;
        EXPECT_EQ(entry(i).Busy, comment ? 1 : 0) << i;
        EXPECT_EQ(model.rowStateImage(i - 1), HostTableModel::NoImage) << i;
        EXPECT_EQ(entry(i).Visit.visited(), !comment) << i;
    }
    EXPECT_EQ(network.requests(QStringLiteral("10.0.0.1")), 4);
    EXPECT_EQ(network.requests(QStringLiteral("10.0.0.2")), 2);
    EXPECT_EQ(status(3), QStringLiteral("Request timed out"));
    EXPECT_EQ(time(3), QStringLiteral("----"));
    EXPECT_EQ(model.rowImage(2), HostTableModel::BadImage);
    EXPECT_EQ(status(2), QStringLiteral(" OK "));
    EXPECT_EQ(model.rowImage(1), HostTableModel::GoodImage);
    EXPECT_EQ(status(8), QStringLiteral(" OK ")) << "f, pinged by name";
    EXPECT_EQ(time(8), QStringLiteral("2"));
    EXPECT_EQ(model.rowImage(7), HostTableModel::GoodImage);
    EXPECT_EQ(entry(8).Visit.replyFrom.toIPv4(), parseDotted(QStringLiteral("10.0.0.6")));
    EXPECT_EQ(network.requests(), 4 + 2 + 4 + 4 + 4 + 4);
}

TEST_P(WorkerBothWays, AWorkerOutlivingItsPoolEndsWithoutTouchingIt)
{
    load(Lab);
    network.closeGate();
    {
        PingPool shortLived(hosts);
        shortLived.setPublishing(GetParam());
        shortLived.beginPass();
        auto *worker = new TVlaknoPing(shortLived, echoProbes(network.opener()));
        handles.push_back(worker->handle());
        worker->start();
        ASSERT_TRUE(TestSupport::pumpUntil([&] { return network.waiting() == 1; }));
    }
    network.openGate();
    ASSERT_TRUE(TestSupport::waitForWorkers());
    EXPECT_EQ(network.requests(), 4) << "no claim after the pool is gone";
    EXPECT_FALSE(entry(2).Visit.visited());
    // A waited claim holds the host in the list; a queued one is the board's alone.
    EXPECT_EQ(entry(2).Busy, GetParam() == PingPool::Publishing::Waited ? 1 : 0)
        << "the pool is gone, so is the release";
}

INSTANTIATE_TEST_SUITE_P(Table, WorkerBothWays,
                         ::testing::Values(PingPool::Publishing::Waited,
                                           PingPool::Publishing::Queued),
                         [](const ::testing::TestParamInfo<PingPool::Publishing> &info) {
                             return info.param == PingPool::Publishing::Waited ? "Waited"
                                                                               : "Queued";
                         });

TEST_F(PingWorker, AStopInTheMiddleOfAVisitPublishesWhatItHas)
{
    load({QStringLiteral("a = 10.0.0.1"), QStringLiteral("b = 10.0.0.2")});
    pool.params().Bytes = 64;
    pool.params().TimeOut = 300;
    network.script(QStringLiteral("10.0.0.1"), {reply(17)});
    // Closed before the start, so that the very first request is held and the changes below surely
    // fall inside the visit.
    network.closeGate();
    start(1);
    // One waiting request proves that the worker has made its claim and is in the middle of its
    // visit.
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return network.waiting() == 1; }));
    EXPECT_EQ(model.rowStateImage(0), HostTableModel::HeldStateImage);

    pool.params().Bytes = 8; // reaches the worker at its next claim only
    hosts.setIPNumber(1, QStringLiteral("10.0.0.9"));
    // The stop has to be set before the release, or the worker could send a second request first.
    handles.front()->stop.store(true);
    network.release(1);
    ASSERT_TRUE(TestSupport::waitForWorkers());

    EXPECT_EQ(network.requests(), 1);
    EXPECT_EQ(network.lastDataSize(), 64);
    EXPECT_EQ(network.lastTimeoutMs(), 300);
    EXPECT_EQ(status(1), QStringLiteral(" OK "));
    EXPECT_EQ(time(1), QStringLiteral("17"));
    // One request out of the planned visit is enough for a result: it was answered, so the status
    // is OK with the time of that one reply.
    EXPECT_EQ(entry(1).Visit.requests, 1);
    EXPECT_EQ(entry(1).IPNumber, QStringLiteral("10.0.0.9")) << "the lookup's change stays";
    EXPECT_EQ(entry(1).Busy, 0);
    EXPECT_EQ(model.rowStateImage(0), HostTableModel::NoImage);
    EXPECT_EQ(pool.ClaimCursor, 1) << "nothing claimed after the stop";
    EXPECT_EQ(model.rowStateImage(1), HostTableModel::NoImage);
    EXPECT_EQ(pool.liveWorkers(), 0);
}

TEST_F(PingWorker, AWorkerWhoseFacilityCannotOpenEndsAndCountsItselfOut)
{
    load(Lab);
    network.failOpen(QStringLiteral("Unable to get ping handle"));
    QSignalSpy failures(&pool, &PingPool::echoOpenFailed);
    start(2);
    ASSERT_TRUE(TestSupport::waitForWorkers());
    EXPECT_EQ(pool.liveWorkers(), 0);
    // The worker opens its echo before it claims, so a failure leaves the cursor at 0 and no entry
    // held.
    EXPECT_EQ(pool.ClaimCursor, 0);
    EXPECT_EQ(pool.visitCount(), 0);
    // Each worker reports its own failure. The assertion also guards the access to the first
    // signal below.
    ASSERT_EQ(failures.count(), 2);
    EXPECT_EQ(failures[0][0].toString(), QStringLiteral("Unable to get ping handle"));
}

// The command line's pool: the workers claim among themselves and queue their visits for the
// main thread, which publishes them whenever it comes round to it.
class QueuedWorker : public PingWorker
{
protected:
    void SetUp() override
    {
        pool.setPublishing(PingPool::Publishing::Queued);
        pool.StopAtListEnd = true;
        pool.beginPass();
    }

    // Waits without serving the main thread.
    static bool sleepUntil(const std::function<bool()> &done)
    {
        for (int slept = 0; !done(); ++slept) {
            if (slept > 5000)
                return false;
            QThread::msleep(1);
        }
        return true;
    }

    // The entries published, in the order they were.
    QList<int> publishedOrder() const
    {
        QList<int> order;
        for (const QList<QVariant> &change : changes) {
            if (change[1].value<HostList::Change>() == HostList::Change::Visit)
                order << change[0].toInt();
        }
        return order;
    }

    QSignalSpy changes{&hosts, &HostList::entryChanged};
};

TEST_F(QueuedWorker, GoesOnToItsNextHostWhileTheMainThreadIsBusyAndItsVisitsArePublishedInOrder)
{
    load(Lab + QStringList{QStringLiteral("d = 10.0.0.4")});
    network.script(QStringLiteral("10.0.0.2"), {lost(), lost()});
    start(1);
    // A worker that waited for the main thread would still be at its first claim.
    ASSERT_TRUE(sleepUntil([&] { return network.requests() == 4 + 2 + 4 + 4; }));
    EXPECT_TRUE(publishedOrder().isEmpty());
    EXPECT_FALSE(entry(2).Visit.visited());
    EXPECT_EQ(pool.liveWorkers(), 1) << "the end comes after the visits";

    ASSERT_TRUE(TestSupport::waitForWorkers());
    EXPECT_EQ(publishedOrder(), (QList<int>{2, 3, 5, 6}));
    EXPECT_EQ(pool.visitCount(), 4);
    EXPECT_EQ(pool.liveWorkers(), 0);
    EXPECT_EQ(pool.board()->cursor(), 6);
    EXPECT_EQ(status(3), QStringLiteral("Request timed out"));
    EXPECT_EQ(model.rowImage(2), HostTableModel::BadImage);
    EXPECT_EQ(model.rowImage(4), HostTableModel::GoodImage);
}

// A visit with neither a reply from the host nor a failed request shows the status the host
// had: the board keeps it from one visit of the host to the next, whether or not the main
// thread has published the first.
TEST_F(QueuedWorker, AVisitWithoutNewsKeepsTheStatusOfTheHostsLastVisit)
{
    load({QStringLiteral("a = 10.0.0.1"), QStringLiteral("b = 10.0.0.2"),
          QStringLiteral("c = 10.0.0.3")});
    pool.params().Per = 1;
    // After the failure, only replies from another address: bad, but no news of the host.
    network.setDefaultStep(reply(4, QStringLiteral("10.0.0.9")));
    network.script(QStringLiteral("10.0.0.1"), {lost()});
    pool.StopAtListEnd = false; // round and round, as a nonstop run goes
    pool.beginPass();
    start(2);
    ASSERT_TRUE(sleepUntil([&] { return network.requests(QStringLiteral("10.0.0.1")) >= 3; }));
    for (const auto &handle : handles)
        handle->stop.store(true);
    ASSERT_TRUE(TestSupport::waitForWorkers());
    EXPECT_EQ(status(1), QStringLiteral("Request timed out"));
    EXPECT_EQ(entry(1).Visit.replyFrom.toIPv4(), parseDotted(QStringLiteral("10.0.0.9")));
    EXPECT_EQ(model.rowImage(0), HostTableModel::BadImage);
}

} // namespace
