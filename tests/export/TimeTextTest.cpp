// The exports' one time text.
#include "export/TimeText.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// What Qt writes for the same time, across the calendar's edges.
TEST(TimeText, IsQtsIsoDateInUtcWithMilliseconds)
{
    const QList<qint64> times = {
        0,               // the epoch
        -1,              // its last millisecond before
        951782399999,    // 2000-02-28T23:59:59.999 (a leap year of the 400s)
        951868799999,    // 2000-02-29T23:59:59.999
        951868800000,    // 2000-03-01
        1709251199999,   // 2024-02-29T23:59:59.999
        4107542400000,   // 2100-03-01 (no leap day that year)
        1797571521971,   // a time of this year
        253402300799999, // 9999-12-31T23:59:59.999, the last four-digit year
        253402300800000, // 10000: Qt's own text
        -62135596800001, // the last millisecond before the year 1: Qt's own text
    };
    for (const qint64 ms : times) {
        const QString qt = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
        EXPECT_EQ(TimeText::iso(ms).toStdString(), qt.toStdString()) << ms;
    }
    EXPECT_EQ(TimeText::iso(1797571521971), QStringLiteral("2026-12-18T05:25:21.971Z"));
}

} // namespace
