// The end of the session as the program hears of it: SIGTERM, SIGHUP, and the session
// manager's request to save before logging out.
#pragma once

#include <QObject>

// The signal handlers do nothing but write one byte into a pipe, which the window thread
// watches; everything else runs on the window thread in the ordinary way.
class EndSessionWatcher : public QObject
{
    Q_OBJECT
public:
    // Installs the handlers of SIGTERM and SIGHUP. Call once, first thing in main, so that no
    // signal finds the default handler, which would end the program with nothing saved. A
    // second signal of the same kind ends the program at once, the default way.
    static bool installSignalHandlers();

    // Watches the pipe, and the session manager when the application has one.
    explicit EndSessionWatcher(QObject *parent = nullptr);

Q_SIGNALS:
    // Emitted once, on the window thread.
    void endRequested();

private:
    void notice();

    bool m_noticed = false;
};
