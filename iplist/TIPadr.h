// One entry of the host table: a host of the list, or a comment line, with the last visit of
// the host as typed values.
#pragma once

#include "iplist/HostVisit.h"

#include <QString>
#include <QtGlobal>

struct TIPadr
{
    QString IPName;      // host name as written; for a comment, the comment text
    QString IPNumber;    // what is pinged: a dotted address, or the name when none was given
    QString Description; // everything after the line's first ';', blanks kept
    quint8 Busy = 0;     // 1 for a comment for ever, and for a host while a worker holds it
    bool Comment = false;
    // The host's identity in this run: kept by a reload that finds the same name and number
    // again, so that what is known about a host stays with it. 0 until the list gives one.
    quint64 Id = 0;
    // The last visit since the list was shown; the Status and Time texts are made from it.
    HostVisit Visit;

    bool operator==(const TIPadr &) const = default;
};
