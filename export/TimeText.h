// The one time text of every export.
#pragma once

#include <QString>
#include <QtGlobal>

namespace TimeText {
// A time in ms since the epoch as ISO 8601 in UTC with milliseconds
// ("2026-12-18T05:25:21.971Z"), as QDateTime::toString(Qt::ISODateWithMs) writes it, for times
// from the year 1 to 9999 at a fraction of its cost (a row of every host is written after each
// pass). UTC, so that the files of probes in different zones, and of one probe across a change
// of its clock's zone, read the same and sort as text.
QString iso(qint64 msSinceEpoch);
} // namespace TimeText
