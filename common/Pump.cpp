// The window thread's waits.
#include "common/Pump.h"

#include <QCoreApplication>
#include <QThread>

namespace Pump {

void once()
{
    // Posted events are sent first, directly: in a wait running inside the handler of a
    // posted event, the glib event dispatcher does not deliver the events queued behind that
    // one until something new is posted, and a worker waiting for its step posts nothing.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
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
