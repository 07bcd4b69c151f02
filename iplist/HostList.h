// The hosts of the list in use: the entries with their identity and their last visit, the one
// store that the ping workers, the lookups, the reload and the views share.
#pragma once

#include "iplist/HostKey.h"
#include "iplist/HostTable.h"

#include <QObject>
#include <memory>

// Window thread only: the workers reach it through their handed-over steps. Every write goes
// through the few operations below, and each one announces what it changed, so that a view,
// a history or an exporter can follow the list without knowing who wrote it.
class HostList : public QObject
{
    Q_OBJECT
public:
    enum class Change { Held, Visit, Name, Number };
    Q_ENUM(Change)

    explicit HostList(QObject *parent = nullptr);

    const HostTable &table() const { return m_table; }
    int IPCount() const { return m_table.IPCount; }
    int CommentCount() const { return m_table.CommentCount; }
    int hostCount() const { return m_table.hostCount(); }
    // Whether any host is pinged (its IP Number is an address or a name, not another check's
    // form): only then do the workers need the ICMP echo facility.
    bool hasEchoHosts() const;
    // Entry index (1..IPCount); out of range gives an empty entry.
    const TIPadr &entry(int index) const;
    bool validIndex(int index) const { return index >= 1 && index <= m_table.IPCount; }
    // The index of the host with this identity, 0 when the list has none.
    int indexOf(quint64 id) const;
    // Each host's key by its identity: the one rule the history, the events and the metrics
    // know a host by (HostKey). Never changed once made, so that what waits for a writer may
    // keep it; a new list makes new keys, the kept identities keeping theirs. Made when first
    // asked for, and from then on with every new list.
    const std::shared_ptr<const HostKeys> &keys() const;
    HostKey keyOf(quint64 id) const { return keys()->value(id); }

    // Replaces the whole list at once with a parsed table. A host whose name and number stood
    // in the list before keeps its identity (the first such host of the old list goes to the
    // first of the new, and so on); every other entry gets a new one. Nothing is visited yet.
    void replace(HostTable table);
    // A worker takes the host (Busy 1) or gives it back without a visit.
    void setHeld(int index, bool held);
    // The visit's result: the entry's last visit becomes visit and the host is given back.
    // Name and number stay as they are now: a lookup may have changed them meanwhile.
    void publishVisit(int index, const HostVisit &visit);
    // A lookup's answer.
    void setIPName(int index, const QString &name);
    void setIPNumber(int index, const QString &number);

Q_SIGNALS:
    void aboutToBeReplaced();
    void replaced();
    void entryChanged(int index, HostList::Change change);
    void hostCountChanged(int count);

private:
    HostTable m_table;
    quint64 m_lastId = 0;
    mutable std::shared_ptr<const HostKeys> m_keys; // null until asked for
};
