// The damped address of every hop of a watched route.
#include "trace/RouteChanges.h"

namespace {

// The bound of the hosts' damping, which the same setting gives.
constexpr int MaxDamping = 100;

} // namespace

// The bounds keep the damping from 1 to 100. Streaks already under way are kept, and addRound
// measures them against the new value from the next answer on.
void RouteChanges::setDamping(int rounds)
{
    m_damping = qBound(1, rounds, MaxDamping);
}

void RouteChanges::clear()
{
    m_tracks.clear();
}

IpAddress RouteChanges::current(int ttl) const
{
    return ttl >= 1 && ttl <= m_tracks.size() ? m_tracks[ttl - 1].current : IpAddress();
}

QList<RouteChange> RouteChanges::addRound(const RouteRound &round)
{
    QList<RouteChange> changes;
    for (const RouteProbe &probe : round.probes) {
        if (!probe.answered() || probe.address.isNull() || probe.ttl < 1)
            continue;
        // Hops that have not answered yet get empty tracks, so that index ttl - 1 holds for every
        // hop up to this one.
        while (m_tracks.size() < probe.ttl)
            m_tracks.append(Track{});
        Track &t = m_tracks[probe.ttl - 1];
        if (t.current.isNull()) {
            t.current = probe.address;
            continue;
        }
        if (probe.address == t.current) {
            t.pending = IpAddress();
            t.streak = 0;
            continue;
        }
        // A third address starts the count afresh. With a damping of 2, a hop at A that answers B,
        // C, C counts 1, 1, 2 and changes from A to C at the last.
        if (probe.address != t.pending) {
            t.pending = probe.address;
            t.streak = 0;
        }
        if (++t.streak < m_damping)
            continue;
        changes.append({round.startedMs, probe.ttl, t.current, probe.address});
        t.current = probe.address;
        t.pending = IpAddress();
        t.streak = 0;
    }
    return changes;
}
