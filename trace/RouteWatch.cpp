// A watched route.
#include "trace/RouteWatch.h"

#include "lookup/TWSocket.h"
#include "trace/TVlaknoRoute.h"

#include <QCoreApplication>
#include <QScopedValueRollback>
#include <QThread>

// Runs one watch at a time and keeps what it finds. start() clears the last watch's results and
// launches a worker, which reports back through roundDone, echoOpenFailed and finished. Each round
// updates the figures, samples and changes before it is announced, and queues new addresses for
// naming. The queue is worked off by lookUpNext and nameDone calling each other in turn, beside
// the rounds, so names may still arrive after the worker has ended.
RouteWatch::RouteWatch(std::shared_ptr<ResolverBackend> backend, EchoOpener opener, QObject *parent)
    : QObject(parent), m_opener(std::move(opener))
{
    makeSocket(std::move(backend));
}

RouteWatch::~RouteWatch()
{
    // A worker outliving the watch would go on probing with nobody to show its rounds to; its
    // steps are dropped from here on.
    if (m_worker)
        m_worker->requestStop();
}

void RouteWatch::makeSocket(std::shared_ptr<ResolverBackend> backend)
{
    // The old resolver goes first, along with its callback; on the first call the pointer is null
    // and nothing is deleted.
    delete m_socket;
    m_socket = new TWSocket(std::move(backend), this);
    m_socket->setObjectName(QStringLiteral("WSocket_Route"));
    m_socket->OnDnsLookupDone = [this](TWSocket *, quint16 ErrCode) { nameDone(ErrCode); };
}

void RouteWatch::setResolverBackend(std::shared_ptr<ResolverBackend> backend)
{
    Q_ASSERT(!m_socket->isLookupPending());
    makeSocket(std::move(backend));
}

std::shared_ptr<WorkerThread::Handle>
RouteWatch::start(const QString &target, const PingParams &params, int intervalMs, int rounds)
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    Q_ASSERT(!m_worker);
    {
        // The names of the last watch's addresses are no longer wanted.
        const QScopedValueRollback<bool> abandoning(m_abandoning, true);
        // Should the cancelling itself report a completion, nameDone sees the flag and returns, so
        // that no stale result is emitted and no further lookup starts. The queue is emptied only
        // afterwards.
        m_socket->CancelPendingLookup();
    }
    m_unnamed.clear();
    m_asked.clear();
    m_names.clear();
    m_naming = false;
    m_target = target;
    m_intervalMs = qBound(MinIntervalMs, intervalMs, MaxIntervalMs);
    m_stats.clear();
    m_changes.clear();
    m_lastRound = RouteRound();
    m_lastChanges.clear();
    m_samples.clear();
    auto *worker = new TVlaknoRoute(this, target, params, m_intervalMs, qMax(0, rounds), m_opener);
    // The handle is stored before started is emitted, so that isRunning() is already true for its
    // receivers and stop() reaches this worker.
    m_worker = worker->handle();
    Q_EMIT started(target);
    worker->start();
    return m_worker;
}

void RouteWatch::stop()
{
    if (m_worker)
        m_worker->requestStop();
}

bool RouteWatch::isNaming() const
{
    return !m_unnamed.isEmpty();
}

void RouteWatch::roundDone(const RouteRound &round)
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    m_lastRound = round;
    m_stats.addRound(round);
    // The figures were updated first because they may have dropped hops; the samples are cut to
    // the same length here, and probes beyond it are skipped below.
    if (m_samples.size() > m_stats.hops().size())
        m_samples.resize(m_stats.hops().size());
    for (const RouteProbe &probe : round.probes) {
        if (probe.ttl > m_stats.hops().size())
            continue;
        while (m_samples.size() < probe.ttl)
            m_samples.append(QList<RouteSample>());
        QList<RouteSample> &kept = m_samples[probe.ttl - 1];
        // Unanswered probes are kept as well, so that the graph can tell a silent round from one
        // that did not probe the hop.
        kept.append({round.startedMs, probe.answered(), probe.roundTripUs});
        if (kept.size() > KeptSamples)
            kept.removeFirst();
    }
    // Asked anew each round, so a changed setting acts on a running watch; without a function the
    // damping stays as it was.
    if (m_damping)
        m_changes.setDamping(m_damping());
    m_lastChanges = m_changes.addRound(round);
    for (const RouteProbe &probe : round.probes) {
        const QString text = probe.address.text();
        if (!probe.answered() || text.isEmpty())
            continue;
        // An address is queued once per watch, even if its lookup fails. When it turns up again
        // with a known name, the name is given once more, as it may now be at a hop that lacks it.
        if (!m_asked.contains(text)) {
            m_asked.insert(text);
            m_unnamed.append(probe.address);
        } else if (const auto name = m_names.constFind(text); name != m_names.cend()) {
            m_stats.setName(probe.address, *name);
        }
    }
    Q_EMIT roundAdded(round);
    if (!m_lastChanges.isEmpty())
        Q_EMIT routeChanged(m_lastChanges);
    // With a lookup pending, the new addresses just wait: its completion goes on to the next.
    if (!m_naming)
        lookUpNext();
}

void RouteWatch::lookUpNext()
{
    while (!m_unnamed.isEmpty()) {
        try {
            // Set before the call, since a completion inside it clears the flag; setting it
            // afterwards would mark a finished lookup as pending and hold up the queue.
            m_naming = true;
            // A completion may come at once, inside the call, and start the next itself.
            m_socket->ReverseDnsLookup(m_unnamed.constFirst().text());
            return;
        } catch (const TWSocketException &) {
            // The system would not take this lookup: the address stays unnamed.
            m_naming = false;
            m_unnamed.removeFirst();
        }
    }
}

void RouteWatch::nameDone(quint16 errorCode)
{
    if (m_abandoning || m_unnamed.isEmpty())
        return;
    // Taken off the queue before any signal goes out, so that receivers asking isNaming() no
    // longer count this address.
    const IpAddress address = m_unnamed.takeFirst();
    m_naming = false;
    LookupResult result;
    result.purpose = LookupResult::Purpose::HopName;
    result.query = address.text();
    result.errorCode = errorCode;
    if (errorCode == 0)
        result.answers = m_socket->DnsResultList();
    Q_EMIT lookupDone(result);
    if (!result.answers.isEmpty()) {
        m_names.insert(result.query, result.answers.first());
        const QList<int> named = m_stats.setName(address, result.answers.first());
        if (!named.isEmpty())
            Q_EMIT hopsNamed(named);
    }
    lookUpNext();
}

void RouteWatch::echoOpenFailed(const QString &reason, int systemError)
{
    Q_EMIT echoFailed(reason, systemError);
}

void RouteWatch::finished(bool reached, int lastOutcome)
{
    // Let go before the signal, so that a receiver of ended sees no running watch and may call
    // start() at once, which asserts that there is no worker.
    m_worker.reset();
    Q_EMIT ended(reached, lastOutcome);
}
