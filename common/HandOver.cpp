// Synchronous hand-over of a step from a worker thread to the window thread.
#include "common/HandOver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <atomic>
#include <climits>
#include <cstdint>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<HandOverHub *> g_hub{nullptr};

const QEvent::Type StepEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

long futex(std::atomic<std::uint32_t> *word, int op, std::uint32_t value)
{
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free);
    return syscall(SYS_futex, reinterpret_cast<std::uint32_t *>(word), op, value, nullptr, nullptr,
                   0);
}

} // namespace

// A posted step. The waiting worker is released when the event is destroyed, whether it ran
// or was dropped with the hub; `ran` tells it which.
class HandOverHub::StepEvent : public QEvent
{
public:
    StepEvent(HandOverHub &hub, const std::function<void()> &step, std::atomic<std::uint32_t> *done,
              bool *ran)
        : QEvent(StepEventType), m_hub(hub), m_step(step), m_done(done), m_ran(ran)
    {}
    ~StepEvent() override
    {
        if (!m_delivered)
            m_hub.m_queued.fetch_sub(1);
        // The worker may return and free what m_done points to as soon as the word is set:
        // nothing of it is touched after this store.
        m_done->store(1, std::memory_order_release);
        m_hub.stepDone();
    }
    void runStep()
    {
        m_delivered = true;
        m_hub.m_queued.fetch_sub(1);
        *m_ran = true;
        m_step();
    }

private:
    HandOverHub &m_hub;
    const std::function<void()> &m_step;
    std::atomic<std::uint32_t> *m_done;
    bool *m_ran;
    bool m_delivered = false;
};

void HandOverHub::install()
{
    if (!g_hub.load())
        g_hub.store(new HandOverHub); // lives as long as the process
}

HandOverHub *HandOverHub::instance()
{
    return g_hub.load();
}

// The hand-over's ordering rests on std primitives (the hub's mutex one way, the done word's
// release and acquire the other), not on Qt's queue and semaphore, whose locks the thread
// sanitizer cannot see; the sleep is a futex of its own (std::binary_semaphore is avoided:
// GCC 12's can miss a wake-up and sleep for ever, and a condition variable costs each
// hand-over more system calls).
bool HandOverHub::run(const std::function<void()> &step)
{
    Q_ASSERT(QThread::currentThread() != thread());
    std::atomic<std::uint32_t> done{0};
    bool ran = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return false;
        m_queued.fetch_add(1);
        QCoreApplication::postEvent(this, new StepEvent(*this, step, &done, &ran));
    }
    // Asleep on the hub's word, not on one of its own: the window thread wakes every worker
    // whose step is done with one call (see stepDone). A wake-up that finds its step not done
    // yet sleeps again; one that comes between the look at the word and the sleep makes the
    // sleep return at once, as the word has changed.
    for (;;) {
        const std::uint32_t seen = m_wakes.load(std::memory_order_acquire);
        if (done.load(std::memory_order_acquire) != 0)
            break;
        futex(&m_wakes, FUTEX_WAIT_PRIVATE, seen);
    }
    return ran;
}

void HandOverHub::stepDone()
{
    // The workers are woken when no posted step is left: the window thread delivers the
    // steps that came in meanwhile in one go, and a pass of many hosts then costs one wake-up
    // call per go instead of one per host. A step posted after this look is delivered later
    // and wakes them when it is done.
    if (m_queued.load() != 0)
        return;
    m_wakes.fetch_add(1, std::memory_order_release);
    futex(&m_wakes, FUTEX_WAKE_PRIVATE, INT_MAX);
}

void HandOverHub::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    // Destroying the pending events releases their workers.
    QCoreApplication::removePostedEvents(this, StepEventType);
}

bool HandOverHub::event(QEvent *e)
{
    // Taking the mutex the worker posted under orders what follows after everything the
    // worker did before posting the step.
    {
        std::lock_guard lock(m_mutex);
    }
    if (e->type() == StepEventType) {
        static_cast<StepEvent *>(e)->runStep();
        return true;
    }
    return QObject::event(e);
}
