// The program's run, from the application object to the end of the message loop.
#pragma once

#include <QString>
#include <functional>

class TForm_Main;

struct ProgramRun
{
    // The program file's folder; empty for the running program's.
    QString programDir;
    // A list file to open at the start instead of the remembered one; empty for none.
    QString listFile;
    // Called once the main window is shown, before the message loop runs.
    std::function<void(TForm_Main &)> started;
};

// Creates the application, the main window and the About box, runs the message loop, and
// ends so that no worker still running (a request waiting for the desktop) can hold up the
// exit or reach what is gone. The end of the session (EndSessionWatcher) saves the settings
// alone and ends the program.
int runProgram(int &argc, char **argv, const ProgramRun &run = {});
