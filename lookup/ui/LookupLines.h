// The lines the window's Output panes show of the name lookups' answers.
#pragma once

#include "lookup/LookupResult.h"

#include <QStringList>

namespace LookupLines {
// A failure's "NOT FOUND, ERROR #" and its number; a success's every answer, in order. The
// trace's destination, once found, shows nothing: its address goes to the trace.
void append(QStringList &lines, const LookupResult &result);
QStringList of(const LookupResult &result);
QStringList of(const LookupResults &results);
} // namespace LookupLines
