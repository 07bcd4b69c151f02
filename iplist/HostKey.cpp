// The one rule of host identity.
#include "iplist/HostKey.h"

#include "iplist/HostTable.h"

#include <QSet>

HostKeys assignHostKeys(const HostTable &table, const HostKeys &known)
{
    HostKeys keys;
    keys.reserve(table.hostCount());
    // The keys given so far, in one table (not a set per name: a long list of distinct hosts
    // would make as many small tables).
    QSet<HostKey> taken;
    taken.reserve(table.hostCount());
    // Kept identities keep their keys; the new ones take the first occurrence left free.
    if (!known.isEmpty()) {
        for (int i = 1; i <= table.IPCount; ++i) {
            const TIPadr &entry = table.IPList[i];
            if (entry.Comment)
                continue;
            if (const auto old = known.constFind(entry.Id); old != known.constEnd()) {
                keys.insert(entry.Id, *old);
                taken.insert(*old);
            }
        }
    }
    for (int i = 1; i <= table.IPCount; ++i) {
        const TIPadr &entry = table.IPList[i];
        if (entry.Comment || keys.contains(entry.Id))
            continue;
        HostKey key{entry.IPName, entry.IPNumber, 0};
        while (taken.contains(key))
            ++key.occurrence;
        taken.insert(key);
        keys.insert(entry.Id, key);
    }
    return keys;
}
