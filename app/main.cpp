// Program entry: a display is needed; the rest is the program's run.
#include "app/EndSessionWatcher.h"
#include "app/ProgramEntry.h"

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
    return runProgram(argc, argv);
}
