// The Ping tab's ">> Input  ".
#include "iplist/ui/ListToInputController.h"

#include "common/InputWriter.h"
#include "iplist/ListText.h"

#include <QApplication>
#include <QPushButton>

ListToInputController::ListToInputController(const HostList &hosts, CommandGate &gate,
                                             QPushButton *Button_PingToInput, InputWriter &input,
                                             std::function<void()> showInputTab, QObject *parent)
    : QObject(parent), m_hosts(hosts), m_gate(gate), m_input(&input),
      m_showInputTab(std::move(showInputTab))
{
    Q_ASSERT(Button_PingToInput);
    connect(Button_PingToInput, &QPushButton::clicked, this, &ListToInputController::IPListToInput);
}

void ListToInputController::IPListToInput()
{
    // A second click from inside the pumps (the Ping tab can be shown again meanwhile) would
    // write a second list into the first; so would a click while another command writes a
    // long text into the editor.
    CommandGate::Ticket ticket = m_gate.enter(CommandGate::Command::InputWrite);
    if (!ticket || !m_input)
        return;
    m_writing = std::move(ticket);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_showInputTab)
        m_showInputTab();
    m_input->replaceWhole(
        [this](const InputWriter::Append &append) { ::IPListToInput(m_hosts, append); });
    QApplication::restoreOverrideCursor();
    m_writing.release();
}
