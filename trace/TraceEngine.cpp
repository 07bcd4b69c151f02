// The Trace tab's logic.
#include "trace/TraceEngine.h"

#include "ping/IcmpAccess.h"

#include "trace/TVlaknoTrace.h"

#include <QCoreApplication>
#include <QScopedValueRollback>
#include <QThread>

namespace {

QString notFoundLine(int ErrCode)
{
    return QStringLiteral("NOT FOUND, ERROR #") + QString::number(ErrCode);
}

bool onWindowThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

TraceEngine::TraceEngine(std::shared_ptr<ResolverBackend> backend, EchoOpener opener,
                         std::function<PingParams()> params, QObject *parent)
    : QObject(parent), m_opener(std::move(opener)), m_params(std::move(params)),
      m_rows(new TraceRowModel(this))
{
    makeSocket(std::move(backend));
}

TraceEngine::~TraceEngine()
{
    // A worker outliving the engine would go on sending until its 64th hop with nobody to
    // show its answers to; its steps are dropped from here on.
    if (TraceThread)
        TraceThread->stop.store(true);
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
    m_opener = std::move(opener);
}

void TraceEngine::setResolverBackend(std::shared_ptr<ResolverBackend> backend)
{
    Q_ASSERT(!m_socket->isLookupPending());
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
    setStatusText(QStringLiteral("Searching ..."));
    m_rows->clearRows();
    if (AddIfAbsent(TraceHistory, m_destination))
        Q_EMIT traceHistoryChanged(TraceHistory);
    TraceResolving = true;
    HopNameIndex = 0;
    HopCount = 0;
    setLabelsText(QString());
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
        TraceThread->stop.store(true);
    setStatusText(QStringLiteral("Trace Cancelled"));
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
    if (ErrCode != 0) {
        // TraceResolving stays true: nothing is pending, and the next completion can only
        // come from the next Trace's own lookup.
        setLabelsText(QString());
        setStatusText(m_destination + QStringLiteral("  not found, error #") +
                      QString::number(ErrCode));
        Q_EMIT outputLine(notFoundLine(ErrCode));
        setTraceEnabled(true);
        return;
    }
    const QStringList &results = m_socket->DnsResultList();
    TraceTarget = results.isEmpty() ? m_destination : results.first();
    setLabelsText(TraceTarget);
    setStatusText(QStringLiteral("Starting Trace ..."));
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

void TraceEngine::hopNameDone(int ErrCode)
{
    const int row = HopNameIndex - 1;
    if (ErrCode != 0) {
        Q_EMIT outputLine(notFoundLine(ErrCode));
        m_rows->setImage(row, TraceRowModel::ImageNone);
    } else {
        const QStringList results = m_socket->DnsResultList();
        for (const QString &line : results)
            Q_EMIT outputLine(line);
        if (results.isEmpty()) {
            m_rows->setImage(row, TraceRowModel::ImageNone);
        } else {
            m_rows->setSubItem(row, TraceRowModel::SubIPName, results.first());
            m_rows->setImage(row, TraceRowModel::ImageNameFound);
        }
    }
    if (m_abandoning) {
        m_hopNameAbandoned = true;
    } else if (HopNameIndex < HopCount) {
        ++HopNameIndex;
        lookUpHopName();
    }
}

void TraceEngine::lookUpHopName()
{
    m_hopNameAbandoned = false;
    try {
        m_socket->ReverseDnsLookup(m_rows->subItem(HopNameIndex - 1, TraceRowModel::SubIPNumber));
    } catch (const TWSocketException &) {
        // The system would not take the lookup: the names rest at this row until the next hop
        // row wakes them; the trace itself goes on.
    }
}

void TraceEngine::ShowEchoResult(const QString &outcomeText)
{
    Q_ASSERT(onWindowThread());
    // Checked here rather than only by the worker: Cancel may have come between the worker's
    // look at its flag and this step, and "Trace Cancelled" must stay.
    if (TraceThread && TraceThread->stop.load())
        return;
    setStatusText(outcomeText);
}

void TraceEngine::AddHopRow(int ttl, const QString &replyAddress, int roundTripMs,
                            const QString &outcomeText)
{
    Q_ASSERT(onWindowThread());
    m_rows->appendRow({QString::number(ttl),
                       {replyAddress, replyAddress, QString::number(roundTripMs), outcomeText},
                       TraceRowModel::ImageNotYet});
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
    // The advice on leave only where leave was what failed.
    setStatusText(echoOpenRefused(systemError) ? echoOpenFailureText(reason) : reason);
}

void TraceEngine::FinishTrace()
{
    Q_ASSERT(onWindowThread());
    setCancelEnabled(false);
    setTraceEnabled(true);
    TraceThread.reset();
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

void TraceEngine::setStatusText(const QString &text)
{
    if (text == m_statusText)
        return;
    m_statusText = text;
    Q_EMIT statusTextChanged(text);
}

void TraceEngine::setLabelsText(const QString &text)
{
    if (text == m_labelsText)
        return;
    m_labelsText = text;
    Q_EMIT labelsTextChanged(text);
}
