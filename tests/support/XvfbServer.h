// An Xvfb of the test's own: started on a display number it picks itself, ended by its pid.
#pragma once

#include <QString>
#include <sys/types.h>

class XvfbServer
{
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    // Starts Xvfb and waits until it takes connections; the display is then ":N". False, with
    // the reason in error(), when it could not be started.
    bool start();
    // Ends this Xvfb (SIGTERM, then SIGKILL when it does not go) and waits for it.
    void stop();

    QString display() const { return m_display; }
    QString error() const { return m_error; }

private:
    pid_t m_pid = -1;
    QString m_display;
    QString m_error;
};
