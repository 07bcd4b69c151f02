// The worker base: steps run on the window thread while the worker waits, the stop request,
// self-deletion, and the hand-over dropped once the program is ending.
#include "common/WorkerThread.h"
#include "common/HandOver.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class ProbeWorker : public WorkerThread
{
public:
    explicit ProbeWorker(std::function<void(ProbeWorker &)> body, bool *deleted)
        : m_body(std::move(body)), m_deleted(deleted)
    {}
    ~ProbeWorker() override { *m_deleted = true; }
    using WorkerThread::handOver;

protected:
    void body() override { m_body(*this); }

private:
    std::function<void(ProbeWorker &)> m_body;
    bool *m_deleted;
};

TEST(WorkerThread, StepsRunOnTheWindowThreadInOrderWhileTheWorkerWaits)
{
    bool deleted = false;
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
    auto handle = worker->handle();
    worker->start();
    ASSERT_TRUE(TestSupport::waitForWorkers());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(stepThread, QCoreApplication::instance()->thread());
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(handle->running.load());
}

TEST(WorkerThread, StopRequestThroughTheHandleEndsTheBody)
{
    bool deleted = false;
    int rounds = 0;
    auto *worker = new ProbeWorker(
        [&](ProbeWorker &self) {
            while (!self.stopRequested()) {
                self.handOver([&] { ++rounds; });
                QThread::msleep(1);
            }
        },
        &deleted);
    auto handle = worker->handle();
    worker->start();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return rounds >= 3; }));
    EXPECT_TRUE(handle->running.load());
    handle->stop.store(true);
    ASSERT_TRUE(TestSupport::waitForWorkers());
    EXPECT_TRUE(deleted);
}

TEST(WorkerThread, RunsOneStepBelowTheWindowThreadsPriority)
{
    bool deleted = false;
    int niceInWorker = 0;
    auto *worker = new ProbeWorker(
        [&](ProbeWorker &) { niceInWorker = QThread::currentThread() ? nice(0) : 0; }, &deleted);
    const int niceHere = nice(0);
    worker->start();
    ASSERT_TRUE(TestSupport::waitForWorkers());
    EXPECT_EQ(niceInWorker, niceHere + 1);
}

} // namespace
