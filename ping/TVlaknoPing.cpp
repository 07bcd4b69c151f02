// One thread of the ping pool.
#include "ping/TVlaknoPing.h"

#include "iplist/HostList.h"
#include "ping/PingPool.h"
#include "ping/PingVisit.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// What a request the facility gave up on shows.
constexpr int GeneralFailure = 11050;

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
        Echo->PreferIPv6 = m_preferIPv6;
        try {
            Entry.Visit = PingVisit(*Echo, Entry.Visit, Params, [this] { return stopRequested(); });
        } catch (const std::exception &) {
            // The facility gave up on this request; the entry must still be released.
            HostVisit failed;
            failed.requests = 1;
            failed.bad = 1;
            failed.failure = failed.statusValue = GeneralFailure;
            failed.status = HostVisit::Status::Failure;
            Entry.Visit = failed;
        }
        Percent = Entry.Visit.percent();
        ReplyAddress = Entry.Visit.replyFrom;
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
    HostList &hosts = pool.hosts();
    const HostTable &table = hosts.table();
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
    hosts.setHeld(Index, true);
    Entry = hosts.entry(Index);
    Params = pool.params();
    m_preferIPv6 = pool.preferIPv6();
}

void TVlaknoPing::PublishResult()
{
    assertWindowThread();
    if (!m_pool)
        return;
    PingPool &pool = *m_pool;
    pool.countVisit();
    // The verdict with the status limit of the claim's parameters. Only the visit is written:
    // a name or address a lookup changed during the visit stays.
    Entry.Visit.verdict = visitVerdict(Percent, Params.StatusLimit);
    pool.hosts().publishVisit(Index, Entry.Visit);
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
