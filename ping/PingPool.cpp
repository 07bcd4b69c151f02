// What the ping workers share.
#include "ping/PingPool.h"

// Updates the pool's counters and signals these changes, and open failures, to PingRun.
PingPool::PingPool(HostList &hosts, QObject *parent) : QObject(parent), m_hosts(hosts) {}

void PingPool::setLiveWorkers(int count)
{
    if (count == LiveWorkers)
        return;
    // Stored before the signal, so a slot reading liveWorkers() gets the new count.
    LiveWorkers = count;
    Q_EMIT liveWorkersChanged(count);
}

void PingPool::countVisit()
{
    ++VisitCount;
    Q_EMIT visitCountChanged(VisitCount);
}

void PingPool::reportOpenFailure(const QString &text)
{
    Q_EMIT echoOpenFailed(text);
}
