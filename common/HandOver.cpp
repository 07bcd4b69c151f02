// Synchronous hand-over of a step from a worker thread to the window thread.
#include "common/HandOver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSemaphore>
#include <QThread>
#include <atomic>

namespace {

std::atomic<HandOverHub *> g_hub{nullptr};

const QEvent::Type StepEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// The waiting worker is released when the event is destroyed, whether it ran or was
// dropped with the hub; `ran` tells it which.
class StepEvent : public QEvent
{
public:
    StepEvent(const std::function<void()> &step, QSemaphore *done, bool *ran)
        : QEvent(StepEventType), m_step(step), m_done(done), m_ran(ran)
    {
    }
    ~StepEvent() override { m_done->release(); }
    void runStep()
    {
        *m_ran = true;
        m_step();
    }

private:
    const std::function<void()> &m_step;
    QSemaphore *m_done;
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
    QSemaphore done;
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
    if (e->type() == StepEventType) {
        static_cast<StepEvent *>(e)->runStep();
        return true;
    }
    return QObject::event(e);
}
