// The one time text of every export.
#include "export/TimeText.h"

#include <QDateTime>

#include <chrono>

namespace TimeText {

QString iso(qint64 msSinceEpoch)
{
    using namespace std::chrono;
    const sys_time<milliseconds> at{milliseconds(msSinceEpoch)};
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const int year = int(date.year());
    if (year < 1 || year > 9999)
        return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::UTC).toString(Qt::ISODateWithMs);
    const qint64 inDay = (at - day).count(); // 0 .. 86,399,999 ms
    char text[24];
    const auto put = [&text](int at, qint64 value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = char('0' + value % 10);
    };
    put(0, year, 4);
    text[4] = '-';
    put(5, unsigned(date.month()), 2);
    text[7] = '-';
    put(8, unsigned(date.day()), 2);
    text[10] = 'T';
    put(11, inDay / 3600000, 2);
    text[13] = ':';
    put(14, inDay / 60000 % 60, 2);
    text[16] = ':';
    put(17, inDay / 1000 % 60, 2);
    text[19] = '.';
    put(20, inDay % 1000, 3);
    text[23] = 'Z';
    return QString::fromLatin1(text, sizeof text);
}

} // namespace TimeText
