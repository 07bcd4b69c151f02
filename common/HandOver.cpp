// Synchronous hand-over of a step from a worker thread to the window thread.
#include "common/HandOver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <atomic>
#include <condition_variable>

namespace {

std::atomic<HandOverHub *> g_hub{nullptr};

const QEvent::Type StepEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// The worker's wait for its step. The hand-over's ordering rests on std primitives (the
// hub's mutex one way, this the other), not on Qt's queue and semaphore, whose locks the
// thread sanitizer cannot see. (std::binary_semaphore is avoided: GCC 12's can miss a
// wake-up and sleep for ever.)
class Done
{
public:
    void release()
    {
        // Notified under the lock: the waiter may free this object as soon as it returns.
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_one();
    }
    void acquire()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_released; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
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
