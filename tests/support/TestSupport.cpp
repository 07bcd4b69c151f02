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
    if (!pumpUntil([] { return WorkerThread::liveThreads() == 0; }, timeoutMs))
        return false;
    // What the last workers handed off without waiting is posted by now: it runs here.
    QCoreApplication::sendPostedEvents();
    return true;
}

bool netlabRequired()
{
    return !qEnvironmentVariableIsEmpty("VEXMAR_REQUIRE_NETLAB");
}

ScopedEnvironment::ScopedEnvironment(const char *name, const QByteArray &value)
    : m_name(name), m_saved(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (m_wasSet)
        qputenv(m_name, m_saved);
    else
        qunsetenv(m_name);
}

} // namespace TestSupport
