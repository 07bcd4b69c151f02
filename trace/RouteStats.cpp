// The per-hop figures of a watched route.
#include "trace/RouteStats.h"

#include <cmath>

// Turns rounds of probes into running figures per hop. RouteStats::addRound hands each probe to
// the HopStats of its TTL, which counts it and, when it was answered, updates the round trips and
// the addresses seen. The round's reachedTtl then decides where the list of hops is cut. Names
// come later through setName, and only reach addresses that have already answered.
int RouteRound::reachedTtl() const
{
    for (const RouteProbe &probe : probes) {
        if (probe.reached)
            return probe.ttl;
    }
    return 0;
}

double HopStats::lossRatio() const
{
    return m_sent > 0 ? double(m_sent - m_received) / double(m_sent) : 0.0;
}

double HopStats::lossPercent() const
{
    return 100.0 * lossRatio();
}

double HopStats::stdDevUs() const
{
    // Two answers are the least that give a spread; fewer would divide by zero or less.
    return m_received > 1 ? std::sqrt(m_m2 / double(m_received - 1)) : 0.0;
}

QString HopStats::lastName() const
{
    for (const HopAddress &seen : m_addresses) {
        if (seen.address == m_lastAddress)
            return seen.name;
    }
    return {};
}

void HopStats::add(const RouteProbe &probe)
{
    ++m_sent;
    m_lastOutcome = probe.outcome;
    if (!probe.answered())
        return;
    ++m_received;
    const qint64 us = qMax(0, probe.roundTripUs);
    m_lastUs = us;
    // A negative best means no answer yet, so the first round trip replaces it instead of losing
    // to -1.
    m_bestUs = m_bestUs < 0 ? us : qMin(m_bestUs, us);
    m_worstUs = qMax(m_worstUs, us);
    m_sumUs += us;
    // The difference is taken before the mean moves and multiplied by the one after. Round trips
    // of 10 and 20 give means 10 and 15 and sums 0 and 50, a deviation of about 7.07.
    const double delta = double(us) - m_mean;
    m_mean += delta / double(m_received);
    m_m2 += delta * (double(us) - m_mean);
    m_lastAddress = probe.address;
    m_destination = probe.reached;
    for (HopAddress &seen : m_addresses) {
        if (seen.address == probe.address) {
            ++seen.count;
            return;
        }
    }
    m_addresses.append({probe.address, 1, {}});
}

bool HopStats::setName(const IpAddress &address, const QString &name)
{
    for (HopAddress &seen : m_addresses) {
        if (seen.address == address) {
            seen.name = name;
            return true;
        }
    }
    return false;
}

void RouteStats::addRound(const RouteRound &round)
{
    ++m_rounds;
    for (const RouteProbe &probe : round.probes) {
        if (probe.ttl < 1)
            continue;
        while (m_hops.size() < probe.ttl)
            m_hops.append(HopStats(int(m_hops.size()) + 1));
        m_hops[probe.ttl - 1].add(probe);
    }
    // Reached at TTL 5 with 8 hops known, hops 6 to 8 go with their figures; should they be probed
    // again, they start from zero.
    m_lastReachedTtl = round.reachedTtl();
    if (m_lastReachedTtl > 0 && m_hops.size() > m_lastReachedTtl)
        m_hops.resize(m_lastReachedTtl);
}

void RouteStats::clear()
{
    *this = RouteStats();
}

const HopStats *RouteStats::hop(int ttl) const
{
    return ttl >= 1 && ttl <= m_hops.size() ? &m_hops[ttl - 1] : nullptr;
}

QList<int> RouteStats::setName(const IpAddress &address, const QString &name)
{
    QList<int> named;
    for (HopStats &hop : m_hops) {
        if (hop.setName(address, name))
            named.append(hop.ttl());
    }
    return named;
}
