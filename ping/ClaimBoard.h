// The claims of a pool whose workers do not wait for the main thread: which hosts are held,
// where the claim cursor stands, and what a worker needs to visit the host it claims.
#pragma once

#include "check/CheckSettings.h"
#include "iplist/HostVisit.h"
#include "ping/PingParams.h"

#include <QString>
#include <memory>
#include <mutex>
#include <vector>

class HostList;
class PingPool;

// The next host a claim takes: the first free entry after cursor, wrapping to the first entry
// unless stopAtListEnd. Returns its index and leaves cursor on it, or 0 when the list end was
// reached (stopAtListEnd) or no entry of the count is free: looking at every entry once is
// enough, a longer search finds nothing free either.
template <typename IsFree> int nextClaim(int &cursor, int count, bool stopAtListEnd, IsFree isFree)
{
    for (int looked = 0; looked < count; ++looked) {
        if (cursor < count)
            ++cursor;
        else if (stopAtListEnd)
            return 0;
        else
            cursor = 1;
        if (isFree(cursor))
            return cursor;
    }
    return 0;
}

// Threading contract: the main thread loads it from the host list and starts each pass on it;
// the workers claim and give back hosts on it. Both go through its one mutex, held for a claim
// at a time, so nothing in it is touched outside that lock except pool(), which the main thread
// alone reads and writes. The visits do not pass through it: a worker hands each to the main
// thread without waiting (WorkerThread::handOff), which publishes them in the order they came.
class ClaimBoard
{
public:
    // What a worker takes with a host: its index (0: none), what to ping, the parameters of the
    // pass, and the status its last visit left (a visit without news keeps it).
    struct Claim
    {
        int index = 0;
        QString target;
        PingParams params;
        bool preferIPv6 = false;
        std::shared_ptr<const CheckSettings> checks;
        HostVisit::Status status = HostVisit::Status::None;
        int statusValue = 0;
    };

    // Main thread. Every entry's target, whether it is free (a comment never is) and the status
    // of its last visit, as the list holds them now.
    void load(const HostList &hosts);
    // A lookup's new number for an entry.
    void setTarget(int index, const QString &target);
    // A pass starts: the cursor before the first entry; params, the IPv6 preference and the
    // checks' settings are those of every claim until the next pass.
    void startPass(const PingParams &params, bool preferIPv6, bool stopAtListEnd,
                   std::shared_ptr<const CheckSettings> checks = {});
    // No more claims: the pool is gone.
    void close();
    // Where the cursor stands (tests, and the pool's ClaimCursor for a board's pass).
    int cursor() const;

    // Main thread: the pool the workers' visits are published to; null once it is gone.
    PingPool *pool() const { return m_pool; }
    void setPool(PingPool *pool) { m_pool = pool; }

    // Any worker. Gives back the host of released (index 0: none) with the visit it got, then,
    // when next is given, claims the next free host into it. Returns false when nothing was
    // claimed (the list end, no host free, or the board closed): the worker ends.
    bool releaseAndClaim(const Claim &released, const HostVisit &visit, Claim *next);

private:
    struct Slot
    {
        QString target;
        HostVisit::Status status = HostVisit::Status::None;
        int statusValue = 0;
        bool held = false;
    };

    mutable std::mutex m_mutex;
    std::vector<Slot> m_slots; // 1-based, as the list's entries
    int m_cursor = 0;
    bool m_stopAtListEnd = true;
    bool m_closed = false;
    PingParams m_params;
    bool m_preferIPv6 = false;
    std::shared_ptr<const CheckSettings> m_checks;
    PingPool *m_pool = nullptr;
};
