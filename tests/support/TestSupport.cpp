// Helpers shared by the tests.
#include "support/TestSupport.h"

#include "common/WorkerThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace TestSupport {

bool pumpUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // Sent directly as Pump::once does: a wait inside a posted event's handler would
        // otherwise not see the events queued behind it.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

bool waitForWorkers(int timeoutMs)
{
    return pumpUntil([] { return WorkerThread::liveThreads() == 0; }, timeoutMs);
}

bool netlabRequired()
{
    return !qEnvironmentVariableIsEmpty("VEXMAR_REQUIRE_NETLAB");
}

} // namespace TestSupport
