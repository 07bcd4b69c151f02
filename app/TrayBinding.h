// The window's tray icon: the hosts up and down shown in it, its Show and Quit, and the close
// box's close to the tray.
#pragma once

#include <QObject>

class HostWatch;
class QCloseEvent;
class TForm_Main;
class TrayStatus;

class TrayBinding : public QObject
{
    Q_OBJECT
public:
    explicit TrayBinding(TForm_Main &form);

    TrayStatus *tray() const { return m_tray; }

    // The close box's close while "Close to the tray" is set and a tray shows the program:
    // the window is hidden instead, and true returned.
    bool hideInTray(QCloseEvent *event);

private:
    TForm_Main &m_form;
    HostWatch &m_watch;
    TrayStatus *m_tray = nullptr;
};
