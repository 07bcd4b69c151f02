// The one gate for commands that serve the window while they run.
#pragma once

#include <QObject>
#include <QPointer>
#include <array>

// A command that pumps the window thread's queue while it runs (a pass creating its workers,
// a list command waiting for them, a long text going into the Input editor, a generator run)
// enters the gate for its duration. Other commands, clicked while it serves the window, ask
// the gate first whether they may start; the close asks whether it must wait. Window thread
// only. The rules:
// - a list command (New, Open, Save, ">> Ping  ") starts only when no list command runs and
//   no long text is being written into the Input editor;
// - a long write into the Input editor starts only when no other one runs;
// - a generator run starts only when no other generator run is in progress;
// - a close waits while a pass creates its workers, a list command runs or a long text is
//   being written into the Input editor; once in, it holds the gate against a second close
//   (the other commands stay live while it waits for the workers).
class CommandGate : public QObject
{
    Q_OBJECT
public:
    enum class Command { PassStart, ListCommand, InputWrite, GeneratorRun, Close };

    // What a command holds while it is in the gate; leaving is the ticket's end. An empty
    // ticket (the command may not start now) converts to false.
    class Ticket
    {
    public:
        Ticket() = default;
        Ticket(Ticket &&other) noexcept;
        Ticket &operator=(Ticket &&other) noexcept;
        ~Ticket();
        Ticket(const Ticket &) = delete;
        Ticket &operator=(const Ticket &) = delete;

        explicit operator bool() const { return m_held; }
        // Leaves the gate now.
        void release();

    private:
        friend class CommandGate;
        Ticket(CommandGate *gate, Command command) : m_gate(gate), m_command(command), m_held(true)
        {}

        // A window closed in the middle of a command may take the gate with it.
        QPointer<CommandGate> m_gate;
        Command m_command = Command::PassStart;
        bool m_held = false;
    };

    explicit CommandGate(QObject *parent = nullptr);

    bool mayStart(Command command) const;
    // Enters the gate when the command may start now; an empty ticket otherwise.
    [[nodiscard]] Ticket enter(Command command);
    bool isRunning(Command command) const { return m_running[index(command)] > 0; }
    bool isBusy() const;
    bool closeMustWait() const;

Q_SIGNALS:
    void busyChanged(bool busy);
    // The last command that held a close back has left.
    void closeMayGoOn();

private:
    static std::size_t index(Command command) { return static_cast<std::size_t>(command); }
    void leave(Command command);

    std::array<int, 5> m_running{};
};
