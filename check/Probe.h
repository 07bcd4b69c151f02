// The check a visit asks of a host, one request at a time: where the requests go, and what
// each came to as typed values, whatever the kind of check.
#pragma once

#include "iplist/HostVisit.h"
#include "iplist/IpAddress.h"

#include <QString>
#include <functional>
#include <memory>

// How the visit's requests go out, taken from the claim (the entry and its parameters).
struct ProbeSetup
{
    QString target; // the entry's IP Number: an address, or a name to resolve
    int bytes = 32; // the payload of a request, where the kind has one
    int timeoutMs = 1000;
    bool preferIPv6 = false; // a name with both kinds of address is checked at its IPv6 one
};

// One request's outcome.
struct ProbeResult
{
    // 0: the request was answered; otherwise the kind's failure code. ICMP echo: the echo
    // facility's outcome (11010 timed out, 11003 host unreachable, 11018 bad destination, ...).
    int outcome = 0;
    IpAddress from;      // who answered; meaningful when outcome is 0
    int roundTripMs = 0; // whole milliseconds, rounded down
    int roundTripUs = 0; // the same in microseconds

    bool answered() const { return outcome == 0; }
};

// One instance per worker thread, opened on it and used only there, as the echo facility is.
// A request blocks up to the setup's timeout (plus resolving the target).
class Probe
{
public:
    virtual ~Probe() = default;

    virtual CheckKind kind() const = 0;
    // Where and how the next requests go; a target other than the last is resolved again.
    virtual void prepare(const ProbeSetup &setup) = 0;
    virtual ProbeResult request() = 0;
    // Where the last request went: the address a name resolved to for it; none when nothing
    // was sent. A reply from there is the host's own.
    virtual IpAddress targetAddress() const = 0;
};

// Opens a worker's probe of the given kind on the worker's thread; throws a std::exception
// whose what() is the user-facing reason when it cannot (the echo facility's TICMPException).
using ProbeOpener = std::function<std::unique_ptr<Probe>(CheckKind kind)>;
