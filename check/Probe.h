// The check a visit asks of a host, one request at a time: where the requests go, and what
// each came to as typed values, whatever the kind of check.
#pragma once

#include "check/CheckSettings.h"
#include "iplist/HostVisit.h"
#include "iplist/IpAddress.h"

#include <QString>
#include <functional>
#include <memory>

// How the visit's requests go out, taken from the claim (the entry and its parameters).
struct ProbeSetup
{
    QString target; // the entry's IP Number: an address, a name to resolve, or a check's form
    int bytes = 32; // the payload of a request, where the kind has one
    int timeoutMs = 1000;
    bool preferIPv6 = false; // a name with both kinds of address is checked at its IPv6 one
    // The HTTP(S) checks' settings of the claim; null: the defaults.
    std::shared_ptr<const CheckSettings> checks{};
};

// One request's outcome.
struct ProbeResult
{
    // 0: the request was answered; otherwise the failure's outcome code. ICMP echo: the echo
    // facility's (11010 timed out, 11003 host unreachable, 11018 bad destination, ...); the
    // connection checks': those and CheckOutcome's.
    int outcome = 0;
    // Who answered; for a failure, who reported it where that is known (a router's ICMP
    // message, the server of an HTTP status not expected), else no address.
    IpAddress from;
    int roundTripMs = 0; // whole milliseconds, rounded down
    int roundTripUs = 0; // the same in microseconds
    // The connection checks: the request's phases, its answer's HTTP status (0: none) and the
    // earliest expiry of the certificates the server sent (seconds since the epoch; 0: none).
    CheckPhases phases{};
    int httpStatus = 0;
    qint64 certExpiry = 0;

    bool answered() const { return outcome == 0; }
};

// One instance per worker thread, opened on it and used only there, as the echo facility is.
// A request blocks up to the setup's timeout (plus resolving the target).
class Probe
{
public:
    virtual ~Probe() = default;

    // The kind of check of the last prepared target (a probe may serve more than one kind).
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
// One probe of HTTP serves HTTPS too: a worker opens one of each of ICMP echo, TCP and HTTP,
// when it first needs it.
using ProbeOpener = std::function<std::unique_ptr<Probe>(CheckKind kind)>;
