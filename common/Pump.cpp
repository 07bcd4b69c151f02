// The window thread's waits.
#include "common/Pump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace {

void serveEvents()
{
    // Posted events are sent first, directly: in a wait running inside the handler of a
    // posted event, the glib event dispatcher does not deliver the events queued behind that
    // one until something new is posted, and a worker waiting for its step posts nothing.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// A loop that pumps after every line would otherwise repaint the window after every line, and
// the repaints, not the lines, would take nearly all its time. Between two frames a pump
// serves every event but holds the windows' repaint requests back; the next frame, whether a
// later pump or the event loop brings it, hands them on. Only widgets' requests are held: the
// window's own drawing is what costs, and nothing else waits on it. An event loop opened
// inside the pump (a message box) is not held back.
class FramePacer : public QObject
{
public:
    static FramePacer &instance()
    {
        static QPointer<FramePacer> pacer;
        if (!pacer)
            pacer = new FramePacer(QCoreApplication::instance());
        return *pacer;
    }

    void pump()
    {
        if (!m_lastFrame.isValid() || m_lastFrame.elapsed() >= Pump::FrameMs) {
            releaseHeld();
            m_lastFrame.start();
            serveEvents();
            return;
        }
        // A pump inside a handler of this one holds back too, and gives back the outer state.
        const int outer = std::exchange(m_holdingLoopLevel, QThread::currentThread()->loopLevel());
        serveEvents();
        m_holdingLoopLevel = outer;
    }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (m_holdingLoopLevel != QThread::currentThread()->loopLevel() ||
            event->type() != QEvent::UpdateRequest || !receiver->isWidgetType() ||
            dynamic_cast<Released *>(event))
            return false;
        if (!m_held.contains(receiver))
            m_held.append(receiver);
        // The window asks only once until it has been drawn, so the request must come back
        // even if no pump follows.
        if (!m_release.isActive())
            m_release.start(std::max<qint64>(0, Pump::FrameMs - m_lastFrame.elapsed()));
        return true;
    }

private:
    // A request handed on at its frame; it is drawn even if a pump holds back at that moment.
    class Released : public QEvent
    {
    public:
        Released() : QEvent(QEvent::UpdateRequest) {}
    };

    explicit FramePacer(QCoreApplication *application) : QObject(application)
    {
        m_release.setSingleShot(true);
        connect(&m_release, &QTimer::timeout, this, &FramePacer::releaseHeld);
        application->installEventFilter(this);
    }

    void releaseHeld()
    {
        m_release.stop();
        for (const QPointer<QObject> &receiver : std::exchange(m_held, {})) {
            if (receiver)
                QCoreApplication::postEvent(receiver, new Released, Qt::LowEventPriority);
        }
    }

    QElapsedTimer m_lastFrame;
    QTimer m_release;
    QList<QPointer<QObject>> m_held;
    // The event loop level of the pump that holds back, -1 when none does.
    int m_holdingLoopLevel = -1;
};

} // namespace

namespace Pump {

void once()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (application && QThread::currentThread() == application->thread())
        FramePacer::instance().pump();
    else
        serveEvents();
}

void sleepThenPump(int ms)
{
    QThread::msleep(static_cast<unsigned long>(ms));
    once();
}

void waitUntil(const std::function<bool()> &done)
{
    do {
        sleepThenPump(50);
    } while (!done());
}

} // namespace Pump
