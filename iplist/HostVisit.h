// A host's last visit as typed values, and the texts and pictures the Ping view makes of them.
#pragma once

#include "iplist/IpAddress.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// The kind of check a visit made of its host. Every kind answers a visit's requests with an
// outcome code of its own (0 answered), which the visit keeps as its failure.
enum class CheckKind : quint8 {
    IcmpEcho, // echo requests through the ICMP echo facility
};

struct HostVisit
{
    // The row's verdict: not visited since the list was shown, or the last visit below the
    // status limit (bad) or at or above it (good).
    enum class Verdict : quint8 { NotVisited, Bad, Good };
    // What the Status column says: nothing yet, " OK ", a share of replies, or the text of a
    // failed request's outcome. A visit that neither got a reply from the host nor had a
    // request fail keeps the status the host had before.
    enum class Status : quint8 { None, Ok, Share, Failure };

    CheckKind check = CheckKind::IcmpEcho;
    Verdict verdict = Verdict::NotVisited;
    Status status = Status::None;
    int statusValue = 0; // the share in percent, or the outcome code of the failure

    int requests = 0; // requests sent
    int good = 0;     // replies from the host itself
    int bad = 0;      // failed requests and replies from another address
    qint64 sumMs = 0; // round trips of every reply, the host's own or not
    int minMs = -1;   // shortest and longest round trip of a reply; -1: no reply
    int maxMs = -1;
    int failure = 0;     // outcome code of the visit's last failed request; 0: none failed
    IpAddress replyFrom; // source of the last reply; no address: no reply
    IpAddress target;    // where the requests went (a name's address); none: not resolved
    qint64 whenMs = 0;   // when the visit was published, ms since the epoch
    // The same in microseconds, for what is not bound to the Ping view's whole milliseconds.
    qint64 sumUs = 0;
    int minUs = -1;
    int maxUs = -1;
    // The round trip of each reply from the host itself in microseconds, in order (a latency
    // histogram takes every one of them; the sums and the extremes above take every reply).
    QList<int> ownRoundTripsUs;

    bool visited() const { return requests > 0; }
    // The share of replies from the host itself, 0..100.
    int percent() const { return good + bad > 0 ? good * 100 / (good + bad) : 0; }
    // The average round trip of the host's own replies (the sum takes every reply); -1 when
    // none came from the host.
    qint64 averageMs() const { return good > 0 ? sumMs / good : -1; }
    // The same average in microseconds.
    qint64 averageUs() const { return good > 0 ? sumUs / good : -1; }

    bool operator==(const HostVisit &) const = default;
};

namespace VisitText {
// The texts of an echo outcome code ("No error", "Request timed out", ..., "ICMP error #n").
QString outcome(int code);
// Status and Time as the Ping view shows them: "" before a visit; " OK ", "75 %" or a failure's
// text; the average round trip in ms or "----".
QString status(const HostVisit &visit);
QString time(const HostVisit &visit);
// Dotted-decimal text of an IPv4 address in host byte order.
QString dotted(quint32 address);
} // namespace VisitText
