// The ICMP echo facility: one blocking echo request at a time, one instance per thread.
#pragma once

#include "iplist/IpAddress.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <stdexcept>

// Raised when an instance cannot be opened; what() is the user-facing text, one of
// "Error initialising Winsock", "Unable to register icmp.dll", "Error loading dll functions"
// and "Unable to get ping handle" (the only one this platform gives). Where the system named
// another reason than a refusal (no descriptor left, no memory), the text adds it and
// systemError() gives its errno.
class TICMPException : public std::runtime_error
{
public:
    explicit TICMPException(const char *text, int systemError = 0)
        : std::runtime_error(text), m_systemError(systemError)
    {}
    explicit TICMPException(const std::string &text, int systemError = 0)
        : std::runtime_error(text), m_systemError(systemError)
    {}
    // The errno of the call that failed; 0 when none is known.
    int systemError() const { return m_systemError; }

private:
    int m_systemError = 0;
};

// Whether an echo that could not be opened was refused by the machine (EPERM or EACCES, or no
// reason known): every later try fails the same way until someone gives the program leave.
// Any other reason (EMFILE, ENFILE, ENOBUFS, ...) passes with the load that caused it.
bool echoOpenRefused(int systemError);

struct EchoReply
{
    IpAddress SourceAddress; // who answered
    int RoundTripMs = 0;     // whole milliseconds, rounded down
    int RoundTripUs = 0;     // the same in microseconds, rounded down (monotonic clock)
};

// Outcome codes with a meaning the callers rely on.
namespace EchoOutcome {
constexpr int NoError = 0;
constexpr int TimedOut = 11010;
constexpr int BadDestination = 11018;
} // namespace EchoOutcome

class IcmpEcho
{
public:
    virtual ~IcmpEcho() = default;

    int DataSize = 56;
    int TimeoutMs = 4000;
    int TTL = 64; // the hop limit of a request to an IPv6 address
    // A name with both IPv4 and IPv6 addresses is pinged at its first IPv6 one; by default at
    // its first IPv4 one. A name with addresses of one family only is pinged at those.
    bool PreferIPv6 = false;

    // A text different from the current target marks the target unresolved.
    virtual void SetTarget(const QString &target) = 0;
    // Resolves an unresolved target, sends one request and waits at most TimeoutMs.
    virtual void SendEcho() = 0;
    virtual int Outcome() const = 0;
    virtual EchoReply LastReply() const = 0;
    // The address the last request was sent to: for a name, the address it resolved to for
    // that request; no address when nothing was sent.
    virtual IpAddress TargetAddress() const = 0;

    QString OutcomeText() const { return outcomeText(Outcome()); }
    static QString outcomeText(int code);
    // Dotted-decimal text of an address in host byte order.
    static QString dotted(quint32 address);
};

// Opens a new instance (OpenEcho); throws TICMPException. Dropping the instance closes it
// (CloseEcho). Workers get one of these so that tests can script the facility.
using EchoOpener = std::function<std::unique_ptr<IcmpEcho>()>;
