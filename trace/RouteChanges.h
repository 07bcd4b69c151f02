// Which address each hop of a watched route answers from, damped as the hosts' states are: a
// hop changes its address only when enough rounds in a row agree on another one, and each
// change is a "route changed" fact.
#pragma once

#include "iplist/IpAddress.h"
#include "trace/RouteStats.h"

#include <QList>
#include <QtGlobal>

struct RouteChange
{
    qint64 whenMs = 0; // when the round that made the change started, ms since the epoch
    int ttl = 0;
    IpAddress from;
    IpAddress to;

    bool operator==(const RouteChange &) const = default;
};

// A hop's first answering address is where it starts, no change. After that, an answer from
// another address counts for that address; Damping answers in a row from it change the hop.
// An answer from the hop's own address ends such a streak, and a round in which the hop was
// not probed or not answered says nothing, as a visit that is neither good nor bad says
// nothing of a host. A hop balanced over two routers thus changes only when one of them
// answers Damping rounds in a row.
class RouteChanges
{
public:
    void setDamping(int rounds);
    int damping() const { return m_damping; }

    // The changes the round makes, in TTL order.
    QList<RouteChange> addRound(const RouteRound &round);
    void clear();

    // The address hop ttl answers from now; none before its first answer.
    IpAddress current(int ttl) const;

private:
    struct Track
    {
        IpAddress current;
        IpAddress pending;
        int streak = 0;
    };

    int m_damping = 2;
    QList<Track> m_tracks; // index ttl - 1
};
