// One visit of a host: up to Per echo requests, summed up as Status, Time and a percentage.
#pragma once

#include "iplist/TIPadr.h"
#include "ping/PingParams.h"

#include <functional>

class IcmpEcho;

// Sends the visit's requests through echo (its target and sizes already set) and writes the
// result texts into entry's Status and Time; gives back the success percentage. Only a
// request's outcome decides whether it is bad; a reply counts as the host's own only when
// its dotted source address is exactly entry.IPNumber. replyAddress receives the source of
// the last reply. stopRequested is asked after each request.
int PingVisit(IcmpEcho &echo, TIPadr &entry, const PingParams &params, QString &replyAddress,
              const std::function<bool()> &stopRequested);

// The row image a visit earns: bad below the status limit, good at or above it.
int visitImage(int percent, int statusLimit);
