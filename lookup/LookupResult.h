// One name lookup's answer as typed values: what was asked and for what, the answers and the
// completion code. The window's Output lines and vexmar-cli's answers are made from it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

struct LookupResult
{
    enum class Purpose : quint8 {
        Forward,     // DNS over the list: an entry's name, for its address
        Reverse,     // RevDNS over the list: an entry's number, for its name
        Destination, // the trace's destination, for the address to trace
        HopName,     // a trace hop's address, for its name
    };

    Purpose purpose = Purpose::Forward;
    // The list entry (1-based) the lookup was made for, and its identity; for a hop name the
    // hop's row (1-based). 0 for the trace's destination.
    int index = 0;
    quint64 entryId = 0;
    QString query;
    // A forward lookup's addresses in the order the system gave them; a reverse lookup's
    // official name, then the aliases. Empty after a failure.
    QStringList answers;
    quint16 errorCode = 0; // 0, or the resolver's error number (DnsError)

    bool found() const { return errorCode == 0; }
    bool operator==(const LookupResult &) const = default;
};

using LookupResults = QList<LookupResult>;
