// The settings of the host state changes in their own section.
#include "events/EventSettings.h"

#include "common/IniFile.h"
#include "events/HostStates.h"

namespace {

int readNumber(const IniFile &ini, const QString &section, const char *key, int fallback)
{
    bool ok = false;
    const int value = ini.readString(section, QString::fromLatin1(key), QString()).toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

EventSettings EventSettings::read(const IniFile &ini, const QString &section)
{
    EventSettings s;
    s.damping = qBound(1, readNumber(ini, section, "Damping", s.damping), HostStates::MaxDamping);
    s.notify = readNumber(ini, section, "Notify", s.notify) != 0;
    s.closeToTray = readNumber(ini, section, "CloseToTray", s.closeToTray) != 0;
    s.command = ini.readString(section, QStringLiteral("Command"), s.command);
    return s;
}

void EventSettings::write(IniFile &ini, const QString &section) const
{
    ini.writeString(section, QStringLiteral("Damping"), QString::number(damping));
    ini.writeString(section, QStringLiteral("Notify"), QString::number(int(notify)));
    ini.writeString(section, QStringLiteral("CloseToTray"), QString::number(int(closeToTray)));
    ini.writeString(section, QStringLiteral("Command"), command);
}
