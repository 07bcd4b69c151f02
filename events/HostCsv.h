// The Ping view as CSV: every column the program knows of each host, in the view's row order,
// the typed values as numbers.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class HostList;
class HostStates;
class QIODevice;

namespace HostCsv {

// The header line's names, in their order.
QStringList header();
// The fields of entry index (1..IPCount) as the one CSV writer writes them (export/CsvField.h:
// the list's names and descriptions defused, the verdict and the states in the exports' words,
// the times in their time text); states may be null (no state columns then).
QStringList row(const HostList &hosts, int index, const HostStates *states);

// The header and the rows of the given entries, in UTF-8 with CR LF line ends.
QByteArray toBytes(const HostList &hosts, const QList<int> &entries, const HostStates *states);
// Writes it whole to path through a temporary file and a rename; false, with *error, when
// the file cannot be written (the old file, if any, is then as it was).
bool save(const QString &path, const HostList &hosts, const QList<int> &entries,
          const HostStates *states, QString *error = nullptr);

} // namespace HostCsv
