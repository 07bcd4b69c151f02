// The texts the Trace tab makes of the trace's typed state.
#pragma once

#include "trace/TraceHop.h"

#include <QString>

namespace TraceTexts {
// Panel 1 of the Trace tab's status bar: "Searching ...", the destination and
// "  not found, error #" with the number, "Starting Trace ...", an attempt's echo outcome text,
// "Trace Cancelled", or why no echo could be opened (with the fix where ICMP is not allowed);
// for a watched route, after each round "Round 12, destination at hop 4" (or "destination not
// reached").
QString status(const TraceStatus &status);
} // namespace TraceTexts
