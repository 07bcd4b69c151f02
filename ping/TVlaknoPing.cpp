// One thread of the ping pool.
#include "ping/TVlaknoPing.h"

#include "iplist/CheckTarget.h"
#include "iplist/HostList.h"
#include "ping/IcmpEcho.h"
#include "ping/PingPool.h"
#include "ping/PingVisit.h"

#include <QCoreApplication>
#include <QThread>
#include <stdexcept>

namespace {

// What a request the facility gave up on shows.
constexpr int GeneralFailure = 11050;

void assertWindowThread()
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
}

// The slot of a kind's probe: one HTTP probe serves HTTPS too.
std::size_t probeSlot(CheckKind kind)
{
    switch (kind) {
    case CheckKind::IcmpEcho:
        break;
    case CheckKind::Tcp:
        return 1;
    case CheckKind::Http:
    case CheckKind::Https:
        return 2;
    }
    return 0;
}

} // namespace

TVlaknoPing::TVlaknoPing(PingPool &pool, ProbeOpener openProbe, bool openEcho)
    : m_pool(&pool), m_board(pool.board()), m_openProbe(std::move(openProbe)), m_openEcho(openEcho)
{}

Probe *TVlaknoPing::probeFor(CheckKind kind)
{
    std::unique_ptr<Probe> &probe = m_probes[probeSlot(kind)];
    if (probe)
        return probe.get();
    // Only the echo facility's failure ends the worker and is told: the other checks need
    // nothing of the machine's leave, and one that cannot be had fails its visits.
    const bool echo = kind == CheckKind::IcmpEcho;
    try {
        probe = m_openProbe(kind);
    } catch (const TICMPException &e) {
        if (echo) {
            m_openError = QString::fromLocal8Bit(e.what());
            m_openErrno = e.systemError();
        }
    } catch (const std::exception &e) {
        if (echo)
            m_openError = QString::fromLocal8Bit(e.what());
    }
    return probe.get();
}

void TVlaknoPing::body()
{
    // The echo facility is opened first, as ever: a worker that cannot have it ends before it
    // claims anything. A list of other checks only needs none.
    if (!m_openEcho || probeFor(CheckKind::IcmpEcho))
        m_board ? queuedLoop() : pingLoop();
    for (std::unique_ptr<Probe> &probe : m_probes)
        probe.reset();
    if (!m_board) {
        handOver([this] { ThreadEnded(); });
        return;
    }
    // After every visit this worker handed off, so the pass's end comes after its results.
    handOff([board = m_board, error = m_openError, errorNumber = m_openErrno] {
        if (PingPool *pool = board->pool())
            pool->workerEnded(error, errorNumber);
    });
}

void TVlaknoPing::visitEntry()
{
    const CheckKind kind = CheckTarget::kindOf(Entry.IPNumber);
    Probe *const probe = probeFor(kind);
    try {
        if (!probe)
            throw std::runtime_error("no probe");
        probe->prepare({Entry.IPNumber, Params.Bytes, Params.TimeOut, m_preferIPv6, m_checks});
        Entry.Visit = PingVisit(*probe, Entry.Visit, Params, [this] { return stopRequested(); });
    } catch (const std::exception &) {
        // The facility gave up on this request (or could not be had); the entry must still be
        // released.
        HostVisit failed;
        failed.check = kind;
        failed.requests = 1;
        failed.bad = 1;
        failed.failure = failed.statusValue = GeneralFailure;
        failed.status = HostVisit::Status::Failure;
        Entry.Visit = failed;
    }
    Percent = Entry.Visit.percent();
    ReplyAddress = Entry.Visit.replyFrom;
}

void TVlaknoPing::queuedLoop()
{
    ClaimBoard &board = *m_board;
    ClaimBoard::Claim claim;
    if (!board.releaseAndClaim({}, {}, &claim))
        return;
    for (;;) {
        Index = claim.index;
        Entry.IPNumber = claim.target;
        Params = claim.params;
        m_preferIPv6 = claim.preferIPv6;
        m_checks = claim.checks;
        Entry.Visit = HostVisit();
        Entry.Visit.status = claim.status;
        Entry.Visit.statusValue = claim.statusValue;
        // A stop that came while the claim was made: the host goes back unvisited.
        if (stopRequested()) {
            board.releaseAndClaim(claim, Entry.Visit, nullptr);
            break;
        }
        visitEntry();
        Entry.Visit.verdict = visitVerdict(Percent, Params.StatusLimit);
        // Handed over before the host is given back: the visits of one host are published
        // in the order they were made.
        if (!handOff([board = m_board, index = Index, visit = Entry.Visit] {
                if (PingPool *pool = board->pool())
                    pool->publish(index, visit);
            }))
            break; // the program is ending
        const bool claimsNext = !stopRequested();
        if (!board.releaseAndClaim(claim, Entry.Visit, claimsNext ? &claim : nullptr))
            break;
    }
    Index = 0;
}

void TVlaknoPing::pingLoop()
{
    if (!handOver([this] { ClaimNextIP(); }))
        return; // the program is ending
    for (;;) {
        if (Index == 0)
            return; // the claim found the end of the list and set the stop request
        visitEntry();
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
    // The pass start keeps workers fewer than hosts, so a claim that finds nothing free only
    // ends a worker that would otherwise search for ever (a list of comments only).
    if (nextClaim(pool.ClaimCursor, table.IPCount, pool.StopAtListEnd,
                  [&table](int at) { return table.IPList[at].Busy == 0; }) == 0) {
        requestStop();
        return;
    }
    Index = pool.ClaimCursor;
    hosts.setHeld(Index, true);
    Entry = hosts.entry(Index);
    Params = pool.params();
    m_preferIPv6 = pool.preferIPv6();
    m_checks = pool.checkSettings();
}

void TVlaknoPing::PublishResult()
{
    assertWindowThread();
    if (!m_pool)
        return;
    // The verdict with the status limit of the claim's parameters. Only the visit is written:
    // a name or address a lookup changed during the visit stays.
    Entry.Visit.verdict = visitVerdict(Percent, Params.StatusLimit);
    m_pool->publish(Index, Entry.Visit);
}

void TVlaknoPing::ThreadEnded()
{
    assertWindowThread();
    if (!m_pool)
        return;
    m_pool->workerEnded(m_openError, m_openErrno);
}
