// The history's settings, kept in a section of their own of the settings file.
#pragma once

#include "history/HistoryGraph.h"

#include <QString>

class IniFile;

struct HistorySettings
{
    static constexpr const char *Section = "History";
    static constexpr int MinLimitMb = 16;
    static constexpr int MaxLimitMb = 1 << 20;
    static constexpr int DefaultLimitMb = 256;

    bool keep = true; // visits are kept
    HistoryGraph::Range range = HistoryGraph::Range::Hour;
    int limitMb = DefaultLimitMb;
    int paneHeight = 0; // the pane's height under the Ping view; 0: the program's choice

    // Values that are missing or out of their range read as the defaults.
    static HistorySettings read(const IniFile &ini, const QString &section);
    void write(IniFile &ini, const QString &section) const;

    bool operator==(const HistorySettings &) const = default;
};
