// vexmar-cli dns, revdns and generate: the list lookups and the address generator.
#pragma once

#include <QString>
#include <QStringList>

namespace Cli {

// forward: names to addresses (dns); else addresses to names (revdns).
int runLookups(const QStringList &arguments, bool forward);
int runGenerate(const QStringList &arguments);
// Why a lookup found nothing, in the words of this system's resolver ("no such host").
QString lookupFailureText(quint16 errCode);

} // namespace Cli
