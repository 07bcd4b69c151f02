// DNS and RevDNS over the host list.
#include "lookup/DnsWalk.h"

#include "common/Pump.h"
#include "iplist/CheckTarget.h"
#include "iplist/HostList.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
#include <utility>

// Marks a handling of the walk from its beginning to its end, however it ends. Handlings
// nest where a completion arrives inside a start or cancel call; the outermost one hands over.
class DnsWalk::Handling
{
public:
    explicit Handling(DnsWalk &walk) : m_walk(walk) { ++walk.m_handlingDepth; }
    ~Handling()
    {
        if (--m_walk.m_handlingDepth == 0)
            m_walk.handOver();
    }
    Handling(const Handling &) = delete;
    Handling &operator=(const Handling &) = delete;

private:
    DnsWalk &m_walk;
};

DnsWalk::DnsWalk(HostList &hosts, QObject *parent)
    : QObject(parent), m_hosts(hosts), m_socket(std::make_unique<TWSocket>())
{
    bindSocket();
}

DnsWalk::DnsWalk(HostList &hosts, std::shared_ptr<ResolverBackend> backend, QObject *parent)
    : QObject(parent), m_hosts(hosts), m_socket(std::make_unique<TWSocket>(std::move(backend)))
{
    bindSocket();
}

DnsWalk::~DnsWalk()
{
    // The resolver goes first, so that nothing of it can reach a half-destroyed walk.
    m_socket.reset();
}

void DnsWalk::setResolverBackend(std::shared_ptr<ResolverBackend> backend)
{
    m_socket = std::make_unique<TWSocket>(std::move(backend));
    bindSocket();
}

void DnsWalk::bindSocket()
{
    m_socket->OnDnsLookupDone = [this](TWSocket *Sender, quint16 ErrCode) {
        WSocketDnsLookupDone(Sender, ErrCode);
    };
}

void DnsWalk::Button_DNSClick()
{
    if (m_dnsEnabled)
        start(true);
}

void DnsWalk::Button_RevDNSClick()
{
    if (m_revDnsEnabled)
        start(false);
}

void DnsWalk::start(bool forward)
{
    Q_ASSERT(QThread::currentThread() == thread());
    const Handling handling(*this);
    if (m_hosts.hostCount() <= 0)
        return;
    // Bounded by the list, should the counts ever disagree with the entries.
    int first = 1;
    while (first <= m_hosts.IPCount() && isCommentRow(first - 1))
        ++first;
    if (first > m_hosts.IPCount())
        return;

    setIdleButtons(false);
    Q_EMIT focusListRequested();
    DnsIndex = first;
    DnsForward = forward;
    // The first host's row is not selected; every later one is, as the walk reaches it.
    if (startAndSeeAnswered())
        walkOn();
}

void DnsWalk::Button_CancelDNSClick()
{
    Q_ASSERT(QThread::currentThread() == thread());
    const Handling handling(*this);
    // The walk is over before the abandoned lookup's completion arrives inside the call, so
    // that its step logs the one 10004 line, ends the walk and starts nothing.
    setEnabled(m_cancelDnsEnabled, false, &DnsWalk::cancelDnsEnabledChanged);
    m_socket->CancelPendingLookup();
    DnsIndex = 1;
    setIdleButtons(true);
}

void DnsWalk::WSocketDnsLookupDone(TWSocket *Sender, quint16 ErrCode)
{
    Q_ASSERT(QThread::currentThread() == thread());
    Q_UNUSED(Sender)
    const Handling handling(*this);
    takeAnswer(ErrCode);
    if (m_inStart) {
        // Inside one of the walk's own start calls: its loop takes the walk on from here.
        m_answeredInStart = true;
        return;
    }
    walkOn();
}

void DnsWalk::takeAnswer(quint16 ErrCode)
{
    LookupResult result;
    result.purpose = DnsForward ? LookupResult::Purpose::Forward : LookupResult::Purpose::Reverse;
    result.index = DnsIndex;
    result.entryId = m_hosts.entry(DnsIndex).Id;
    result.query = m_query;
    result.errorCode = ErrCode;
    if (ErrCode == 0)
        result.answers = m_socket->DnsResultList();
    Q_EMIT answered(result);
    m_resultLines += qMax<qsizetype>(1, result.answers.size());
    m_results.append(result);
    if (ErrCode == 0) {
        const QStringList &results = result.answers;
        if (!results.isEmpty() && m_hosts.validIndex(DnsIndex)) {
            // A check's form keeps its text: its host was looked up, and is looked up again at
            // each of its requests.
            if (!DnsForward)
                m_hosts.setIPName(DnsIndex, results.first());
            else if (!checksHost(m_hosts.entry(DnsIndex)))
                m_hosts.setIPNumber(DnsIndex, results.first());
        }
    }
    // The skip stops on the last entry without looking at it; goesOn() does.
    ++DnsIndex;
    while (DnsIndex < m_hosts.IPCount() && isCommentRow(DnsIndex - 1))
        ++DnsIndex;
}

