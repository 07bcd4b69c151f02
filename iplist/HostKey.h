// The one rule of host identity that the history, the events and the metrics share: a host is
// its name and number as the list wrote them and which of the list's entries with that name and
// number it is, so that two equal lines of a list stay two hosts.
#pragma once

#include <QHash>
#include <QHashFunctions>
#include <QString>

struct HostTable;

struct HostKey
{
    QString name;
    QString number;
    // 0 for the first entry of the list with this name and number, 1 for the second, ...
    int occurrence = 0;

    bool isNull() const { return name.isEmpty() && number.isEmpty(); }
    // The texts as the file keeps them: never null, which SQL would not compare equal.
    static QString stored(const QString &text) { return text.isNull() ? QStringLiteral("") : text; }
    bool operator==(const HostKey &) const = default;
};

inline size_t qHash(const HostKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.number, key.occurrence);
}

// The keys of a list's hosts by their identity (TIPadr's Id).
using HostKeys = QHash<quint64, HostKey>;

// The keys a list's hosts get, where known holds those of the identities seen before: a kept
// identity keeps its key, whatever a lookup did to its name or number meanwhile; a new one
// takes its name and number with the first occurrence no other host of the list has.
HostKeys assignHostKeys(const HostTable &table, const HostKeys &known);
