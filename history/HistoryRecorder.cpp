// Hands every published visit to the history's store.
#include "history/HistoryRecorder.h"

#include "history/HistorySample.h"
#include "history/HistoryStore.h"

#include <QSet>

HistoryRecorder::HistoryRecorder(HostList &hosts, HistoryStore &store, QObject *parent)
    : QObject(parent), m_hosts(hosts), m_store(store)
{
    m_keys = std::make_shared<const QHash<quint64, HostKey>>(keysFor(hosts.table(), {}));
    connect(&hosts, &HostList::replaced, this, &HistoryRecorder::listReplaced);
    connect(&hosts, &HostList::entryChanged, this, &HistoryRecorder::entryChanged);
}

void HistoryRecorder::setEnabled(bool on)
{
    m_enabled = on;
    // Opened by the first visit; closed at once.
    if (!on)
        m_store.setRecording(false);
}

QHash<quint64, HostKey> HistoryRecorder::keysFor(const HostTable &table,
                                                 const QHash<quint64, HostKey> &known)
{
    QHash<quint64, HostKey> keys;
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

void HistoryRecorder::listReplaced()
{
    m_keys = std::make_shared<const QHash<quint64, HostKey>>(keysFor(m_hosts.table(), *m_keys));
}

void HistoryRecorder::entryChanged(int index, HostList::Change change)
{
    if (change != HostList::Change::Visit || !m_enabled)
        return;
    const TIPadr &entry = m_hosts.entry(index);
    const auto key = m_keys->constFind(entry.Id);
    if (key == m_keys->constEnd() || !entry.Visit.visited())
        return;
    if (!m_store.isRecording())
        m_store.setRecording(true);
    m_store.queueVisit(std::shared_ptr<const HostKey>(m_keys, &*key),
                       HistorySample::fromVisit(entry.Visit), entry.Id);
}
