// One thread of the ping pool.
#include "ping/TVlaknoPing.h"

#include "iplist/HostTableModel.h"
#include "ping/PingPool.h"
#include "ping/PingVisit.h"

#include <QCoreApplication>
#include <QThread>

namespace {

void assertWindowThread()
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
}

} // namespace

TVlaknoPing::TVlaknoPing(PingPool &pool, EchoOpener openEcho)
    : m_pool(&pool), m_openEcho(std::move(openEcho))
{}

void TVlaknoPing::body()
{
    try {
        Echo = m_openEcho();
    } catch (const std::exception &e) {
        m_openError = QString::fromLocal8Bit(e.what());
    }
    if (Echo)
        pingLoop();
    Echo.reset();
    handOver([this] { ThreadEnded(); });
}

void TVlaknoPing::pingLoop()
{
    if (!handOver([this] { ClaimNextIP(); }))
        return; // the program is ending
    for (;;) {
        if (Index == 0)
            return; // the claim found the end of the list and set the stop request
        Echo->SetTarget(Entry.IPNumber);
        Echo->DataSize = qMax(0, Params.Bytes);
        Echo->TimeoutMs = qMax(0, Params.TimeOut);
        try {
            Percent =
                PingVisit(*Echo, Entry, Params, ReplyAddress, [this] { return stopRequested(); });
        } catch (const std::exception &e) {
            // The facility gave up on this request; the entry must still be released.
            Entry.Status = QString::fromLocal8Bit(e.what());
            Entry.Time = QStringLiteral("----");
            Percent = 0;
        }
        // The result and the next claim go over in one hand-over, the claim only when no stop
        // was requested: the steps run in the same order as with a wait for each, one wait
        // for the window thread per host instead of two.
        bool claimsNext = false;
        if (!handOver([this, &claimsNext] {
                PublishResult();
                claimsNext = !stopRequested();
                if (claimsNext)
                    ClaimNextIP();
            }))
            return;
        if (!claimsNext)
            return;
    }
}

void TVlaknoPing::ClaimNextIP()
{
    assertWindowThread();
    Index = 0;
    if (!m_pool) {
        requestStop();
        return;
    }
    PingPool &pool = *m_pool;
    HostTable &table = pool.hosts().table();
    // Looking at every entry once is enough: a longer search finds nothing free either. The
    // pass start keeps workers fewer than hosts, so this only ends a worker that would
    // otherwise search for ever (a list of comments only).
    for (int looked = 0;; ++looked) {
        if (looked >= table.IPCount) {
            requestStop();
            return;
        }
        if (pool.ClaimCursor < table.IPCount) {
            ++pool.ClaimCursor;
        } else if (pool.StopAtListEnd) {
            requestStop();
            return;
        } else {
            pool.ClaimCursor = 1;
        }
        if (table.IPList[pool.ClaimCursor].Busy == 0)
            break;
    }
    Index = pool.ClaimCursor;
    TIPadr &claimed = table.IPList[Index];
    claimed.Busy = 1;
    Entry = claimed;
    pool.hosts().setRowStateImage(Index - 1, HostTableModel::HeldStateImage);
    Params = pool.params();
}

void TVlaknoPing::PublishResult()
{
    assertWindowThread();
    if (!m_pool)
        return;
    PingPool &pool = *m_pool;
    HostTableModel &hosts = pool.hosts();
    HostTable &table = hosts.table();
    pool.countVisit();
    if (Index < 1 || Index > table.IPCount)
        return;
    // Only Status and Time: a name or address a lookup changed during the visit stays.
    TIPadr &published = table.IPList[Index];
    published.Status = Entry.Status;
    published.Time = Entry.Time;
    const int row = Index - 1;
    hosts.setRowImage(row, visitImage(Percent, Params.StatusLimit));
    hosts.setRowStateImage(row, HostTableModel::NoImage);
    hosts.setRowText(row, HostTableModel::StatusColumn, published.Status);
    hosts.setRowText(row, HostTableModel::TimeColumn, published.Time);
    published.Busy = 0;
}

void TVlaknoPing::ThreadEnded()
{
    assertWindowThread();
    if (!m_pool)
        return;
    m_pool->setLiveWorkers(m_pool->liveWorkers() - 1);
    if (!m_openError.isEmpty())
        m_pool->reportOpenFailure(m_openError);
}
