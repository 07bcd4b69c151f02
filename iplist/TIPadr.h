// One entry of the host table: a host of the list, or a comment line.
#pragma once

#include <QString>
#include <QtGlobal>

struct TIPadr
{
    QString IPName;      // host name as written; for a comment, the comment text
    QString IPNumber;    // what is pinged: a dotted address, or the name when none was given
    QString Status;      // status of the last visit
    QString Time;        // average round-trip time of the last visit, or "----"
    QString Description; // everything after the line's first ';', blanks kept
    quint8 Busy = 0;     // 1 for a comment for ever, and for a host while a worker holds it

    bool operator==(const TIPadr &) const = default;
};
