// A stretch of time whose visits the history could not keep: how many there were, and the
// times of the first and the last of them.
#pragma once

#include <QtGlobal>

struct HistoryGap
{
    qint64 fromMs = 0; // ms since the epoch
    qint64 toMs = 0;
    qint64 visits = 0;

    bool isEmpty() const { return visits <= 0; }
    // Widens the stretch to take other in, and counts its visits too.
    void join(const HistoryGap &other)
    {
        if (other.isEmpty())
            return;
        if (isEmpty()) {
            *this = other;
            return;
        }
        fromMs = qMin(fromMs, other.fromMs);
        toMs = qMax(toMs, other.toMs);
        visits += other.visits;
    }
    void add(qint64 atMs, qint64 count) { join({atMs, atMs, count}); }

    bool operator==(const HistoryGap &) const = default;
};
