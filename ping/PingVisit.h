// One visit of a host: up to Per echo requests, summed up as the host's last visit.
#pragma once

#include "iplist/HostVisit.h"
#include "ping/PingParams.h"

#include <functional>

class IcmpEcho;

// Sends the visit's requests through echo (its target and sizes already set) and gives back
// the visit: the counts, the round trips and the status (the verdict is the publisher's). Only a
// request's outcome decides whether it failed; a reply counts as the host's own when it came from
// the address the request was sent to. A visit that neither got a reply from the host nor had a
// request fail keeps the status of before, the host's last visit. stopRequested is asked after each
// request.
HostVisit PingVisit(IcmpEcho &echo, const HostVisit &before, const PingParams &params,
                    const std::function<bool()> &stopRequested);

// The verdict a visit earns: bad below the status limit, good at or above it.
HostVisit::Verdict visitVerdict(int percent, int statusLimit);
