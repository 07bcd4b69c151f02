// The program's run: the windows, the message loop and an orderly end.
#include "app/ProgramEntry.h"

#include "app/EndSessionWatcher.h"
#include "app/MainWindowSettings.h"
#include "app/TForm_About.h"
#include "app/TForm_Main.h"
#include "common/HandOver.h"
#include "common/ProcessMemory.h"

#include <QApplication>
#include <cstdio>

int runProgram(int &argc, char **argv, const ProgramRun &run)
{
    ProcessMemory::setUp();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vexmar"));
    QApplication::setApplicationVersion(QStringLiteral("0.97"));
    // Ties the window to its desktop entry (its icon and name in docks and task switchers).
    QGuiApplication::setDesktopFileName(QStringLiteral("invalid.vexmar.Vexmar"));
    HandOverHub::install();

    int code = 0;
    {
        TForm_Main Form_Main(run.programDir);
        Form_Main.StartupListFile = run.listFile;
        TForm_About Form_About;
        Form_Main.Form_About = &Form_About;
        EndSessionWatcher endOfSession;
        QObject::connect(&endOfSession, &EndSessionWatcher::endRequested, &Form_Main, [&Form_Main] {
            // Nobody may be there to close an error box, and one would hold
            // up the end the system asked for: a failed write is told on the
            // error stream.
            Form_Main.FormStorage->setFailureReport(
                [](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
            // The settings alone: the close's own steps do not run.
            Form_Main.SaveSettings();
            QCoreApplication::exit(0);
        });
        Form_Main.show();
        if (run.started)
            run.started(Form_Main);
        code = QApplication::exec();
    }
    // The window is gone; a worker still waiting for the desktop must find its steps dropped
    // from here on, before the application object, whose queue they would be posted to, goes.
    HandOverHub::instance()->close();
    return code;
}
