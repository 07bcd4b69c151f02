// The one gate for commands that serve the window while they run.
#include "common/CommandGate.h"

#include <QCoreApplication>
#include <QThread>
#include <utility>

CommandGate::Ticket::Ticket(Ticket &&other) noexcept
    : m_gate(std::exchange(other.m_gate, nullptr)), m_command(other.m_command),
      m_held(std::exchange(other.m_held, false))
{}

CommandGate::Ticket &CommandGate::Ticket::operator=(Ticket &&other) noexcept
{
    if (this != &other) {
        release();
        m_gate = std::exchange(other.m_gate, nullptr);
        m_command = other.m_command;
        m_held = std::exchange(other.m_held, false);
    }
    return *this;
}

CommandGate::Ticket::~Ticket()
{
    release();
}

void CommandGate::Ticket::release()
{
    if (!std::exchange(m_held, false))
        return;
    if (CommandGate *gate = std::exchange(m_gate, nullptr))
        gate->leave(m_command);
}

CommandGate::CommandGate(QObject *parent) : QObject(parent) {}

bool CommandGate::mayStart(Command command) const
{
    switch (command) {
    case Command::PassStart:
        return !isRunning(Command::PassStart);
    case Command::ListCommand:
        return !isRunning(Command::ListCommand) && !isRunning(Command::InputWrite);
    case Command::InputWrite:
        return !isRunning(Command::InputWrite);
    case Command::GeneratorRun:
        return !isRunning(Command::GeneratorRun);
    case Command::Close:
        return !isRunning(Command::Close) && !closeMustWait();
    }
    return false;
}

CommandGate::Ticket CommandGate::enter(Command command)
{
    Q_ASSERT(!QCoreApplication::instance() ||
             QThread::currentThread() == QCoreApplication::instance()->thread());
    if (!mayStart(command))
        return {};
    const bool wasBusy = isBusy();
    ++m_running[index(command)];
    if (!wasBusy)
        Q_EMIT busyChanged(true);
    return Ticket(this, command);
}

bool CommandGate::isBusy() const
{
    for (const int running : m_running) {
        if (running > 0)
            return true;
    }
    return false;
}

bool CommandGate::closeMustWait() const
{
    return isRunning(Command::PassStart) || isRunning(Command::ListCommand) ||
           isRunning(Command::InputWrite);
}

void CommandGate::leave(Command command)
{
    const bool closeWaited = closeMustWait();
    --m_running[index(command)];
    if (closeWaited && !closeMustWait())
        Q_EMIT closeMayGoOn();
    if (!isBusy())
        Q_EMIT busyChanged(false);
}
