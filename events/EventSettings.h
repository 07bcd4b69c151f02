// The settings of the host state changes: the damping, the notifications, the tray and the
// command per event, kept in a section of their own of the settings file.
#pragma once

#include <QString>

class IniFile;

struct EventSettings
{
    static constexpr const char *Section = "Events";

    int damping = 2;          // visits in a row that must agree before a host changes state
    bool notify = true;       // a desktop notification for each pass's changes
    bool closeToTray = false; // the window's close box hides it in the tray, where there is one
    QString command;          // program and arguments run per event; empty: none

    // Missing or unreadable keys keep the defaults; the damping is kept within its bounds.
    static EventSettings read(const IniFile &ini, const QString &section);
    void write(IniFile &ini, const QString &section) const;

    bool operator==(const EventSettings &) const = default;
};
