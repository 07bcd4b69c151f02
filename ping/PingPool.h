// What the ping workers share: the host table they visit, the live parameters and the pool
// state with its counters.
#pragma once

#include "ping/PingParams.h"

#include <QObject>

class HostList;

// Window thread only: workers reach it through their handed-over steps.
class PingPool : public QObject
{
    Q_OBJECT
public:
    // hosts must outlive the pool.
    explicit PingPool(HostList &hosts, QObject *parent = nullptr);

    HostList &hosts() const { return m_hosts; }
    // The live parameters; each worker copies them at its claim.
    PingParams &params() { return m_params; }
    const PingParams &params() const { return m_params; }

    int ClaimCursor = 0;        // IPList index last claimed in this pass; 0 at pass start
    bool StopAtListEnd = false; // workers end at the list end; false: the cursor wraps

    // Workers started and not yet ended.
    int liveWorkers() const { return LiveWorkers; }
    void setLiveWorkers(int count);
    // Visits published since start-up; never reset.
    int visitCount() const { return VisitCount; }
    void countVisit();

    // Whether a host named by a name with both kinds of address is pinged at its IPv6 one; each
    // worker reads it at its claim.
    bool preferIPv6() const { return m_preferIPv6; }
    void setPreferIPv6(bool prefer) { m_preferIPv6 = prefer; }

    // A worker that could not open its echo facility ends at once; text says why.
    void reportOpenFailure(const QString &text);

Q_SIGNALS:
    void liveWorkersChanged(int count);
    void visitCountChanged(int count);
    void echoOpenFailed(const QString &text);

private:
    HostList &m_hosts;
    PingParams m_params;
    int LiveWorkers = 0;
    int VisitCount = 0;
    bool m_preferIPv6 = false;
};
