// vexmar-cli trace: the route to one host, hop by hop, with the hops' names.
#pragma once

#include <QStringList>

namespace Cli {

int runTrace(const QStringList &arguments);

} // namespace Cli
