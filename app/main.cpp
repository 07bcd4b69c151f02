// Program entry: the main window, the About box beside it, and the message loop.
#include "app/TForm_About.h"
#include "app/TForm_Main.h"
#include "common/HandOver.h"

#include <QApplication>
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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vexmar"));
    QApplication::setApplicationVersion(QStringLiteral("0.97"));
    HandOverHub::install();

    TForm_Main Form_Main;
    TForm_About Form_About;
    Form_Main.Form_About = &Form_About;
    Form_Main.show();
    return app.exec();
}
