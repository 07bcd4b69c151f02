// The worker base: steps run on the window thread while the worker waits, the stop request,
// self-deletion, and the hand-over dropped once the program is ending.
#include "common/WorkerThread.h"
#include "common/HandOver.h"
#include "support/TestSupport.h"

#include "common/Pump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace {

class ProbeWorker : public WorkerThread
{
public:
    explicit ProbeWorker(std::function<void(ProbeWorker &)> body, bool *deleted)
        : m_body(std::move(body)), m_deleted(deleted)
    {}
    ~ProbeWorker() override { *m_deleted = true; }
    using WorkerThread::handOff;
    using WorkerThread::handOver;
    using WorkerThread::waitForStop;

protected:
    void body() override { m_body(*this); }

private:
    std::function<void(ProbeWorker &)> m_body;
    bool *m_deleted;
};

TEST(WorkerThread, StepsRunOnTheWindowThreadInOrderWhileTheWorkerWaits)
{
    bool deleted = false;
    // No lock guards order or stepThread. The worker waits in handOver while the step writes them,
    // so the two threads do not touch them at the same time.
    std::vector<int> order;
    QThread *stepThread = nullptr;
    auto *worker = new ProbeWorker(
        [&](ProbeWorker &self) {
            for (int i = 0; i < 3; ++i) {
                self.handOver([&, i] {
                    stepThread = QThread::currentThread();
                    order.push_back(i);
                });
                // The step has run when handOver returns.
                EXPECT_EQ(static_cast<int>(order.size()), i + 1);
            }
        },
        &deleted);
    // Taken before the start, since from then on the worker may end and delete itself at any
    // moment. The handle stays valid and can still be read after that.
    auto handle = worker->handle();
    worker->start();
    ASSERT_TRUE(TestSupport::waitForWorkers());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(stepThread, QCoreApplication::instance()->thread());
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(handle->running.load());
}

TEST(WorkerThread, ManyWorkersHandingOverAtOnceHaveEachStepRunOnceInTheirOrder)
{
    constexpr int Workers = 24;
    constexpr int Steps = 400;
    // Each step writes its worker's list on the window thread, so the lists need no lock. The
    // count of refusals is raised on the worker threads and therefore is atomic.
    std::vector<std::vector<int>> seen(Workers);
    bool deletedFlags[Workers] = {};
    std::atomic<int> refused{0};
    bool offThread = false;
    QThread *const window = QCoreApplication::instance()->thread();
    for (int w = 0; w < Workers; ++w) {
        // The number w is copied, because the loop goes on changing it while the workers already
        // run.
        auto *worker = new ProbeWorker(
            [&, w](ProbeWorker &self) {
                for (int i = 0; i < Steps; ++i) {
                    const bool ran = self.handOver([&, w, i] {
                        offThread |= QThread::currentThread() != window;
                        seen[w].push_back(i);
                    });
                    if (!ran)
                        refused.fetch_add(1);
                }
            },
            &deletedFlags[w]);
        worker->start();
    }
    // 24 workers with 400 steps each make 9600 hand-overs, hence the longer time limit.
    ASSERT_TRUE(TestSupport::waitForWorkers(60000));
    EXPECT_EQ(refused.load(), 0);
    EXPECT_FALSE(offThread);
    std::vector<int> expected(Steps);
    for (int i = 0; i < Steps; ++i)
        expected[i] = i;
    for (int w = 0; w < Workers; ++w) {
        // Comparing with 0 to 399 catches a lost, doubled or swapped step within a worker. The
        // order between different workers is left open.
        EXPECT_EQ(seen[w], expected) << "worker " << w;
        EXPECT_TRUE(deletedFlags[w]);
    }
}

