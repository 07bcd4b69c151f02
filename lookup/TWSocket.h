// The asynchronous resolver: forward and reverse name lookups whose completions arrive on
// the window thread.
#pragma once

#include "lookup/ResolverBackend.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

// Raised by a start that the resolver refuses. what() is the user-facing text in UTF-8;
// errorCode() is 10022 for a text the resolver will not look up, or the system's error
// number when the system could not start the lookup.
class TWSocketException : public std::runtime_error
{
public:
    TWSocketException(const QString &message, int errorCode);
    QString message() const { return QString::fromUtf8(what()); }
    int errorCode() const noexcept { return m_errorCode; }

private:
    int m_errorCode;
};

class TWSocket;
// The completion event: the resolver that completed, and 0 or an error number (DnsError).
using TDnsLookupDone = std::function<void(TWSocket *Sender, quint16 ErrCode)>;

// Threading contract: a resolver is created, used and destroyed on the window thread only.
// The lookups run elsewhere (the backend decides where); their answers come back through
// the window thread's event queue and are dropped there if the lookup was abandoned in the
// meantime or the resolver is gone. OnDnsLookupDone is therefore always called on the window
// thread: from the event queue for a lookup that ran in the background, and at once, inside
// the call, for a forward lookup of a dotted address and for CancelPendingLookup.
//
// An error escaping the handler of an at-once completion leaves the starting or cancelling
// call with it. One escaping the handler of a completion from the event queue (typically a
// start the handler makes and the resolver refuses) is dropped, since nothing could catch
// it there. OnDnsLookupDone is a plain callback rather than a signal so that the at-once
// errors travel through it safely.
class TWSocket : public QObject
{
    Q_OBJECT
public:
    // Looks names up through the system's resolver.
    explicit TWSocket(QObject *parent = nullptr);
    // Looks names up through the given backend (tests script one).
    explicit TWSocket(std::shared_ptr<ResolverBackend> backend, QObject *parent = nullptr);
    ~TWSocket() override;

    TDnsLookupDone OnDnsLookupDone;
    // Forward lookups of names ask for their IPv6 addresses first, their IPv4 ones only when
    // they have none; IPv4 first when false (the default).
    bool PreferIPv6 = false;

    // Starts a forward lookup. Refuses an empty text ("DNS lookup: invalid host name."). A
    // dotted or IPv6 address completes at once with the address as the system writes it.
    void DnsLookup(const QString &HostName);
    // Starts a reverse lookup. Refuses an empty text and one of 257 characters or more
    // ("ReverseDnsLookup: Invalid host name."); an IPv6 address is looked up under ip6.arpa.
    // A text that is neither a dotted nor an IPv6 address is not
    // asked of the system and completes later with 11001.
    void ReverseDnsLookup(const QString &HostAddr);
    // Abandons the pending lookup, if any, and completes it at once with 10004.
    void CancelPendingLookup();

    // The answer of the last successful lookup; read it during the completion.
    const QStringList &DnsResultList() const { return m_results; }
    bool isLookupPending() const { return m_pendingId != 0; }

private:
    struct Link;

    void prepareStart();
    // Makes the next lookup the pending one and gives the function that answers it.
    LookupReply newLookup();
    void startInBackground(const LookupRequest &request);
    void deliver(quint64 id, const LookupAnswer &answer);
    void complete(quint16 ErrCode);

    std::shared_ptr<ResolverBackend> m_backend;
    // Shared with the reply functions handed to the backend, which may outlive this object.
    std::shared_ptr<Link> m_link;
    QStringList m_results;
    // Every start gets a new id; an answer counts only while its id is the pending one.
    quint64 m_lastId = 0;
    quint64 m_pendingId = 0;
};
