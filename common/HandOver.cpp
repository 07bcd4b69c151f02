// Synchronous hand-over of a step from a worker thread to the window thread.
#include "common/HandOver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<HandOverHub *> g_hub{nullptr};

const QEvent::Type StepEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// The worker's wait for its step: a futex word the window thread sets and wakes. The
// hand-over's ordering rests on std primitives (the hub's mutex one way, this word's release
// and acquire the other), not on Qt's queue and semaphore, whose locks the thread sanitizer
// cannot see. A condition variable cost each hand-over two more system calls: notified under
// its lock (the waiter may free it on return), the waiter woke into a held lock, and the lock
// it took back counted as contended, so its release called the kernel for nobody.
// (std::binary_semaphore is avoided: GCC 12's can miss a wake-up and sleep for ever.)
class Done
{
public:
    void release()
    {
        // The waiter may return and free this object as soon as the word is set; the wake
        // that follows only names its address, which the kernel does not read, and a waiter
        // that later waits at the same address takes it for what it is, a spurious wake-up.
        std::uint32_t *word = address();
        m_released.store(1, std::memory_order_release);
        syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }
    void acquire()
    {
        while (m_released.load(std::memory_order_acquire) == 0)
            syscall(SYS_futex, address(), FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
    }

private:
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free);
    std::uint32_t *address() { return reinterpret_cast<std::uint32_t *>(&m_released); }

    std::atomic<std::uint32_t> m_released{0};
};

// The waiting worker is released when the event is destroyed, whether it ran or was
// dropped with the hub; `ran` tells it which.
class StepEvent : public QEvent
{
public:
    StepEvent(const std::function<void()> &step, Done *done, bool *ran)
        : QEvent(StepEventType), m_step(step), m_done(done), m_ran(ran)
    {}
    ~StepEvent() override { m_done->release(); }
    void runStep()
    {
        *m_ran = true;
        m_step();
    }

private:
    const std::function<void()> &m_step;
    Done *m_done;
    bool *m_ran;
};

} // namespace

void HandOverHub::install()
{
    if (!g_hub.load())
        g_hub.store(new HandOverHub); // lives as long as the process
}

HandOverHub *HandOverHub::instance()
{
    return g_hub.load();
}

bool HandOverHub::run(const std::function<void()> &step)
{
    Q_ASSERT(QThread::currentThread() != thread());
    Done done;
    bool ran = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return false;
        QCoreApplication::postEvent(this, new StepEvent(step, &done, &ran));
    }
    done.acquire();
    return ran;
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
