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
// A field as CSV writes it (RFC 4180): quoted when it holds a comma, a quote or a line break,
// the quotes doubled. A text field that a spreadsheet would read as a formula (it begins with
// =, +, -, @, a tab or a carriage return) gets a leading apostrophe, so that opening a list
// from elsewhere runs nothing.
QString field(const QString &text, bool isText = true);
// The fields of entry index (1..IPCount); states may be null (no state columns then).
QStringList row(const HostList &hosts, int index, const HostStates *states);

// The header and the rows of the given entries, in UTF-8 with CR LF line ends.
QByteArray toBytes(const HostList &hosts, const QList<int> &entries, const HostStates *states);
// Writes it whole to path through a temporary file and a rename; false, with *error, when
// the file cannot be written (the old file, if any, is then as it was).
bool save(const QString &path, const HostList &hosts, const QList<int> &entries,
          const HostStates *states, QString *error = nullptr);

} // namespace HostCsv
