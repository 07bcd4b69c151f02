// Hands every published visit to the history's store.
#include "history/HistoryRecorder.h"

#include "history/HistorySample.h"
#include "history/HistoryStore.h"

#include <QPair>
#include <QSet>

HistoryRecorder::HistoryRecorder(HostList &hosts, HistoryStore &store, QObject *parent)
    : QObject(parent), m_hosts(hosts), m_store(store)
{
    m_keys = keysFor(hosts.table(), {});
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
    using Name = QPair<QString, QString>;
    QHash<quint64, HostKey> keys;
    keys.reserve(table.hostCount());
    QHash<Name, QSet<int>> taken;
    // Kept identities keep their keys; the new ones take the first occurrence left free.
    for (int i = 1; i <= table.IPCount; ++i) {
        const TIPadr &entry = table.IPList[i];
        if (entry.Comment)
            continue;
        if (const auto old = known.constFind(entry.Id); old != known.constEnd()) {
            keys.insert(entry.Id, *old);
            taken[Name(old->name, old->number)].insert(old->occurrence);
        }
    }
    for (int i = 1; i <= table.IPCount; ++i) {
        const TIPadr &entry = table.IPList[i];
        if (entry.Comment || keys.contains(entry.Id))
            continue;
        QSet<int> &used = taken[Name(entry.IPName, entry.IPNumber)];
        int occurrence = 0;
        while (used.contains(occurrence))
            ++occurrence;
        used.insert(occurrence);
        keys.insert(entry.Id, HostKey{entry.IPName, entry.IPNumber, occurrence});
    }
    return keys;
}

void HistoryRecorder::listReplaced()
{
    m_keys = keysFor(m_hosts.table(), m_keys);
}

void HistoryRecorder::entryChanged(int index, HostList::Change change)
{
    if (change != HostList::Change::Visit || !m_enabled)
        return;
    const TIPadr &entry = m_hosts.entry(index);
    const auto key = m_keys.constFind(entry.Id);
    if (key == m_keys.constEnd() || !entry.Visit.visited())
        return;
    if (!m_store.isRecording())
        m_store.setRecording(true);
    m_store.queueVisit(*key, HistorySample::fromVisit(entry.Visit));
}
