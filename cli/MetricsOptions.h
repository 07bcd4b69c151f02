// The options of the metrics server that the commands serving metrics share, and the start of
// the server they ask for.
#pragma once

#include "cli/MetricsServer.h"
#include "cli/MetricsServerWebConfig.h"

#include <QString>
#include <memory>
#include <optional>

namespace Cli {

class SubcommandParser;

struct MetricsOptions
{
    std::optional<ListenAddress> listen; // none: no metrics
    MetricsLimits limits;
    WebConfig web;
    QString probe; // the label probe="..." on every series
};

// --metrics-listen (served while doing what `doing` says: "pinging", ...), its bounds,
// --web-config and --probe.
void addMetricsOptions(SubcommandParser &parser, const QString &doing);
// Throws UsageError for a bad value, and for a bound, a web configuration or a probe name
// given without --metrics-listen.
MetricsOptions readMetricsOptions(const SubcommandParser &parser);
// The web configuration file given, for the output that must not replace it; empty for none.
QString webConfigFile(const SubcommandParser &parser);

// Listens as the options say (throws UsageError when it cannot) and tells where on stderr.
std::unique_ptr<MetricsServer> serveMetrics(const MetricsOptions &options, PageSource page);

} // namespace Cli
