// The Ping tab's ">> Input  ": writes the host table back into the Input editor as list text.
#pragma once

#include "common/CommandGate.h"

#include <QObject>
#include <QPointer>
#include <functional>

class HostList;
class InputWriter;
class QPushButton;

class ListToInputController : public QObject
{
    Q_OBJECT
public:
    // hosts and gate must outlive the controller; input is the Input editor as the Input tab
    // offers it. showInputTab makes the Input tab the shown one.
    ListToInputController(const HostList &hosts, CommandGate &gate, QPushButton *Button_PingToInput,
                          InputWriter &input, std::function<void()> showInputTab,
                          QObject *parent = nullptr);

    // Button_PingToInputClick. The table, its rows and the pinging stay as they are; the
    // queue is pumped after every line, so workers, the timer and the user's commands run
    // in between. Does nothing while another long text is being written into the editor.
    void IPListToInput();
    // True while the lines are being written.
    bool isWriting() const { return bool(m_writing); }

private:
    const HostList &m_hosts;
    CommandGate &m_gate;
    QPointer<InputWriter> m_input;
    std::function<void()> m_showInputTab;
    CommandGate::Ticket m_writing;
};
