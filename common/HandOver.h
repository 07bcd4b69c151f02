// Synchronous hand-over of a step from a worker thread to the window thread.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

// One hub per process, installed on the window thread before any worker starts and never
// destroyed, so that no worker can reach a freed hub at exit. A worker calls run(): the step is
// posted to the hub, the worker blocks until the window thread has run it while pumping its queue.
// Once the hub is closed (program ending) steps are dropped and run() returns false at once, so a
// worker that outlives the window (a shell opener still in its call) never dead-locks or touches a
// destroyed window.
class HandOverHub : public QObject
{
    Q_OBJECT
public:
    // Creates the hub on the calling (window) thread; later calls do nothing.
    static void install();
    static HandOverHub *instance();

    // Called from a worker thread. Returns true when the step ran on the window thread.
    bool run(const std::function<void()> &step);
    // Drops every pending and later step; the blocked workers go on with false.
    void close();

protected:
    bool event(QEvent *e) override;

private:
    HandOverHub() = default;

    // Guards m_closed against the race between a worker posting and the window closing:
    // without it a step could be posted after the last pending ones were dropped. The window
    // thread takes it once before each step, which orders the step after the posting in a
    // way the thread sanitizer can see.
    std::mutex m_mutex;
    bool m_closed = false;

    class StepEvent;
    // Window thread: a step was run or dropped; wakes the waiting workers when none is left.
    void stepDone();
    // Steps posted and neither delivered nor dropped yet.
    std::atomic<int> m_queued{0};
    // The word the waiting workers sleep on; changed at each wake-up.
    std::atomic<std::uint32_t> m_wakes{0};
};
