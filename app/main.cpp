// Program entry: the command line, then a display; the rest is the program's run.
#include "app/EndSessionWatcher.h"
#include "app/ProgramEntry.h"
#include "app/VexmarCommandLine.h"

#include <QDir>
#include <QtGlobal>
#include <cstdio>

namespace {

bool displayGiven()
{
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    // Before anything else: a SIGTERM during the start must not end the program unsaved.
    EndSessionWatcher::installSignalHandlers();
    // Read before any application object, so that --help and --version need no display.
    const VexmarCommandLine line =
        VexmarCommandLine::parse(VexmarCommandLine::arguments(argc, argv), QDir::currentPath());
    if (line.action != VexmarCommandLine::Action::Run) {
        std::fputs(line.message.toLocal8Bit().constData(),
                   line.action == VexmarCommandLine::Action::Fail ? stderr : stdout);
        return line.exitCode();
    }
    // Without a display Qt would abort with a message about platform plugins; say plainly
    // what is missing and how to run the program anyway.
    if (!displayGiven()) {
        std::fprintf(stderr,
                     "Vexmar is a desktop program and needs a display, but none is set "
                     "(DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are all empty).\n"
                     "Start it on a virtual display with:  xvfb-run -a %s\n",
                     argc > 0 ? argv[0] : "vexmar");
        return 1;
    }
    ProgramRun run;
    run.listFile = line.listFile;
    return runProgram(argc, argv, run);
}
