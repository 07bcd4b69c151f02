// Hands every published visit to the history's store.
#include "history/HistoryRecorder.h"

#include "history/HistorySample.h"
#include "history/HistoryStore.h"

HistoryRecorder::HistoryRecorder(HostList &hosts, HistoryStore &store, QObject *parent)
    : QObject(parent), m_hosts(hosts), m_store(store)
{
    m_keys = hosts.keys();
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

void HistoryRecorder::listReplaced()
{
    m_keys = m_hosts.keys();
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
