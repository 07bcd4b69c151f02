// The window thread's waits.
#include "common/Pump.h"

#include <QCoreApplication>
#include <QThread>

namespace Pump {

void once()
{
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
