// Once the program is ending, steps are dropped and the worker goes on at once.
#include "common/HandOver.h"
#include "common/WorkerThread.h"
#include "support/TestSupport.h"

#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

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

// Hands steps over as fast as it can until one is refused: waiting for each, or handing them
// off without waiting.
class BusyWorker : public WorkerThread
{
public:
    std::atomic<int> *ranSteps;
    std::atomic<int> *refused;
    bool waits = true;

protected:
    void body() override
    {
        for (int i = 0; i < 1000000; ++i) {
            // What a step handed off owns is freed whether it runs or is dropped.
            const bool handed = waits ? handOver([this] { ranSteps->fetch_add(1); })
                                      : handOff([ran = ranSteps, owned = std::make_shared<int>(i)] {
                                            ran->fetch_add(1);
                                        });
            if (!handed) {
                refused->fetch_add(1);
                return;
            }
            // A step every 50 us at most: as many as the window thread takes, so that none of
            // these workers ends its count before the close, however slow the build.
            if (!waits)
                QThread::usleep(50);
        }
    }
};

TEST(HandOver, ClosingReleasesAWaitingWorkerAndDropsLaterSteps)
{
    // Busy workers hand steps over while the hub closes: each must learn of the close,
    // whether its step came before, during or after it.
    constexpr int Busy = 16;
    std::atomic<int> ranSteps{0};
    std::atomic<int> refused{0};
    for (int i = 0; i < Busy; ++i) {
        auto *busy = new BusyWorker;
        busy->ranSteps = &ranSteps;
        busy->refused = &refused;
        busy->start();
    }
    constexpr int Posting = 4;
    std::atomic<int> postedRan{0};
    std::atomic<int> postRefused{0};
    for (int i = 0; i < Posting; ++i) {
        auto *posting = new BusyWorker;
        posting->ranSteps = &postedRan;
        posting->refused = &postRefused;
        posting->waits = false;
        posting->start();
    }
    ASSERT_TRUE(TestSupport::pumpUntil(
        [&] { return ranSteps.load() >= 2000 && postedRan.load() >= 2000; }, 20000));
    std::atomic<int> results{0};
    auto *worker = new BlockedWorker;
    worker->results = &results;
    worker->start();
    // Give the blocked worker time to hand over its first step, without pumping.
    QThread::msleep(100);
    HandOverHub::instance()->close();
    const int ranAtClose = ranSteps.load();
    const int postedAtClose = postedRan.load();
    ASSERT_TRUE(TestSupport::waitForWorkers());
    EXPECT_EQ(results.load(), 4); // both dropped, body finished
    EXPECT_EQ(refused.load(), Busy);
    EXPECT_EQ(ranSteps.load(), ranAtClose); // nothing ran after the close
    EXPECT_EQ(postRefused.load(), Posting);
    EXPECT_EQ(postedRan.load(), postedAtClose);
}

} // namespace