// A worker that hands its steps off goes on at once: every step of several such workers runs
// later on the window thread, once, and each worker's in the order it handed them, waited
// ones among them.
TEST(WorkerThread, StepsHandedOffRunLaterInTheirOrderWithTheWaitedOnes)
{
    constexpr int Workers = 8;
    constexpr int Steps = 300;
    std::vector<std::vector<int>> seen(Workers);
    bool deletedFlags[Workers] = {};
    std::atomic<int> wentOn{0};
    bool offThread = false;
    QThread *const window = QCoreApplication::instance()->thread();
    for (int w = 0; w < Workers; ++w) {
        auto *worker = new ProbeWorker(
            [&, w](ProbeWorker &self) {
                const auto step = [&, w](int i) {
                    return [&, w, i] {
                        offThread |= QThread::currentThread() != window;
                        seen[w].push_back(i);
                    };
                };
                for (int i = 0; i < Steps; ++i)
                    ProbeWorker::handOff(step(i));
                // Nothing of the window thread's ran meanwhile: it has not been served.
                wentOn.fetch_add(1);
                self.handOver(step(Steps));
                ProbeWorker::handOff(step(Steps + 1));
            },
            &deletedFlags[w]);
        worker->start();
    }
    for (int slept = 0; wentOn.load() < Workers && slept < 10000; ++slept)
        QThread::msleep(1);
    ASSERT_EQ(wentOn.load(), Workers);
    for (int w = 0; w < Workers; ++w)
        EXPECT_TRUE(seen[w].empty()) << "worker " << w;
    ASSERT_TRUE(TestSupport::waitForWorkers(60000));
    EXPECT_FALSE(offThread);
    std::vector<int> expected(Steps + 2);
    for (int i = 0; i < Steps + 2; ++i)
        expected[i] = i;
    for (int w = 0; w < Workers; ++w) {
        EXPECT_EQ(seen[w], expected) << "worker " << w;
        EXPECT_TRUE(deletedFlags[w]);
    }
}

// A window thread that does not keep up holds back the workers that hand off: no more than
// the hub's limit of steps waits at once, and the worker goes on as soon as they have run, so
// that neither the queue nor the time a stop takes to work through it can grow without end.
TEST(WorkerThread, AWorkerHandingOffWaitsOnceTheLimitOfStepsWaitsAndGoesOnWhenTheyRan)
{
    constexpr int Limit = HandOverHub::PostedLimit;
    constexpr int Steps = Limit + 100;
    std::atomic<int> handed{0};
    int ran = 0;
    bool deleted = false;
    auto *worker = new ProbeWorker(
        [&](ProbeWorker &) {
            for (int i = 0; i < Steps; ++i) {
                ProbeWorker::handOff([&ran] { ++ran; });
                handed.fetch_add(1);
            }
        },
        &deleted);
    worker->start();
    // Unserved, the window thread runs nothing: the worker stops at the limit.
    for (int slept = 0; handed.load() < Limit && slept < 10000; ++slept)
        QThread::msleep(1);
    QThread::msleep(50);
    EXPECT_EQ(handed.load(), Limit);
    EXPECT_EQ(ran, 0);
    ASSERT_TRUE(TestSupport::waitForWorkers(60000));
    EXPECT_EQ(handed.load(), Steps);
    EXPECT_EQ(ran, Steps);
    EXPECT_TRUE(deleted);
}

// A step may serve the window's queue in a wait of its own (a message box does). The steps of
// other workers, handed over before it or while it waits, must run in that wait.
TEST(WorkerThread, AStepThatServesTheQueueLetsTheOtherWorkersStepsRun)
{
    for (const bool sameGo : {true, false}) {
        SCOPED_TRACE(sameGo ? "handed over in the same go" : "handed over during the wait");
        // The second worker polls these two flags from its own thread, so they are atomic.
        // secondRan is written and read in steps on the window thread and can be a plain bool.
        std::atomic<bool> firstHanding{false};
        std::atomic<bool> firstRunning{false};
        bool secondRan = false;
        bool secondRanInTheWait = false;
        bool deletedFirst = false;
        bool deletedSecond = false;
        auto *first = new ProbeWorker(
            [&](ProbeWorker &self) {
                firstHanding.store(true);
                self.handOver([&] {
                    firstRunning.store(true);
                    QElapsedTimer waited;
                    waited.start();
                    // The step serves the queue from inside itself until the other step has run.
                    // The limit of five seconds lets the test fail instead of hanging when that
                    // step never comes.
                    while (!secondRan && waited.elapsed() < 5000)
                        Pump::sleepThenPump(1);
                    secondRanInTheWait = secondRan;
                });
            },
            &deletedFirst);
        auto *second = new ProbeWorker(
            [&](ProbeWorker &self) {
                // In the first round the second worker waits until the first is about to hand
                // over, in the other until the first's step is already running.
                while (!(sameGo ? firstHanding.load() : firstRunning.load()))
                    QThread::msleep(1);
                if (sameGo)
                    QThread::msleep(50); // after the first's step joins the list
                self.handOver([&] { secondRan = true; });
            },
            &deletedSecond);
        first->start();
        second->start();
        if (sameGo) {
            // The window thread does not serve its queue until both steps wait in it.
            while (!firstHanding.load())
                QThread::msleep(1);
            // Longer than the 50 ms the second worker sleeps, so that both steps are normally
            // queued before the window thread serves either.
            QThread::msleep(150);
        }
        ASSERT_TRUE(TestSupport::waitForWorkers(10000));
        EXPECT_TRUE(secondRanInTheWait);
    }
}

