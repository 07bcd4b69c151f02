// The settings of the watched route in their own section.
#include "trace/RouteSettings.h"

#include "common/IniFile.h"
#include "common/SettingsValues.h"

// Reads and writes the watched route's two settings, with a default-constructed RouteSettings as
// the measure of what is default on both sides.
RouteSettings RouteSettings::read(const IniFile &ini, const QString &section)
{
    RouteSettings s;
    const auto value = [&](const char *key) {
        return ini.readString(section, QString::fromLatin1(key), QString()).trimmed();
    };
    if (const std::optional<bool> on = SettingsValues::readBoolean(value("Repeat")))
        s.repeat = *on;
    // A number out of range is moved to the nearer bound, not dropped for the default: 50 becomes
    // 100.
    if (const std::optional<int> ms = SettingsValues::parseInteger(value("IntervalMs"), false))
        s.intervalMs = qBound(RouteWatch::MinIntervalMs, *ms, RouteWatch::MaxIntervalMs);
    return s;
}

void RouteSettings::write(IniFile &ini, const QString &section) const
{
    const RouteSettings defaults;
    // Comparing with a fresh object keeps this test in step with the defaults in the struct.
    if (repeat != defaults.repeat)
        ini.writeString(section, u"Repeat", SettingsValues::writeBoolean(repeat));
    if (intervalMs != defaults.intervalMs)
        ini.writeString(section, u"IntervalMs", SettingsValues::writeInteger(intervalMs));
}
