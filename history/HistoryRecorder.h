// Follows the host list and hands every published visit to the history's store.
#pragma once

#include "history/HostKey.h"
#include "iplist/HostList.h"

#include <QHash>
#include <QObject>
#include <memory>

class HistoryStore;

// Window thread only, like the list it follows. Each host is kept under the key the list gives
// it (HostList::keys, the one rule of host identity): its name and number as the list wrote
// them and which of the entries with them it is. A reload that keeps the host's identity keeps
// its key, whatever a lookup did to its name or number meanwhile, so the host keeps its history.
class HistoryRecorder : public QObject
{
    Q_OBJECT
public:
    HistoryRecorder(HostList &hosts, HistoryStore &store, QObject *parent = nullptr);

    // On: every visit from now on is kept (the file is opened at the first one). Off: the
    // file is written and closed, and visits are not kept.
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }

    // The key of the host with this identity; a null key for none of the list.
    HostKey keyOf(quint64 id) const { return m_keys->value(id); }

private:
    void listReplaced();
    void entryChanged(int index, HostList::Change change);

    HostList &m_hosts;
    HistoryStore &m_store;
    // Never changed once made: the visits waiting for the writer point into it, and keep it
    // while they wait.
    std::shared_ptr<const HostKeys> m_keys;
    bool m_enabled = true;
};