TEST(WorkerThread, StopRequestThroughTheHandleEndsTheBody)
{
    bool deleted = false;
    int rounds = 0;
    auto *worker = new ProbeWorker(
        [&](ProbeWorker &self) {
            // The request does not interrupt anything: the body has to ask for it, here once each
            // round.
            while (!self.stopRequested()) {
                self.handOver([&] { ++rounds; });
                QThread::msleep(1);
            }
        },
        &deleted);
    auto handle = worker->handle();
    worker->start();
    // Three finished rounds show that the body was really looping before it is told to stop.
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return rounds >= 3; }));
    EXPECT_TRUE(handle->running.load());
    // The stop goes through the handle, because the worker itself may be gone by the time someone
    // asks.
    handle->stop.store(true);
    ASSERT_TRUE(TestSupport::waitForWorkers());
    EXPECT_TRUE(deleted);
}

// The pause of a worker between its rounds: it sleeps to its time unless a stop comes, and a stop
// wakes it at once, however far its time still is.
TEST(WorkerThread, AWaitForTheStopEndsAtItsTimeOrAtTheStop)
{
    using Clock = std::chrono::steady_clock;
    bool deleted = false;
    std::atomic<int> timedOut{-1};
    std::atomic<int> stopped{-1};
    std::atomic<bool> waiting{false};
    auto *worker = new ProbeWorker(
        [&](ProbeWorker &self) {
            timedOut = self.waitForStop(Clock::now() + std::chrono::milliseconds(20)) ? 1 : 0;
            waiting = true;
            // An hour: only the stop can end this wait within the test's time.
            stopped = self.waitForStop(Clock::now() + std::chrono::hours(1)) ? 1 : 0;
        },
        &deleted);
    auto handle = worker->handle();
    worker->start();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return waiting.load(); }));
    EXPECT_EQ(timedOut.load(), 0) << "the first wait came to its time with no stop";
    handle->requestStop();
    ASSERT_TRUE(TestSupport::waitForWorkers());
    EXPECT_EQ(stopped.load(), 1);
    EXPECT_TRUE(deleted);
    // A stop asked before the wait ends it before it begins.
    WorkerThread::Handle early;
    early.requestStop();
    EXPECT_TRUE(early.waitForStop(Clock::now() + std::chrono::hours(1)));
}

TEST(WorkerThread, RunsOneStepBelowTheWindowThreadsPriority)
{
    bool deleted = false;
    int niceInWorker = 0;
    // nice(0) changes nothing and returns the present value. On Linux that value belongs to the
    // thread, so it can differ between the worker and the window.
    auto *worker = new ProbeWorker(
        [&](ProbeWorker &) { niceInWorker = QThread::currentThread() ? nice(0) : 0; }, &deleted);
    const int niceHere = nice(0);
    worker->start();
    ASSERT_TRUE(TestSupport::waitForWorkers());
    // A higher nice value means a lower priority: with 0 on the window thread the worker runs at
    // 1.
    EXPECT_EQ(niceInWorker, niceHere + 1);
}

} // namespace
