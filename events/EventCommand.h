// The command the user has run for each host state change: a program and its arguments,
// started without a shell, the event's fields in its environment.
#pragma once

#include "events/HostEvent.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QQueue>
#include <QStringList>

class QProcess;

// No text of a host ever becomes part of the command: the program and its arguments are the
// user's, split once from the setting's line, and the host's fields go in environment
// variables, where no shell reads them, and whole on the command's standard input as one line
// of JSON. A few run at once; a burst of events waits in a bounded queue, and what does not fit
// is dropped and counted.
class EventCommand : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxRunning = 4;
    static constexpr int MaxWaiting = 1000;
    // A command still running after this long is ended.
    static constexpr int TimeLimitMs = 60000;
    // The system refuses to start a program with one environment text over 128 kB ("Argument
    // list too long"), so a host with a long name would reach no command at all: each variable
    // is cut to this many characters, ending in CutMarker. The standard input has it whole.
    static constexpr int MaxVariableChars = 4096;
    static constexpr const char *CutMarker = "...[cut]";

    explicit EventCommand(QObject *parent = nullptr);
    ~EventCommand() override;

    // The setting's line: the program, then its arguments, split at blanks, with double
    // quotes around an argument that holds blanks (and three for a quote within: Qt's
    // QProcess::splitCommand). Empty: none.
    void setCommandLine(const QString &line);
    QString program() const { return m_program; }
    QStringList arguments() const { return m_arguments; }

    // The variables the command gets for event, added to base.
    static QProcessEnvironment
    environmentFor(const HostEvent &event,
                   QProcessEnvironment base = QProcessEnvironment::systemEnvironment());
    // The event whole, as the command reads it on its standard input: one JSON object with
    // the variables' names in lower case without "vexmar_" ("host_name", ...), and a line end.
    static QByteArray eventDocument(const HostEvent &event);

    // Starts the command for event, or queues it behind the ones that run.
    void run(const HostEvent &event);
    int runningCount() const { return static_cast<int>(m_running.size()); }
    int waitingCount() const { return static_cast<int>(m_waiting.size()); }
    int droppedCount() const { return m_dropped; }

Q_SIGNALS:
    // The command could not be started, crashed or ran too long.
    void failed(const QString &text);
    void finished(int exitCode);

private:
    void startNext();
    void ended(QProcess *process);

    QString m_program;
    QStringList m_arguments;
    QQueue<HostEvent> m_waiting;
    QList<QProcess *> m_running;
    int m_dropped = 0;
};
