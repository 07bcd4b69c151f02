// What the ping workers share.
#include "ping/PingPool.h"

#include "iplist/HostList.h"
#include "ping/ClaimBoard.h"

PingPool::PingPool(HostList &hosts, QObject *parent)
    : QObject(parent), m_hosts(hosts), m_checks(std::make_shared<const CheckSettings>())
{
    // A queued pool's board follows the list: its workers never read the list itself.
    connect(&m_hosts, &HostList::replaced, this, [this] {
        if (m_board)
            m_board->load(m_hosts);
        m_tally.reset(m_hosts.IPCount());
    });
    connect(&m_hosts, &HostList::entryChanged, this, [this](int index, HostList::Change change) {
        if (m_board && change == HostList::Change::Number)
            m_board->setTarget(index, m_hosts.entry(index).IPNumber);
    });
}

PingPool::~PingPool()
{
    // Workers still running find the board closed at their next claim and end; the visits
    // they hand over meanwhile find no pool and are dropped.
    if (m_board) {
        m_board->close();
        m_board->setPool(nullptr);
    }
}

void PingPool::setPublishing(Publishing publishing)
{
    if (publishing == this->publishing())
        return;
    if (publishing == Publishing::Waited) {
        m_board->close();
        m_board->setPool(nullptr);
        m_board.reset();
        return;
    }
    m_board = std::make_shared<ClaimBoard>();
    m_board->setPool(this);
    m_board->load(m_hosts);
}

void PingPool::beginPass()
{
    ClaimCursor = 0;
    if (m_board)
        m_board->startPass(m_params, m_preferIPv6, StopAtListEnd, m_checks);
    beginRound();
}

void PingPool::beginRound()
{
    m_tally.reset(m_hosts.IPCount());
}

void PingPool::publish(int index, const HostVisit &visit)
{
    countVisit();
    m_hosts.publishVisit(index, visit);
    m_tally.note(index, visit.verdict);
    // A pass that ends at the list's end is over when its workers are; one whose workers wrap
    // is counted in rounds over the list.
    if (!StopAtListEnd && m_tally.visited() >= m_hosts.hostCount())
        Q_EMIT roundCovered();
}

void PingPool::workerEnded(const QString &openError, int openErrno)
{
    setLiveWorkers(LiveWorkers - 1);
    if (!openError.isEmpty())
        reportOpenFailure(openError, openErrno);
}

void PingPool::setLiveWorkers(int count)
{
    if (count == LiveWorkers)
        return;
    // Stored before the signal, so a slot reading liveWorkers() gets the new count.
    LiveWorkers = count;
    Q_EMIT liveWorkersChanged(count);
}

void PingPool::countVisit()
{
    ++VisitCount;
    Q_EMIT visitCountChanged(VisitCount);
}

void PingPool::reportOpenFailure(const QString &text, int systemError)
{
    Q_EMIT echoOpenFailed(text, systemError);
}
