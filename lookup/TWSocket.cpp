// The asynchronous resolver.
#include "lookup/TWSocket.h"

#include "lookup/DottedAddress.h"
#include "lookup/SystemResolverBackend.h"

#include <QThread>
#include <mutex>

namespace {
// An IPv6 address in any of its text forms, with optional blanks around it as a dotted one.
IpAddress ipv6Address(const QString &text)
{
    const IpAddress address = IpAddress::fromText(QStringView(text).trimmed());
    return address.isIPv6() ? address : IpAddress();
}
} // namespace

TWSocketException::TWSocketException(const QString &message, int errorCode)
    : std::runtime_error(message.toStdString()), m_errorCode(errorCode)
{}

// What a reply function reaches of its resolver. The lock makes "is the resolver still
// there" and "post the answer to it" one step, so that no answer is posted to a resolver
// being destroyed; answers posted before that are discarded with the resolver's events.
struct TWSocket::Link
{
    std::mutex mutex;
    TWSocket *target = nullptr;
};

TWSocket::TWSocket(QObject *parent) : TWSocket(std::make_shared<SystemResolverBackend>(), parent) {}

TWSocket::TWSocket(std::shared_ptr<ResolverBackend> backend, QObject *parent)
    : QObject(parent), m_backend(std::move(backend)), m_link(std::make_shared<Link>())
{
    m_link->target = this;
}

TWSocket::~TWSocket()
{
    std::lock_guard lock(m_link->mutex);
    m_link->target = nullptr;
}

void TWSocket::DnsLookup(const QString &HostName)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (HostName.isEmpty())
        throw TWSocketException(QStringLiteral("DNS lookup: invalid host name."),
                                DnsError::InvalidArgument);
    prepareStart();
    if (const std::optional<quint32> address = DottedAddress::parse(HostName)) {
        m_results.append(DottedAddress::format(*address));
        complete(0);
        return;
    }
    if (const IpAddress address = ipv6Address(HostName); address.isIPv6()) {
        m_results.append(address.text());
        complete(0);
        return;
    }
    LookupRequest request{LookupRequest::Forward, HostName, 0};
    request.ipv6 = PreferIPv6;
    startInBackground(request);
}

void TWSocket::ReverseDnsLookup(const QString &HostAddr)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (HostAddr.isEmpty() || HostAddr.size() >= 257)
        throw TWSocketException(QStringLiteral("ReverseDnsLookup: Invalid host name."),
                                DnsError::InvalidArgument);
    prepareStart();
    if (const std::optional<quint32> address = DottedAddress::parse(HostAddr)) {
        startInBackground({LookupRequest::Reverse, HostAddr, *address});
        return;
    }
    if (const IpAddress address = ipv6Address(HostAddr); address.isIPv6()) {
        LookupRequest request{LookupRequest::Reverse, HostAddr, 0};
        request.ipv6 = true;
        request.address6 = address.toIPv6();
        startInBackground(request);
        return;
    }
    // A name in place of an address: the system could only be asked about whatever its own
    // parser makes of it, so the lookup fails as a host that is not there, and it completes
    // later like every reverse lookup.
    newLookup()({DnsError::HostNotFound, {}});
}

void TWSocket::CancelPendingLookup()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_pendingId == 0)
        return;
    m_pendingId = 0;
    m_results.clear();
    complete(DnsError::Abandoned);
}

void TWSocket::prepareStart()
{
    // The pending lookup is abandoned without a completion; its answer, should it still come,
    // no longer matches the pending id.
    m_pendingId = 0;
    m_results.clear();
}

LookupReply TWSocket::newLookup()
{
    const quint64 id = ++m_lastId;
    m_pendingId = id;
    return [link = m_link, id](const LookupAnswer &answer) {
        std::lock_guard lock(link->mutex);
        if (TWSocket *target = link->target)
            QMetaObject::invokeMethod(
                target, [target, id, answer] { target->deliver(id, answer); },
                Qt::QueuedConnection);
    };
}

void TWSocket::startInBackground(const LookupRequest &request)
{
    if (const int refused = m_backend->start(request, newLookup())) {
        m_pendingId = 0;
        throw TWSocketException(QStringLiteral("%1: can't start DNS lookup, error #%2")
                                    .arg(request.text, QString::number(refused)),
                                refused);
    }
}

void TWSocket::deliver(quint64 id, const LookupAnswer &answer)
{
    if (id != m_pendingId)
        return;
    m_pendingId = 0;
    if (answer.ErrCode == 0)
        m_results = answer.results;
    try {
        complete(answer.ErrCode);
    } catch (...) {
        // Nothing above the event queue could take it: a start refused by a handler that
        // runs from here ends that handler and is dropped.
    }
}

void TWSocket::complete(quint16 ErrCode)
{
    // A copy, so that a handler may rebind the event while it runs.
    if (const TDnsLookupDone handler = OnDnsLookupDone)
        handler(this, ErrCode);
}
