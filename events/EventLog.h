// Where the events of host state changes are kept: the log the Events pane reads at start and
// every event is appended to.
#pragma once

#include "events/HostEvent.h"

#include <QString>

// Kept small so that the events can move into another store (the history database) without
// their users noticing.
class EventLog
{
public:
    virtual ~EventLog() = default;

    // Appends events in their order, all or none. False with errorString() on a failure.
    virtual bool append(const HostEvents &events) = 0;
    // At most limit events, the newest first.
    virtual HostEvents newest(int limit) = 0;
    virtual QString errorString() const = 0;
};
