// What a pass over the list came to, as the run controller tells it when the pass ends, and the
// tally of the hosts a running pass has visited.
#pragma once

#include "iplist/HostVisit.h"

#include <QMetaType>
#include <QtGlobal>
#include <vector>

// How passes follow each other: one pass ("1 x Ping"), passes with a wait between them, or the
// workers going round the list without a break, where a pass is one round over every host.
enum class RunMode : quint8 { Once, Repeating, Nonstop };

struct PassSummary
{
    quint64 number = 0; // passes started since start-up, this one included
    RunMode mode = RunMode::Repeating;
    int hosts = 0;         // hosts of the list at the pass's end
    int visited = 0;       // hosts visited in the pass, each counted once however often it was
    int good = 0;          // of them, those whose last visit in the pass was good
    int bad = 0;           // ... bad
    qint64 startedMs = 0;  // wall clock, ms since the epoch
    qint64 finishedMs = 0; // the same
    qint64 durationNs = 0; // on the monotonic clock
    bool stopped = false;  // a stop ended the pass before it was through

    // Every host of the list visited, and not cut short.
    bool complete() const { return !stopped && hosts > 0 && visited >= hosts; }
    bool operator==(const PassSummary &) const = default;
};
Q_DECLARE_METATYPE(PassSummary)

// The hosts a pass has visited and the verdict each one's latest visit in it gave; entries by
// their list index. Window thread only, like the list; a visit costs an index and a byte.
class PassTally
{
public:
    // A new pass over a list of entries 1..entries.
    void reset(int entries)
    {
        m_seen.assign(static_cast<std::size_t>(qMax(0, entries)) + 1, None);
        m_visited = m_good = m_bad = 0;
    }
    void note(int index, HostVisit::Verdict verdict)
    {
        if (index < 1 || static_cast<std::size_t>(index) >= m_seen.size())
            return;
        quint8 &seen = m_seen[static_cast<std::size_t>(index)];
        count(seen, -1);
        if (seen == None)
            ++m_visited;
        seen = verdict == HostVisit::Verdict::Good ? Good : Bad;
        count(seen, +1);
    }
    int visited() const { return m_visited; }
    int good() const { return m_good; }
    int bad() const { return m_bad; }

private:
    enum : quint8 { None, Bad, Good };
    void count(quint8 seen, int delta)
    {
        if (seen == Good)
            m_good += delta;
        else if (seen == Bad)
            m_bad += delta;
    }

    std::vector<quint8> m_seen{None};
    int m_visited = 0;
    int m_good = 0;
    int m_bad = 0;
};
