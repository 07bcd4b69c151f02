// Once the program is ending, steps are dropped and the worker goes on at once.
#include "common/HandOver.h"
#include "common/WorkerThread.h"
#include "support/TestSupport.h"

#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace {

class BlockedWorker : public WorkerThread
{
public:
    std::atomic<int> *results;

protected:
    void body() override
    {
        // The first step is posted but the window thread does not pump before closing.
        const bool first = handOver([] {});
        const bool second = handOver([] {});
        results->store((first ? 1 : 0) + (second ? 2 : 0) + 4);
    }
};

TEST(HandOver, ClosingReleasesAWaitingWorkerAndDropsLaterSteps)
{
    std::atomic<int> results{0};
    auto *worker = new BlockedWorker;
    worker->results = &results;
    worker->start();
    // Give the worker time to post its first step, without pumping.
    QThread::msleep(100);
    HandOverHub::instance()->close();
    ASSERT_TRUE(TestSupport::waitForWorkers());
    EXPECT_EQ(results.load(), 4); // both dropped, body finished
}

} // namespace
