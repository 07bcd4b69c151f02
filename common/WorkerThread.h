// Base of the program's worker threads: the ping workers, the trace worker, the shell openers.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// Threading contract: a worker is created on the window thread, started there with start(),
// and runs body() on a thread of its own one step below normal priority; after body()
// returns, the object deletes itself on that thread. body() touches only the worker's own
// fields; every step that reads or writes shared state goes through handOver(), which runs
// it on the window thread while the worker waits, or handOff(), which hands it over to run
// there later and owns nothing the worker still uses. Nobody may touch the object after start()
// except through its handle, which outlives it.
class WorkerThread
{
public:
    // What the window keeps of a started worker: its stop request and whether it still runs.
    struct Handle
    {
        std::atomic<bool> stop{false};
        std::atomic<bool> running{false};

        // Sets stop and wakes a worker waiting in waitForStop().
        void requestStop();
        // Waits until a stop is requested or until the time comes, whichever is first, without
        // waking in between; true when the stop came.
        bool waitForStop(std::chrono::steady_clock::time_point until);

    private:
        std::mutex m_waitLock;
        std::condition_variable m_stopped;
    };

    WorkerThread();
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;

    // Starts the thread. From here on the object belongs to its thread.
    void start();

    void requestStop() { m_handle->requestStop(); }
    bool stopRequested() const noexcept { return m_handle->stop.load(); }
    std::shared_ptr<Handle> handle() const { return m_handle; }

    // Worker threads started and not yet finished in this process (tests wait on it).
    static int liveThreads() noexcept;

protected:
    virtual void body() = 0;
    // Runs step on the window thread and waits for it. Returns false when the step was
    // dropped because the program is ending.
    bool handOver(const std::function<void()> &step);
    // Hands step to the window thread and goes on without waiting; the steps of one worker,
    // waited or not, run in the order they were handed. Returns false when the step was
    // dropped because the program is ending.
    static bool handOff(std::function<void()> step);
    // Sleeps until the time, woken at once by a stop request; true when the stop came.
    bool waitForStop(std::chrono::steady_clock::time_point until)
    {
        return m_handle->waitForStop(until);
    }

private:
    static void threadMain(WorkerThread *self);

    std::shared_ptr<Handle> m_handle;
};
