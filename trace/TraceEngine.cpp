// The Trace tab's logic.
#include "trace/TraceEngine.h"

#include "trace/RouteWatch.h"
#include "trace/TVlaknoTrace.h"

#include <QCoreApplication>
#include <QScopedValueRollback>
#include <QThread>

namespace {

bool onWindowThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

TraceEngine::TraceEngine(std::shared_ptr<ResolverBackend> backend, EchoOpener opener,
                         std::function<PingParams()> params, QObject *parent)
    : QObject(parent), m_opener(std::move(opener)), m_params(std::move(params))
{
    m_route = new RouteWatch(backend, m_opener, this);
    makeSocket(std::move(backend));
    bindRoute();
}

void TraceEngine::bindRoute()
{
    connect(m_route, &RouteWatch::roundAdded, this, [this](const RouteRound &round) {
        m_end.rounds = round.number;
        // Cancel's text stays, as for a trace's last attempt.
        if (!(TraceThread && TraceThread->stop.load()))
            setStatus(TraceStatus::Kind::Round, round.number, {}, round.reachedTtl());
    });
    connect(m_route, &RouteWatch::routeChanged, this, [this](const QList<RouteChange> &changes) {
        Q_EMIT routeChanged(m_end.destination, m_end.target, changes);
    });
    connect(m_route, &RouteWatch::lookupDone, this, &TraceEngine::lookupDone);
    connect(m_route, &RouteWatch::echoFailed, this,
            [this](const QString &reason, int error) { EchoOpenFailed(reason, error); });
    connect(m_route, &RouteWatch::ended, this,
            [this](bool reached, int lastOutcome) { FinishTrace(reached, lastOutcome); });
}

void TraceEngine::setRepeat(bool on)
{
    if (on == m_repeat)
        return;
    m_repeat = on;
    Q_EMIT repeatChanged(on);
}

void TraceEngine::setRouteInterval(int ms)
{
    ms = qBound(RouteWatch::MinIntervalMs, ms, RouteWatch::MaxIntervalMs);
    if (ms == m_routeIntervalMs)
        return;
    m_routeIntervalMs = ms;
    Q_EMIT routeIntervalChanged(ms);
}

TraceEngine::~TraceEngine()
{
    // A worker outliving the engine would go on sending until its 64th hop with nobody to
    // show its answers to; its steps are dropped from here on.
    if (TraceThread)
        TraceThread->requestStop();
}

void TraceEngine::makeSocket(std::shared_ptr<ResolverBackend> backend)
{
    delete m_socket;
    m_socket = new TWSocket(std::move(backend), this);
    m_socket->setObjectName(QStringLiteral("WSocket_Trace"));
    m_socket->OnDnsLookupDone = [this](TWSocket *Sender, quint16 ErrCode) {
        WSocket_TraceDnsLookupDone(Sender, ErrCode);
    };
}

void TraceEngine::setEchoOpener(EchoOpener opener)
{
    m_opener = opener;
    m_route->setEchoOpener(std::move(opener));
}

void TraceEngine::setResolverBackend(std::shared_ptr<ResolverBackend> backend)
{
    Q_ASSERT(!m_socket->isLookupPending());
    m_route->setResolverBackend(backend);
    makeSocket(std::move(backend));
}

bool TraceEngine::AddIfAbsent(QStringList &list, const QString &text)
{
    if (text.isEmpty() || list.contains(text, Qt::CaseSensitive))
        return false;
    list.append(text);
    return true;
}

void TraceEngine::setDestination(const QString &text)
{
    if (text == m_destination)
        return;
    m_destination = text;
    Q_EMIT destinationChanged(text);
}

void TraceEngine::Button_TraceClick()
{
    Q_ASSERT(onWindowThread());
    if (!m_traceEnabled)
        return;
    // A hop-name lookup of the previous trace ends here as abandoned, on rows that are still
    // there, and must not go on to the next row.
    CancelPendingLookup();
    m_hopNameAbandoned = false;
    setTraceEnabled(false);
    setStatus(TraceStatus::Kind::Searching);
    m_hops.clear();
    Q_EMIT hopsCleared();
    if (AddIfAbsent(TraceHistory, m_destination))
        Q_EMIT traceHistoryChanged(TraceHistory);
    TraceResolving = true;
    HopNameIndex = 0;
    HopCount = 0;
    m_cancelled = false;
    m_echoError.clear();
    m_echoErrno = 0;
    m_end = TraceEnd();
    m_end.destination = m_destination;
    setShownTarget(QString());
    // A dotted address completes inside the call, so the worker may already run after it.
    m_socket->PreferIPv6 = m_preferIPv6;
    try {
        m_socket->DnsLookup(m_destination);
    } catch (const TWSocketException &refused) {
        Q_EMIT startRefused(refused.message());
        destinationDone(refused.errorCode());
    }
}

void TraceEngine::Button_TraceCancelClick()
{
    Q_ASSERT(onWindowThread());
    if (!m_cancelEnabled)
        return;
    setCancelEnabled(false);
    if (TraceThread && TraceThread->running.load())
        TraceThread->requestStop();
    m_cancelled = true;
    setStatus(TraceStatus::Kind::Cancelled);
}

void TraceEngine::CancelPendingLookup()
{
    Q_ASSERT(onWindowThread());
    const QScopedValueRollback<bool> abandoning(m_abandoning, true);
    m_socket->CancelPendingLookup();
}

void TraceEngine::resumeHopNames()
{
    Q_ASSERT(onWindowThread());
    if (m_hopNameAbandoned)
        lookUpHopName();
}

void TraceEngine::WSocket_TraceDnsLookupDone(TWSocket *Sender, quint16 ErrCode)
{
    Q_UNUSED(Sender);
    if (TraceResolving)
        destinationDone(ErrCode);
    else
        hopNameDone(ErrCode);
}

void TraceEngine::destinationDone(int ErrCode)
{
    LookupResult result;
    result.purpose = LookupResult::Purpose::Destination;
    result.query = m_destination;
    result.errorCode = quint16(ErrCode);
    if (ErrCode != 0) {
        // TraceResolving stays true: nothing is pending, and the next completion can only
        // come from the next Trace's own lookup.
        setShownTarget(QString());
        setStatus(TraceStatus::Kind::NotFound, ErrCode, m_destination);
        Q_EMIT lookupDone(result);
        setTraceEnabled(true);
        m_end.lookupError = ErrCode;
        Q_EMIT traceEnded(m_end);
        return;
    }
    const QStringList &results = m_socket->DnsResultList();
    result.answers = results;
    Q_EMIT lookupDone(result);
    TraceTarget = results.isEmpty() ? m_destination : results.first();
    m_end.target = TraceTarget;
    setShownTarget(TraceTarget);
    setStatus(TraceStatus::Kind::Starting);
    if (m_repeat)
        startWatch();
    else
        startWorker();
    // The worker's first step can only run when this thread pumps again, after this.
    TraceResolving = false;
    setCancelEnabled(true);
}

void TraceEngine::startWorker()
{
    const PingParams params = m_params ? m_params() : PingParams();
    auto *worker = new TVlaknoTrace(this, TraceTarget, params, m_opener);
    TraceThread = worker->handle();
    worker->start();
}

void TraceEngine::startWatch()
{
    const PingParams params = m_params ? m_params() : PingParams();
    m_watching = true;
    TraceThread = m_route->start(TraceTarget, params, m_routeIntervalMs, m_routeRounds);
}

void TraceEngine::hopNameDone(int ErrCode)
{
    const int row = HopNameIndex - 1;
    LookupResult result;
    result.purpose = LookupResult::Purpose::HopName;
    result.index = HopNameIndex;
    result.query = m_hops.value(row).address.text();
    result.errorCode = quint16(ErrCode);
    if (ErrCode == 0)
        result.answers = m_socket->DnsResultList();
    Q_EMIT lookupDone(result);
    if (row >= 0 && row < m_hops.size()) {
        TraceHop &hop = m_hops[row];
        if (result.answers.isEmpty()) {
            hop.naming = TraceHop::Naming::NotFound;
        } else {
            hop.name = result.answers.first();
            hop.naming = TraceHop::Naming::Found;
        }
        Q_EMIT hopChanged(row);
    }
    if (m_abandoning) {
        m_hopNameAbandoned = true;
    } else if (HopNameIndex < HopCount) {
        ++HopNameIndex;
        lookUpHopName();
    } else {
        Q_EMIT hopNamesRest();
    }
}

void TraceEngine::lookUpHopName()
{
    m_hopNameAbandoned = false;
    try {
        m_socket->ReverseDnsLookup(m_hops.value(HopNameIndex - 1).address.text());
    } catch (const TWSocketException &) {
        // The system would not take the lookup: the names rest at this row until the next hop
        // row wakes them; the trace itself goes on.
        Q_EMIT hopNamesRest();
    }
}

bool TraceEngine::isNamingHops() const
{
    return !TraceResolving && m_socket->isLookupPending();
}

void TraceEngine::ShowEchoResult(int outcome)
{
    Q_ASSERT(onWindowThread());
    // Checked here rather than only by the worker: Cancel may have come between the worker's
    // look at its flag and this step, and "Trace Cancelled" must stay.
    if (TraceThread && TraceThread->stop.load())
        return;
    setStatus(TraceStatus::Kind::Echo, outcome);
}

void TraceEngine::AddHopRow(int ttl, const IpAddress &replyAddress, int roundTripMs,
                            int roundTripUs, int outcome)
{
    Q_ASSERT(onWindowThread());
    TraceHop hop;
    hop.ttl = ttl;
    hop.address = replyAddress;
    hop.roundTripMs = roundTripMs;
    hop.roundTripUs = roundTripUs;
    hop.outcome = outcome;
    m_hops.append(hop);
    Q_EMIT hopAdded(int(m_hops.size()) - 1);
    ++HopCount;
    // The name lookups had reached the row before this one: that row is looked up again (a
    // pending lookup of it is restarted), and its completion moves on to this row. Lookups
    // further behind reach this row by themselves.
    if (HopCount == HopNameIndex + 1) {
        if (HopNameIndex == 0)
            HopNameIndex = 1;
        lookUpHopName();
    }
}

void TraceEngine::EchoOpenFailed(const QString &reason, int systemError)
{
    Q_ASSERT(onWindowThread());
    m_echoError = reason;
    m_echoErrno = systemError;
    setStatus(TraceStatus::Kind::NoEcho, systemError, reason);
}

void TraceEngine::FinishTrace(bool reached, int lastOutcome)
{
    Q_ASSERT(onWindowThread());
    setCancelEnabled(false);
    setTraceEnabled(true);
    TraceThread.reset();
    m_end.reached = reached;
    m_end.cancelled = m_cancelled;
    m_end.hops = m_watching ? int(m_route->stats().hops().size()) : HopCount;
    m_watching = false;
    m_end.lastOutcome = lastOutcome;
    m_end.echoError = m_echoError;
    m_end.echoErrno = m_echoErrno;
    Q_EMIT traceEnded(m_end);
}

void TraceEngine::setTraceEnabled(bool enabled)
{
    if (enabled == m_traceEnabled)
        return;
    m_traceEnabled = enabled;
    Q_EMIT traceEnabledChanged(enabled);
}

void TraceEngine::setCancelEnabled(bool enabled)
{
    if (enabled == m_cancelEnabled)
        return;
    m_cancelEnabled = enabled;
    Q_EMIT cancelEnabledChanged(enabled);
}

void TraceEngine::setStatus(TraceStatus::Kind kind, int code, const QString &text, int hop)
{
    const TraceStatus status{kind, code, text, hop};
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged(status);
}

void TraceEngine::setShownTarget(const QString &text)
{
    if (text == m_shownTarget)
        return;
    m_shownTarget = text;
    Q_EMIT shownTargetChanged(text);
}
