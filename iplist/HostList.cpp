// The hosts of the list in use.
#include "iplist/HostList.h"

#include "iplist/CheckTarget.h"

#include <QHash>
#include <QPair>
#include <utility>
#include <vector>

HostList::HostList(QObject *parent) : QObject(parent)
{
    m_table.IPList.resize(1);
}

const TIPadr &HostList::entry(int index) const
{
    static const TIPadr none;
    return validIndex(index) ? m_table.IPList[index] : none;
}

const std::shared_ptr<const HostKeys> &HostList::keys() const
{
    if (!m_keys)
        m_keys = std::make_shared<const HostKeys>(assignHostKeys(m_table, {}));
    return m_keys;
}

int HostList::indexOf(quint64 id) const
{
    for (int i = 1; i <= m_table.IPCount; ++i) {
        if (m_table.IPList[i].Id == id)
            return i;
    }
    return 0;
}

void HostList::replace(HostTable table)
{
    using Key = QPair<QString, QString>;
    // The old entries of each name and number in list order, as a chain through the old
    // list's indices (0 ends it): one table for the whole list, however long.
    QHash<Key, int> unclaimed;
    unclaimed.reserve(m_table.hostCount());
    std::vector<int> next(m_table.IPList.size(), 0);
    for (int i = m_table.IPCount; i >= 1; --i) {
        const TIPadr &old = m_table.IPList[i];
        if (!old.Comment) {
            int &first = unclaimed[Key(old.IPName, old.IPNumber)];
            next[i] = first;
            first = i;
        }
    }
    for (int i = 1; i <= table.IPCount; ++i) {
        TIPadr &entry = table.IPList[i];
        entry.Visit = {};
        entry.Busy = entry.Comment ? 1 : 0;
        entry.Id = 0;
        if (!entry.Comment && !unclaimed.isEmpty()) {
            const auto found = unclaimed.find(Key(entry.IPName, entry.IPNumber));
            if (found != unclaimed.end() && *found != 0) {
                entry.Id = m_table.IPList[*found].Id;
                *found = next[*found];
            }
        }
        if (entry.Id == 0)
            entry.Id = ++m_lastId;
    }
    Q_EMIT aboutToBeReplaced();
    m_table = std::move(table);
    if (m_table.IPList.isEmpty())
        m_table.IPList.resize(1);
    // Only once someone knows hosts by their keys do the keys follow the lists.
    if (m_keys)
        m_keys = std::make_shared<const HostKeys>(assignHostKeys(m_table, *m_keys));
    Q_EMIT replaced();
    Q_EMIT hostCountChanged(hostCount());
}

void HostList::setHeld(int index, bool held)
{
    if (!validIndex(index) || m_table.IPList[index].Comment)
        return;
    const quint8 busy = held ? 1 : 0;
    if (std::exchange(m_table.IPList[index].Busy, busy) != busy)
        Q_EMIT entryChanged(index, Change::Held);
}

void HostList::publishVisit(int index, const HostVisit &visit)
{
    if (!validIndex(index) || m_table.IPList[index].Comment)
        return;
    TIPadr &entry = m_table.IPList[index];
    entry.Visit = visit;
    entry.Busy = 0;
    Q_EMIT entryChanged(index, Change::Visit);
}

void HostList::setIPName(int index, const QString &name)
{
    if (!validIndex(index) || m_table.IPList[index].IPName == name)
        return;
    m_table.IPList[index].IPName = name;
    Q_EMIT entryChanged(index, Change::Name);
}

void HostList::setIPNumber(int index, const QString &number)
{
    if (!validIndex(index) || m_table.IPList[index].IPNumber == number)
        return;
    m_table.IPList[index].IPNumber = number;
    Q_EMIT entryChanged(index, Change::Number);
}

bool HostList::hasEchoHosts() const
{
    for (int index = 1; index <= m_table.IPCount; ++index) {
        const TIPadr &entry = m_table.IPList[index];
        if (!entry.Comment && CheckTarget::kindOf(entry.IPNumber) == CheckKind::IcmpEcho)
            return true;
    }
    return false;
}
