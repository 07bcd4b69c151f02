// The figures of one visit, or of every visit of an interval summed up, and the roll-up rule
// that sums visits into minutes and minutes into hours.
#pragma once

#include <QList>
#include <QtGlobal>

struct HostVisit;

struct HistorySample
{
    qint64 atMs = 0;  // the visit's time, or the start of the interval, ms since the epoch
    int visits = 0;   // visits summed up: 1 for a visit
    int requests = 0; // requests sent
    int good = 0;     // replies from the host itself
    int bad = 0;      // failed requests and replies from another address
    qint64 sumMs = 0; // round trips of every reply
    int minMs = -1;   // shortest and longest round trip of a reply; -1: no reply
    int maxMs = -1;
    int failure = 0; // outcome code of the last failed request; 0: none failed
    // The same round trips in microseconds, which the file keeps; the milliseconds above are
    // what the pane shows, made from them when the file is read.
    qint64 sumUs = 0;
    int minUs = -1;
    int maxUs = -1;

    static HistorySample fromVisit(const HostVisit &visit);
    // The round trips as the file gives them, in microseconds, and the milliseconds from them.
    void setRoundTripsUs(qint64 sum, int min, int max);

    bool hasData() const { return visits > 0; }
    bool hasReply() const { return minMs >= 0; }
    // The average round trip as the Ping view makes it (the sum over the host's own
    // replies); -1 when none came from the host.
    qint64 averageMs() const { return good > 0 ? sumMs / good : -1; }
    // The share of requests without a reply from the host itself, 0..100; -1 when none was
    // sent.
    double lossPercent() const
    {
        return requests > 0 ? 100.0 * double(requests - good) / double(requests) : -1.0;
    }

    // Adds a sample that comes later in time: counts and sums add up, the extremes widen,
    // and a failure of the later one replaces the earlier's.
    void add(const HistorySample &later);

    bool operator==(const HistorySample &) const = default;
};

namespace Rollup {
// The start of the interval of intervalMs that holds atMs (intervals start at the epoch).
qint64 intervalStart(qint64 atMs, qint64 intervalMs);
// Sums samples of one host, sorted by time, into one sample per interval that holds any,
// stamped with the interval's start, in time order.
QList<HistorySample> rollUp(const QList<HistorySample> &samples, qint64 intervalMs);
} // namespace Rollup
