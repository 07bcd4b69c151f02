// A host's last visit as typed values, and the texts and pictures the Ping view makes of them.
#pragma once

#include "iplist/IpAddress.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// The kind of check a visit made of its host, as the entry's IP Number asks for it
// (CheckTarget). Every kind answers a visit's requests with an outcome code (0 answered) of the
// one set below, which the visit keeps as its failure.
enum class CheckKind : quint8 {
    IcmpEcho, // echo requests through the ICMP echo facility
    Tcp,      // a TCP connection to a port: "tcp:HOST:PORT"
    Http,     // an HTTP request of a URL: "http://..."
    Https,    // the same over TLS: "https://..."
};

// The outcome codes of the checks beside the echo facility's (11001 to 11255, of which the
// connection checks share 11002, 11003, 11005 unreachable, 11010 timed out and 11018 a host that
// cannot be resolved). Each has its text (VisitText::outcome) and its word (ExportWords).
namespace CheckOutcome {
// The echo facility's codes that the connection checks give too.
constexpr int NetUnreachable = 11002;
constexpr int HostUnreachable = 11003;
constexpr int NoResources = 11006;
constexpr int TimedOut = 11010;
constexpr int TtlExpired = 11013;
constexpr int BadDestination = 11018;
constexpr int GeneralFailure = 11050;
constexpr int Refused = 12001;          // "Connection refused": the host reset the connection
constexpr int Reset = 12002;            // "Connection reset": cut off after it was made
constexpr int ConnectFailed = 12003;    // "Connection failed": another reason of the system's
constexpr int EmptyReply = 12004;       // "Empty reply": closed without an answer
constexpr int BadReply = 12005;         // "Bad reply": an answer that is no HTTP
constexpr int TextNotFound = 12006;     // "Text not found": the body lacks the text asked for
constexpr int TooManyRedirects = 12007; // "Too many redirects"
constexpr int RedirectRefused = 12008;  // "Redirect refused": to another scheme than http(s)
// "HTTP 503": an answer whose status is not one of those expected; HttpStatus + the status.
constexpr int HttpStatus = 13000;
constexpr int HttpStatusEnd = 14000;
constexpr int TlsExpired = 14001;      // "TLS: certificate expired"
constexpr int TlsNameMismatch = 14002; // "TLS: name mismatch"
constexpr int TlsUntrusted = 14003;    // "TLS: certificate not trusted"
constexpr int TlsNotYetValid = 14004;  // "TLS: certificate not yet valid"
constexpr int TlsHandshake = 14005;    // "TLS: handshake failed"
constexpr int TlsCaFile = 14006;       // "TLS: bad CA file"
// An entry that asks for a check but cannot be one: nothing is sent.
constexpr int NoHost = 15001;         // "No host"
constexpr int NoPort = 15002;         // "No port"
constexpr int BadPort = 15003;        // "Bad port": not a number
constexpr int PortOutOfRange = 15004; // "Port out of range": not 1 to 65535
constexpr int BadHost = 15005;        // "Bad host": not a name, an IPv4 or a bracketed IPv6 address
constexpr int BadUrl = 15006;         // "Bad URL"

inline bool isHttpStatus(int code)
{
    return code > HttpStatus && code < HttpStatusEnd;
}
inline bool isTls(int code)
{
    return code >= TlsExpired && code <= TlsCaFile;
}
inline bool isBadEntry(int code)
{
    return code >= NoHost && code <= BadUrl;
}
} // namespace CheckOutcome

// How long each phase of a connection check's request took, in microseconds; -1 where the
// request had no such phase or did not get to it.
struct CheckPhases
{
    int lookupUs = -1;    // the name's lookup (none for an address)
    int connectUs = -1;   // the TCP handshake
    int tlsUs = -1;       // the TLS handshake
    int firstByteUs = -1; // from the request sent to the answer's first byte
    bool operator==(const CheckPhases &) const = default;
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
    // Who reported the last failed request when that is known: the router or host whose ICMP
    // message said it cannot be reached, the server that answered with a status not expected.
    IpAddress failureFrom;
    // The connection checks: the phases of the visit's last request; the HTTP status of its
    // answer (0: none); for HTTPS the earliest expiry of the certificates the server sent, in
    // seconds since the epoch (0: none seen).
    CheckPhases phases;
    int httpStatus = 0;
    qint64 certExpiry = 0;

    bool visited() const { return requests > 0; }
    // The share of replies from the host itself, 0..100.
    int percent() const { return good + bad > 0 ? good * 100 / (good + bad) : 0; }
    // The average round trip of the host's own replies (the sum takes every reply); -1 when
    // none came from the host.
    qint64 averageMs() const { return good > 0 ? sumMs / good : -1; }
    // The same average in microseconds.
    qint64 averageUs() const { return good > 0 ? sumUs / good : -1; }
    // Whole days from nowMs to the certificate's expiry (negative once it has expired).
    qint64 certDaysLeft(qint64 nowMs) const
    {
        return (certExpiry * 1000 - nowMs) / (24 * 3600 * 1000LL);
    }

    bool operator==(const HostVisit &) const = default;
};

namespace VisitText {
// The texts of an outcome code: the echo facility's ("No error", "Request timed out", ...,
// "ICMP error #n") and the connection checks' ("Connection refused", "HTTP 503", "TLS: name
// mismatch", "Bad URL", ...).
QString outcome(int code);
// "icmp", "tcp", "http" or "https".
QString checkWord(CheckKind kind);
// Status and Time as the Ping view shows them: "" before a visit; " OK ", "75 %" or a failure's
// text; the average round trip in ms or "----".
QString status(const HostVisit &visit);
QString time(const HostVisit &visit);
// Dotted-decimal text of an IPv4 address in host byte order.
QString dotted(quint32 address);
} // namespace VisitText