bool DnsWalk::goesOn() const
{
    return m_cancelDnsEnabled && DnsIndex <= m_hosts.IPCount() && !isCommentRow(DnsIndex - 1);
}

bool DnsWalk::startAndSeeAnswered()
{
    // Copied: the answer that comes inside the call writes into the entry.
    const TIPadr &entry = m_hosts.entry(DnsIndex);
    const QString text = queryOf(entry, DnsForward);
    m_query = text;
    // A name whose entry already holds an IPv6 address is asked for its IPv6 ones again.
    m_socket->PreferIPv6 = m_preferIPv6 || IpAddress::fromText(entry.IPNumber).isIPv6();
    m_inStart = true;
    m_answeredInStart = false;
    const auto leave = qScopeGuard([this] { m_inStart = false; });
    if (DnsForward)
        m_socket->DnsLookup(text);
    else
        m_socket->ReverseDnsLookup(text);
    return m_answeredInStart;
}

void DnsWalk::walkOn()
{
    // Answers that come inside their start calls (dotted entries, names the hosts file
    // knows) keep this loop going without a return to the event loop: once a frame, or once
    // the lines waiting would take the pane longer than a frame to append, it shows what the
    // walk has done so far and serves the window, so that a long list neither leaves the
    // window deaf nor holds up the ping workers' steps. A cancel served in there ends the walk
    // at the next test.
    constexpr qsizetype LinesPerFrame = 2048;
    QElapsedTimer frame;
    frame.start();
    while (goesOn()) {
        requestSelection(DnsIndex - 1);
        if (!startAndSeeAnswered())
            return;
        if (frame.elapsed() >= Pump::FrameMs || m_resultLines >= LinesPerFrame) {
            handOver();
            Pump::once();
            frame.restart();
        }
    }
    endWalk();
}

void DnsWalk::endWalk()
{
    requestSelection(-1);
    setIdleButtons(true);
}

void DnsWalk::requestSelection(int row)
{
    m_selectionRequested = true;
    m_selectedRow = row;
}

void DnsWalk::handOver()
{
    if (!m_results.isEmpty()) {
        m_resultLines = 0;
        Q_EMIT answersTaken(std::exchange(m_results, {}));
    }
    if (std::exchange(m_selectionRequested, false)) {
        if (m_selectedRow >= 0)
            Q_EMIT selectRowRequested(m_selectedRow);
        else
            Q_EMIT clearSelectionRequested();
    }
}

bool DnsWalk::checksHost(const TIPadr &entry)
{
    return CheckTarget::kindOf(entry.IPNumber) != CheckKind::IcmpEcho;
}

QString DnsWalk::queryOf(const TIPadr &entry, bool forward)
{
    // A TCP or HTTP(S) entry's host is what its requests go to, whichever way it is looked up;
    // a form without one falls back on the name.
    if (checksHost(entry)) {
        const CheckTarget target = CheckTarget::parse(entry.IPNumber);
        if (!target.host.isEmpty())
            return target.host;
        return entry.IPName;
    }
    return forward ? entry.IPName : entry.IPNumber;
}

bool DnsWalk::isCommentRow(int row) const
{
    // Out of range counts as a comment: the walk never steps onto it.
    return !m_hosts.validIndex(row + 1) || m_hosts.entry(row + 1).Comment;
}

void DnsWalk::setIdleButtons(bool idle)
{
    if (idle)
        setEnabled(m_cancelDnsEnabled, false, &DnsWalk::cancelDnsEnabledChanged);
    setEnabled(m_dnsEnabled, idle, &DnsWalk::dnsEnabledChanged);
    setEnabled(m_revDnsEnabled, idle, &DnsWalk::revDnsEnabledChanged);
    if (!idle)
        setEnabled(m_cancelDnsEnabled, true, &DnsWalk::cancelDnsEnabledChanged);
}

void DnsWalk::setEnabled(bool &field, bool value, void (DnsWalk::*changed)(bool))
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(this->*changed)(value);
    // Cancel DNS is enabled exactly while a walk runs.
    if (&field == &m_cancelDnsEnabled)
        Q_EMIT runningChanged(value);
}
