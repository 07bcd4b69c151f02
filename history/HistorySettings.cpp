// The history's settings section.
#include "history/HistorySettings.h"

#include "common/IniFile.h"

namespace {

// Both bounds are allowed values. A missing, non-numeric or out-of-range entry gives the fallback
// and is not clamped: LimitMB=8 reads as 256, not 16.
int readNumber(const IniFile &ini, const QString &section, const char *key, int low, int high,
               int fallback)
{
    bool ok = false;
    const int value = ini.readString(section, QString::fromLatin1(key), QString()).toInt(&ok);
    return ok && value >= low && value <= high ? value : fallback;
}

} // namespace

HistorySettings HistorySettings::read(const IniFile &ini, const QString &section)
{
    HistorySettings settings;
    const QString keep = ini.readString(section, u"Keep", QStringLiteral("True"));
    // Only "False", in any letter case, turns keeping off; "0" or "no" leaves it on.
    settings.keep = keep.compare(u"False", Qt::CaseInsensitive) != 0;
    // A name that gives no range leaves the member's initial value, Hour.
    settings.range = HistoryGraph::rangeNamed(ini.readString(section, u"Range", QString()))
                         .value_or(settings.range);
    settings.limitMb = readNumber(ini, section, "LimitMB", MinLimitMb, MaxLimitMb, DefaultLimitMb);
    settings.paneHeight = readNumber(ini, section, "PaneHeight", 0, 1 << 16, 0);
    return settings;
}

// Numbers are written unchecked, so one outside the bounds in read() comes back as its default.
void HistorySettings::write(IniFile &ini, const QString &section) const
{
    ini.writeString(section, u"Keep", keep ? QStringLiteral("True") : QStringLiteral("False"));
    ini.writeString(section, u"Range", QLatin1String(HistoryGraph::info(range).key));
    ini.writeString(section, u"LimitMB", QString::number(limitMb));
    ini.writeString(section, u"PaneHeight", QString::number(paneHeight));
}
