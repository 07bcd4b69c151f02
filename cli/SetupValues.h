// The Setup values a command runs with: the start values, over them the settings file's
// (--settings FILE, read only), over those the command line's.
#pragma once

#include "check/CheckSettings.h"
#include "ping/SetupParams.h"

#include <QList>
#include <array>

class RunController;

namespace Cli {

class SubcommandParser;

class SetupValues
{
public:
    SetupValues();

    // The options of the given fields (--bytes, --timeout, --per, --per-bad, --threads,
    // --status-limit, --wait) and --settings FILE.
    static void addOptions(SubcommandParser &parser, const QList<SetupParams::Field> &fields);
    // Reads --settings when given, then the given fields' options. Throws UsageError for a
    // settings file that cannot be read and for an option outside its field's range.
    void read(const SubcommandParser &parser, const QList<SetupParams::Field> &fields);

    // The options of the HTTP(S) checks' settings: --http-status, --find-text,
    // --follow-redirects, --ca-file, --user-agent.
    static void addCheckOptions(SubcommandParser &parser);
    // The checks' section of --settings when given, then those options. Throws UsageError for
    // statuses that do not read and for a CA file that cannot be read.
    void readChecks(const SubcommandParser &parser);
    const CheckSettings &checks() const { return m_checks; }

    // The settings file given with --settings, or an empty path.
    static QString settingsFile(const SubcommandParser &parser);

    // The values of the file's main section, each brought into its field's range and rounded
    // as the field takes it. A file of an older version gives none, as in the window.
    void readSettingsFile(const QString &path);

    int value(SetupParams::Field field) const { return m_values[std::size_t(field)]; }
    void setValue(SetupParams::Field field, int value) { m_values[std::size_t(field)] = value; }
    // Sets every value as a change of its field would, in the table's order (Per before
    // PerBad), and the checks' settings.
    void applyTo(RunController &run) const;

    static QString optionName(SetupParams::Field field);

private:
    std::array<int, SetupParams::FieldCount> m_values{};
    CheckSettings m_checks;
};

} // namespace Cli
