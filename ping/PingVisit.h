// One visit of a host: up to Per requests of its check, summed up as the host's last visit.
#pragma once

#include "iplist/HostVisit.h"
#include "ping/PingParams.h"

#include <functional>

class Probe;

// Asks probe (prepared for the host) for the visit's requests and gives back the visit: the
// kind of check, the counts, the round trips and the status (the verdict is the publisher's);
// of the connection checks also the last request's phases and HTTP status, and the
// certificate's expiry the visit last saw.
// Only a request's outcome decides whether it failed; a reply counts as the host's own when it
// came from the address the request was sent to. A visit that neither got a reply from the
// host nor had a request fail keeps the status of before, the host's last visit.
// stopRequested is asked after each request.
HostVisit PingVisit(Probe &probe, const HostVisit &before, const PingParams &params,
                    const std::function<bool()> &stopRequested);

// The verdict a visit earns: bad below the status limit, good at or above it.
HostVisit::Verdict visitVerdict(int percent, int statusLimit);
