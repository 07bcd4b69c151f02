// The Ping tab's ">> Input  ": writes the host table back into the Input editor as list text.
#pragma once

#include <QObject>
#include <functional>

class HostList;
class QPlainTextEdit;
class QPushButton;

class ListToInputController : public QObject
{
    Q_OBJECT
public:
    // hosts and the widgets must outlive the controller. showInputTab makes the Input tab the shown
    // one.
    ListToInputController(const HostList &hosts, QPushButton *Button_PingToInput,
                          QPlainTextEdit *RichEdit_Input, std::function<void()> showInputTab,
                          QObject *parent = nullptr);

    // Button_PingToInputClick. The table, its rows and the pinging stay as they are; the
    // queue is pumped after every line, so workers, the timer and the user's commands run
    // in between.
    void IPListToInput();
    // True while the lines are being written.
    bool isWriting() const { return m_writing; }

private:
    const HostList &m_hosts;
    QPlainTextEdit *m_editor;
    std::function<void()> m_showInputTab;
    bool m_writing = false;
};
