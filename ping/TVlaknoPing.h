// One thread of the ping pool: claims the next free host, visits it, publishes the result.
#pragma once

#include "check/Probe.h"
#include "common/WorkerThread.h"
#include "iplist/TIPadr.h"
#include "ping/ClaimBoard.h"
#include "ping/PingParams.h"

#include <QPointer>
#include <array>
#include <memory>

class PingPool;

// Threading contract: the thread body touches only this object's own fields and its own probe
// (over its own echo instance). ClaimNextIP, PublishResult and ThreadEnded read and write the
// shared table, rows and counters; the body hands each to the window thread and waits until it has
// run, so they never overlap and need no lock (debug builds assert the thread). The stop request is
// the base's atomic flag. Once the pool is gone the steps do nothing and the worker ends. A worker
// of a queued pool (see PingPool::Publishing) claims and gives back its hosts on the pool's
// ClaimBoard instead, under the board's lock, and hands each result and its end to the window
// thread without waiting: it touches nothing of the window thread's meanwhile.
class TVlaknoPing : public WorkerThread
{
public:
    // openProbe opens the worker's probes on its thread: its ICMP echo facility's when it
    // starts, if the list has hosts to ping (openEcho), and those of the other checks when it
    // first visits a host of their kind (see checkProbes).
    TVlaknoPing(PingPool &pool, ProbeOpener openProbe, bool openEcho = true);

    // Window-thread steps (public so that tests can run them directly on a worker that was
    // never started).
    void ClaimNextIP();
    void PublishResult();
    void ThreadEnded();

    int claimedIndex() const { return Index; }
    const TIPadr &entry() const { return Entry; }

protected:
    void body() override;

private:
    void pingLoop();
    void queuedLoop();
    // Asks the probe for the claimed entry's requests and keeps the visit with its percentage.
    void visitEntry();
    // The worker's probe for a kind of check, opened when first asked for; null when it cannot
    // be opened.
    Probe *probeFor(CheckKind kind);

    int Index = 0;   // 1-based IPList index of the claimed entry; 0: nothing claimed
    int Percent = 0; // success percentage of the visit
    TIPadr Entry;    // copy of the claimed entry; the visit writes its last visit
    PingParams Params;
    bool m_preferIPv6 = false; // the pool's preference at the claim
    IpAddress ReplyAddress;    // source of the last reply
    // The worker's own checks: its probe over its own echo facility (Echo), opened when the
    // thread starts and closed when it ends, and one each for TCP and for HTTP(S).
    std::array<std::unique_ptr<Probe>, 3> m_probes;
    std::shared_ptr<const CheckSettings> m_checks; // the claim's

    QPointer<PingPool> m_pool;           // read on the window thread only
    std::shared_ptr<ClaimBoard> m_board; // a queued pool's; null for a waited one
    ProbeOpener m_openProbe;
    bool m_openEcho = true;
    QString m_openError;
    int m_openErrno = 0;
};
