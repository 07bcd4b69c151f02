// The settings of the watched route, kept in a section of their own of the settings file:
// whether Trace watches the route, and the time between its rounds.
#pragma once

#include "trace/RouteWatch.h"

class IniFile;

struct RouteSettings
{
    static constexpr const char *Section = "Route";

    bool repeat = false;
    int intervalMs = RouteWatch::DefaultIntervalMs;

    // Missing or unreadable keys keep the defaults; the interval is kept within its bounds.
    static RouteSettings read(const IniFile &ini, const QString &section);
    // Each key only when it differs from its default, so that a program left at its defaults
    // leaves no trace of the section.
    void write(IniFile &ini, const QString &section) const;

    bool operator==(const RouteSettings &) const = default;
};
