// A watched route's facts: the probes of one round, and per time-to-live what was sent and
// answered over the rounds, the round trips' last, best, average, worst and spread, and every
// address that answered there with its count. The Trace tab's route view, vexmar-cli's report
// and its metrics read the same figures.
#pragma once

#include "iplist/IpAddress.h"
#include "ping/IcmpEcho.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// One echo request of a round, as it went.
struct RouteProbe
{
    int ttl = 0;
    int outcome = EchoOutcome::TimedOut; // 0: answered (a router's time-exceeded or the reply)
    IpAddress address;                   // who answered; none without an answer
    int roundTripUs = 0;
    bool reached = false; // the destination itself answered

    bool answered() const { return outcome == EchoOutcome::NoError; }
    bool operator==(const RouteProbe &) const = default;
};

// The probes of one round, TTL 1 upwards, without a gap: the round stops at the destination's
// answer, at the destination's hop when that one went unanswered, or after MaxUnknown silent
// hops in a row beyond it.
struct RouteRound
{
    int number = 0;       // 1, 2, ...
    qint64 startedMs = 0; // when its first probe went, ms since the epoch
    QList<RouteProbe> probes;

    // The TTL at which the destination answered; 0 when it did not.
    int reachedTtl() const;
    bool operator==(const RouteRound &) const = default;
};

// An address that answered at a hop, how often, and its name once its reverse lookup came.
struct HopAddress
{
    IpAddress address;
    int count = 0;
    QString name; // empty until found (or when none was found)

    bool operator==(const HopAddress &) const = default;
};

// The figures of one time-to-live over every round that probed it. Round trips are kept in
// microseconds; the spread is the sample standard deviation, updated by Welford's method so
// that no round trip has to be kept.
class HopStats
{
public:
    explicit HopStats(int ttl = 0) : m_ttl(ttl) {}

    int ttl() const { return m_ttl; }
    int sent() const { return m_sent; }
    int received() const { return m_received; }
    // The share of probes without an answer, 0..100; 0 before the first probe.
    double lossPercent() const;
    double lossRatio() const;
    // Of the answered probes; -1 before the first answer.
    qint64 lastUs() const { return m_lastUs; }
    qint64 bestUs() const { return m_bestUs; }
    qint64 worstUs() const { return m_worstUs; }
    double averageUs() const { return m_received > 0 ? m_mean : -1.0; }
    // 0 with fewer than two answers.
    double stdDevUs() const;
    // The sum of every answered round trip (for a histogram's _sum).
    qint64 sumUs() const { return m_sumUs; }

    // Every address that answered here, in the order they first did, with their counts.
    const QList<HopAddress> &addresses() const { return m_addresses; }
    // Who answered the last answered probe; none before the first answer.
    IpAddress lastAddress() const { return m_lastAddress; }
    // The name of the last answer's address, when found.
    QString lastName() const;
    // The echo outcome of the last probe.
    int lastOutcome() const { return m_lastOutcome; }
    // The destination itself answered the last answered probe here.
    bool isDestination() const { return m_destination; }

    void add(const RouteProbe &probe);
    // Gives address its name; false when the address never answered here.
    bool setName(const IpAddress &address, const QString &name);

    bool operator==(const HopStats &) const = default;

private:
    int m_ttl = 0;
    int m_sent = 0;
    int m_received = 0;
    qint64 m_lastUs = -1;
    qint64 m_bestUs = -1;
    qint64 m_worstUs = -1;
    qint64 m_sumUs = 0;
    double m_mean = 0; // Welford: the running mean and the sum of squared differences from it
    double m_m2 = 0;
    QList<HopAddress> m_addresses;
    IpAddress m_lastAddress;
    int m_lastOutcome = EchoOutcome::NoError;
    bool m_destination = false;
};

// The hops of a watched route, TTL 1 upwards, summed over its rounds.
class RouteStats
{
public:
    // Adds a round: each of its probes to its hop, new hops at the end. A round in which the
    // destination answered nearer than before ends the route there: the hops beyond it, which
    // no round probes any more, are dropped.
    void addRound(const RouteRound &round);
    void clear();

    // Index ttl - 1.
    const QList<HopStats> &hops() const { return m_hops; }
    const HopStats *hop(int ttl) const;
    int rounds() const { return m_rounds; }
    // Whether the destination answered in the last round, and at which TTL (0: it did not).
    bool reachedLastRound() const { return m_lastReachedTtl > 0; }
    int lastReachedTtl() const { return m_lastReachedTtl; }

    // Gives every hop where address answered its name; the TTLs of the hops it named.
    QList<int> setName(const IpAddress &address, const QString &name);

    bool operator==(const RouteStats &) const = default;

private:
    QList<HopStats> m_hops;
    int m_rounds = 0;
    int m_lastReachedTtl = 0;
};
