// vexmar-cli ping: the Ping tab's three ways of pinging a list, with its rows printed after
// each pass (or each visit as it is published) and, on request, metrics for Prometheus.
#pragma once

#include <QStringList>

namespace Cli {

// Runs the command; gives the exit status (see Cli::Exit). Throws UsageError and NoIcmpError.
int runPing(const QStringList &arguments);

// The text that says ICMP cannot be sent here and how to allow it for this program file.
QString noIcmpText();

} // namespace Cli
