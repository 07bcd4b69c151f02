// The claims of a pool whose workers do not wait for the main thread.
#include "ping/ClaimBoard.h"

#include "iplist/HostList.h"

void ClaimBoard::load(const HostList &hosts)
{
    std::vector<Slot> slots(size_t(hosts.IPCount()) + 1);
    for (int index = 1; index <= hosts.IPCount(); ++index) {
        const TIPadr &entry = hosts.entry(index);
        Slot &slot = slots[size_t(index)];
        slot.target = entry.IPNumber;
        slot.status = entry.Visit.status;
        slot.statusValue = entry.Visit.statusValue;
        slot.held = entry.Comment;
    }
    std::lock_guard lock(m_mutex);
    m_slots.swap(slots);
    m_cursor = 0;
}

void ClaimBoard::setTarget(int index, const QString &target)
{
    std::lock_guard lock(m_mutex);
    if (index >= 1 && size_t(index) < m_slots.size())
        m_slots[size_t(index)].target = target;
}

void ClaimBoard::startPass(const PingParams &params, bool preferIPv6, bool stopAtListEnd,
                           std::shared_ptr<const CheckSettings> checks)
{
    std::lock_guard lock(m_mutex);
    m_cursor = 0;
    m_params = params;
    m_checks = std::move(checks);
    m_preferIPv6 = preferIPv6;
    m_stopAtListEnd = stopAtListEnd;
}

void ClaimBoard::close()
{
    std::lock_guard lock(m_mutex);
    m_closed = true;
}

int ClaimBoard::cursor() const
{
    std::lock_guard lock(m_mutex);
    return m_cursor;
}

bool ClaimBoard::releaseAndClaim(const Claim &released, const HostVisit &visit, Claim *next)
{
    std::lock_guard lock(m_mutex);
    if (released.index >= 1 && size_t(released.index) < m_slots.size()) {
        Slot &slot = m_slots[size_t(released.index)];
        slot.held = false;
        slot.status = visit.status;
        slot.statusValue = visit.statusValue;
    }
    if (!next || m_closed)
        return false;
    const int count = int(m_slots.size()) - 1;
    const int index = nextClaim(m_cursor, count, m_stopAtListEnd,
                                [this](int at) { return !m_slots[size_t(at)].held; });
    next->index = index;
    if (index == 0)
        return false;
    Slot &slot = m_slots[size_t(index)];
    slot.held = true;
    next->target = slot.target;
    next->params = m_params;
    next->preferIPv6 = m_preferIPv6;
    next->checks = m_checks;
    next->status = slot.status;
    next->statusValue = slot.statusValue;
    return true;
}
