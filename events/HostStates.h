// The state of every host of the list, damped: a host changes state only when enough visits
// in a row agree, and each change is an event.
#pragma once

#include "events/HostEvent.h"
#include "iplist/HostList.h"

#include <QHash>
#include <QObject>
#include <vector>

// Follows the list's published visits on the window thread. A good visit speaks for up, a bad
// one for down. A host's first agreeing visits set its state without an event; after that, a
// change needs Damping visits in a row that agree on the other state, so a single lost visit
// does not flap. What is known of a host stays with its key (HostList::keys) over a reload.
class HostStates : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultDamping = 2;
    static constexpr int MaxDamping = 100;

    struct Track
    {
        HostState state = HostState::Unknown;
        HostState pending = HostState::Unknown; // what the visits since the last agreeing one say
        int streak = 0;                         // how many visits in a row said it
        qint64 streakStartMs = 0;               // when the first of them was published
        qint64 sinceMs = 0;      // when the host entered its state: the first visit that said it
        qint64 lastChangeMs = 0; // when its last change was made; 0: none since the start
    };

    // hosts must outlive the states.
    explicit HostStates(HostList &hosts, QObject *parent = nullptr);

    // Visits in a row that must agree, 1 to MaxDamping; streaks already counted stay.
    void setDamping(int visits);
    int damping() const { return m_damping; }

    // The track of entry index (1..IPCount); an empty one for others and for comments.
    const Track &track(int index) const;
    int upCount() const { return m_up; }
    int downCount() const { return m_down; }

Q_SIGNALS:
    // A host changed state after its first one was set.
    void changed(const HostEvent &event);
    // A host's first state was set (from is Unknown): no change, the state the host starts in.
    void firstState(const HostEvent &event);
    // Entry index's state, its since or its last change time changed.
    void trackChanged(int index);
    void countsChanged(int up, int down);

private:
    void visited(int index, HostList::Change change);
    void judge(int index);
    void keepTracks();
    void rebuild();
    void count(HostState state, int delta);

    HostList &m_hosts;
    int m_damping = DefaultDamping;
    std::vector<Track> m_tracks;  // by entry index; [0] is unused
    QHash<HostKey, Track> m_kept; // over a replace, by key
    int m_up = 0;
    int m_down = 0;
};
