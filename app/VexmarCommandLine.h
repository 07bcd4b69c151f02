// The command line of vexmar, the window: --help, --version and a list file to open. It is read
// before the application object exists, so that --help and --version need no display.
#pragma once

#include <QString>
#include <QStringList>

struct VexmarCommandLine
{
    enum class Action { Run, ShowHelp, ShowVersion, Fail };

    // Exit status of a command line that could not be read.
    static constexpr int UsageError = 2;

    Action action = Action::Run;
    // The list file to open at the start instead of the remembered one, as an absolute path;
    // empty when none was given.
    QString listFile;
    // What to print: the usage text or the version line (to standard output), or why the
    // command line was refused (to standard error). Ends in a line break; empty for Run.
    QString message;

    // arguments[0] is the program as it was started. Qt's own options (-platform, -style,
    // -session, ...) are passed over here and left to the application object. A relative
    // list file is taken from currentDir.
    static VexmarCommandLine parse(const QStringList &arguments, const QString &currentDir);
    static QStringList arguments(int argc, char **argv);
    int exitCode() const { return action == Action::Fail ? UsageError : 0; }

    // The list file the first activation loads: the one given on the command line, else the
    // remembered one, where the bare example name means the example list wherever it lies.
    static QString firstList(const QString &fromCommandLine, const QString &remembered,
                             const QString &examplePath);
};
