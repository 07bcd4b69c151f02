// The host table as the list text gives it: the entries, used 1-based.
#pragma once

#include "iplist/TIPadr.h"

#include <QList>

struct HostTable
{
    // Slot 0 exists and is never used; entries are 1..IPCount and the length always exceeds
    // IPCount (the parse grows it in steps of 100).
    QList<TIPadr> IPList;
    int IPCount = 0;      // entries, comments included
    int CommentCount = 0; // comment entries

    int hostCount() const { return IPCount - CommentCount; }
};
