// vexmar-cli dns, revdns and generate: the list lookups and the address generator.
#pragma once

#include <QStringList>

namespace Cli {

// forward: names to addresses (dns); else addresses to names (revdns).
int runLookups(const QStringList &arguments, bool forward);
int runGenerate(const QStringList &arguments);

} // namespace Cli
