// The trace's facts as typed values: a hop that answered, the state of a trace, and how it
// ended. The Trace tab's rows and texts and vexmar-cli's hops are made from them.
#pragma once

#include "iplist/IpAddress.h"

#include <QString>
#include <QtGlobal>

struct TraceHop
{
    // Whether the hop's name is known: its reverse lookup has not answered yet, found a name,
    // or failed or found none.
    enum class Naming : quint8 { Pending, Found, NotFound };

    int ttl = 0;         // the time-to-live of the attempt it answered
    IpAddress address;   // who answered
    QString name;        // its name, once found
    int roundTripMs = 0; // whole milliseconds, rounded down
    int roundTripUs = 0; // the same in microseconds
    int outcome = 0;     // the echo outcome of the attempt: 0, an answer
    Naming naming = Naming::Pending;

    bool operator==(const TraceHop &) const = default;
};

// What the trace is doing, or how its last attempt went (panel 1 of the Trace tab shows it).
struct TraceStatus
{
    enum class Kind : quint8 {
        None,      // nothing traced yet
        Searching, // the destination is being looked up
        NotFound,  // its lookup failed: text the destination as typed, code the error number
        Starting,  // found; the worker starts
        Echo,      // an attempt's echo outcome: code
        Cancelled, // Cancel was pressed
        NoEcho,    // the worker could not open its echo: text the reason, code its errno
        Round,     // a watched route's round is done: code its number, hop where the
                   // destination answered (0: it did not)
    };
    Kind kind = Kind::None;
    int code = 0;
    QString text;
    int hop = 0;

    bool operator==(const TraceStatus &) const = default;
};

// How a trace ended (its worker finished, or its destination was not found).
struct TraceEnd
{
    QString destination;    // as typed
    QString target;         // the address traced; empty when the destination was not found
    int lookupError = 0;    // the destination lookup's error number; 0: found
    bool reached = false;   // the destination itself answered
    bool cancelled = false; // Cancel ended it
    int hops = 0;           // hops that answered
    int lastOutcome = 0;    // the echo outcome of the last attempt; 0: it was answered
    QString echoError;      // why no echo could be opened; empty: it could
    int echoErrno = 0;      // the system's reason for it (see echoOpenRefused)
    int rounds = 0;         // a watched route's rounds; 0 for a trace

    bool operator==(const TraceEnd &) const = default;
};
