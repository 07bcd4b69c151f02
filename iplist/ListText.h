// The list text in both directions: lines of the Input editor to the host table and back.
#pragma once

#include "iplist/HostTable.h"

#include <QStringList>
#include <functional>

class HostList;

// The text with every blank and every ';' removed; tabs and all else kept in order.
QString StripBlanks(const QString &text);

// Rebuilds the table from the editor's lines. A list of fewer than two entries gets two
// "localhost" entries, so a pass always has something to ping.
void ParseInput(const QStringList &lines, HostTable &table);
// The same into a table of its own, which then replaces the hosts' list at once (and so the
// rows of the views over it).
void ParseInput(const QStringList &lines, HostList &hosts);

// The list line of one entry.
QString ListLine(const TIPadr &entry);

// Writes the shown table back as list lines, one appendLine call per row, pumping the window
// thread's queue once after each line so the window stays live over a long list.
void IPListToInput(const HostList &hosts, const std::function<void(const QString &)> &appendLine);
