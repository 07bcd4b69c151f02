// Synchronous hand-over of a step from a worker thread to the window thread.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

// One hub per process, installed on the window thread before any worker starts and never
// destroyed, so that no worker can reach a freed hub at exit. A worker calls run(): the step is
// handed to the hub, the worker blocks until the window thread has run it while pumping its
// queue. Once the hub is closed (program ending) steps are dropped and run() returns false at
// once, so a worker that outlives the window (a shell opener still in its call) never dead-locks
// or touches a destroyed window. A worker that need not wait calls post(): its step runs on the
// window thread in the same order as the waited ones, while the worker goes on.
class HandOverHub : public QObject
{
    Q_OBJECT
public:
    // Creates the hub on the calling (window) thread; later calls do nothing.
    static void install();
    static HandOverHub *instance();

    // Called from a worker thread. Returns true when the step ran on the window thread.
    bool run(const std::function<void()> &step);
    // Called from a worker thread: hands step over and returns at once, unless PostedLimit
    // posted steps wait to run: then it waits until fewer do. Returns false when the hub is
    // closed (the step is dropped unrun).
    bool post(std::function<void()> step);
    static constexpr int PostedLimit = 4096;
    // Drops every pending and later step; the blocked workers go on with false.
    void close();

protected:
    bool event(QEvent *e) override;
    void timerEvent(QTimerEvent *e) override;

private:
    HandOverHub() = default;

    // A step handed to the window thread; a waited one lives on the waiting worker's stack, a
    // posted one on the heap, owned by the hub.
    struct Step;

    // Window thread: takes the steps handed over so far and runs (or, once closed, drops)
    // each in the order they came, then wakes their workers.
    void runHanded();
    // Any thread, once closed: takes every step handed over and drops it.
    void dropHanded();
    // Puts a step on the list, posting the event that takes the list when it was empty.
    void hand(Step *step);
    // Ends a step: its worker may go on, with `ran` telling whether the step ran; a posted step
    // is freed. Gives whether a worker waits for it.
    bool finish(Step *step, bool ran);
    void wakeFinished();

    // Steps handed over and not yet taken, newest first; the worker whose step finds the
    // list empty posts the one event that makes the window thread take them all.
    std::atomic<Step *> m_handed{nullptr};
    // Window thread only: steps taken and not yet run, oldest first. A step that serves the
    // window's queue in a wait of its own goes on with these before any handed over later.
    Step *m_taken = nullptr;
    // Window thread only: the timer that runs m_taken from a wait inside a step; 0 for none.
    int m_takenTimer = 0;
    // Window thread only: steps finished whose workers were not woken yet.
    int m_unwoken = 0;

    // Posted steps not yet run or dropped, and the workers waiting for their number to fall
    // under PostedLimit.
    std::atomic<int> m_posted{0};
    std::atomic<int> m_postWaiters{0};

    std::atomic<bool> m_closed{false};
    // Keeps a worker from posting after close() has returned (the application object, whose
    // queue it would post to, may be gone by then). Taken once per posted event, not per step.
    std::mutex m_postMutex;
    // The word the waiting workers sleep on; changed at each wake-up.
    std::atomic<std::uint32_t> m_wakes{0};
};
