// vexmar-cli trace --cycles N / --nonstop: the route watched round after round, reported per
// hop as users know it from mtr --report, or one JSON object per round.
#pragma once

#include "cli/MetricsOptions.h"
#include "cli/Records.h"

#include <QString>

class RouteStats;
class TraceEngine;
struct TraceEnd;

namespace Cli {

class Output;
class SetupValues;
class SubcommandParser;

struct RouteOptions
{
    int cycles = 0; // 0: --nonstop
    int intervalMs = 1000;
    int damping = 2; // rounds in a row that make a hop's new address a change
    MetricsOptions metrics;
};

// --cycles, --nonstop, --interval and the metrics server's options.
void addRouteOptions(SubcommandParser &parser);
// Whether the command line asks for a watched route; throws UsageError when it asks for both
// kinds of end, or gives what only a watch takes without one.
bool watchesRoute(const SubcommandParser &parser);
// The watch's options, over the settings file's sections Route and Events (--settings).
RouteOptions readRouteOptions(const SubcommandParser &parser);

// The report's rows: per hop its number, host, loss, probes and round trips. forTable: the
// table's texts (one decimal, the loss with "%"), else typed values for CSV and JSON.
Records routeRecords(const RouteStats &stats, bool forTable);

// Watches the route to destination, prints what format asks for and gives the exit status:
// 0 when the destination answered in the last round, 1 when it did not (or a run of --cycles
// was cut short by a signal).
int watchRoute(const QString &destination, const RouteOptions &options, const SetupValues &setup,
               Format format, Output &output);

// Why a trace or a watch had no echo to tell of: its destination was not found, or no echo
// could be opened (with the fix where ICMP is not allowed); empty when it had.
QString traceFailure(const TraceEnd &end);

// What the trace command and the watch tell on stderr as they go: the hops' names as they come,
// the destination's failure, a refused start.
void tellTraceLookups(TraceEngine &trace);
// Presses Trace for destination and serves the event loop until the trace (or the watch) has
// ended and the names of its hops are all in; SIGINT and SIGTERM press Cancel meanwhile. True
// when a signal did.
bool traceToTheEnd(TraceEngine &trace, const QString &destination);

} // namespace Cli
