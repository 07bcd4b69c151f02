// The damped state of every host of the list.
#include "events/HostStates.h"

HostStates::HostStates(HostList &hosts, QObject *parent) : QObject(parent), m_hosts(hosts)
{
    // The states follow the hosts by their keys from now on.
    hosts.keys();
    connect(&hosts, &HostList::entryChanged, this, &HostStates::visited);
    connect(&hosts, &HostList::aboutToBeReplaced, this, &HostStates::keepTracks);
    connect(&hosts, &HostList::replaced, this, &HostStates::rebuild);
    rebuild();
}

void HostStates::setDamping(int visits)
{
    m_damping = qBound(1, visits, MaxDamping);
}

const HostStates::Track &HostStates::track(int index) const
{
    static const Track none;
    return index >= 1 && index < static_cast<int>(m_tracks.size()) ? m_tracks[index] : none;
}

void HostStates::count(HostState state, int delta)
{
    if (state == HostState::Up)
        m_up += delta;
    else if (state == HostState::Down)
        m_down += delta;
}

void HostStates::visited(int index, HostList::Change change)
{
    if (change != HostList::Change::Visit || index < 1 ||
        index >= static_cast<int>(m_tracks.size()) || m_hosts.entry(index).Comment)
        return;
    judge(index);
}

void HostStates::judge(int index)
{
    const TIPadr &entry = m_hosts.entry(index);
    const HostVisit &visit = entry.Visit;
    HostState said = HostState::Unknown;
    if (visit.verdict == HostVisit::Verdict::Good)
        said = HostState::Up;
    else if (visit.verdict == HostVisit::Verdict::Bad)
        said = HostState::Down;
    if (said == HostState::Unknown)
        return;

    Track &t = m_tracks[index];
    if (said == t.state) {
        t.pending = HostState::Unknown;
        t.streak = 0;
        return;
    }
    if (t.pending != said) {
        t.pending = said;
        t.streak = 0;
        t.streakStartMs = visit.whenMs;
    }
    if (++t.streak < m_damping)
        return;

    const HostState before = t.state;
    count(before, -1);
    count(said, +1);
    t.state = said;
    t.sinceMs = t.streakStartMs;
    t.pending = HostState::Unknown;
    t.streak = 0;
    if (before != HostState::Unknown)
        t.lastChangeMs = visit.whenMs;
    Q_EMIT trackChanged(index);
    Q_EMIT countsChanged(m_up, m_down);
    const HostEvent event{visit.whenMs,   m_hosts.keyOf(entry.Id), entry.IPName,
                          entry.IPNumber, entry.Description,       before,
                          said,           VisitText::status(visit)};
    // The first state a host shows is no change: only what comes after it is.
    if (before == HostState::Unknown)
        Q_EMIT firstState(event);
    else
        Q_EMIT changed(event);
}

void HostStates::keepTracks()
{
    m_kept.clear();
    const HostKeys &keys = *m_hosts.keys();
    for (int index = 1; index < static_cast<int>(m_tracks.size()); ++index) {
        const auto key = keys.constFind(m_hosts.entry(index).Id);
        if (key != keys.constEnd() && m_tracks[index].state != HostState::Unknown)
            m_kept.insert(*key, m_tracks[index]);
    }
}

void HostStates::rebuild()
{
    const int count = m_hosts.IPCount();
    m_tracks.assign(static_cast<size_t>(count) + 1, Track{});
    m_up = m_down = 0;
    const HostKeys &keys = *m_hosts.keys();
    for (int index = 1; index <= count && !m_kept.isEmpty(); ++index) {
        const TIPadr &entry = m_hosts.entry(index);
        const auto kept = m_kept.constFind(keys.value(entry.Id));
        if (entry.Comment || kept == m_kept.cend())
            continue;
        // A streak is about visits in a row; the reload starts the row anew.
        Track &t = m_tracks[index];
        t = *kept;
        t.pending = HostState::Unknown;
        t.streak = 0;
        this->count(t.state, +1);
    }
    m_kept.clear();
    Q_EMIT countsChanged(m_up, m_down);
}
