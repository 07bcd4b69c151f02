// The command per host state change.
#include "events/EventCommand.h"

#include "export/TimeText.h"

#include <QProcess>
#include <QTimer>

EventCommand::EventCommand(QObject *parent) : QObject(parent) {}

// A command still running when the program ends is ended with it (its QProcess kills it).
EventCommand::~EventCommand() = default;

void EventCommand::setCommandLine(const QString &line)
{
    QStringList words = QProcess::splitCommand(line);
    m_program = words.isEmpty() ? QString() : words.takeFirst();
    m_arguments = words;
}

QProcessEnvironment EventCommand::environmentFor(const HostEvent &event, QProcessEnvironment base)
{
    base.insert(QStringLiteral("VEXMAR_EVENT_TIME"), TimeText::iso(event.whenMs));
    base.insert(QStringLiteral("VEXMAR_EVENT_TIME_MS"), QString::number(event.whenMs));
    base.insert(QStringLiteral("VEXMAR_HOST_NAME"), event.name);
    base.insert(QStringLiteral("VEXMAR_HOST_NUMBER"), event.number);
    base.insert(QStringLiteral("VEXMAR_HOST_DESCRIPTION"), event.description);
    base.insert(QStringLiteral("VEXMAR_OLD_STATE"), StateText::of(event.from));
    base.insert(QStringLiteral("VEXMAR_NEW_STATE"), StateText::of(event.to));
    base.insert(QStringLiteral("VEXMAR_STATUS"), event.status);
    return base;
}

void EventCommand::run(const HostEvent &event)
{
    if (m_program.isEmpty())
        return;
    if (m_waiting.size() >= MaxWaiting) {
        ++m_dropped;
        return;
    }
    m_waiting.enqueue(event);
    startNext();
}

void EventCommand::startNext()
{
    while (m_running.size() < MaxRunning && !m_waiting.isEmpty()) {
        const HostEvent event = m_waiting.dequeue();
        auto *process = new QProcess(this);
        process->setProgram(m_program);
        process->setArguments(m_arguments);
        process->setProcessEnvironment(environmentFor(event));
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        auto *limit = new QTimer(process);
        limit->setSingleShot(true);
        connect(limit, &QTimer::timeout, process, [this, process] {
            Q_EMIT failed(QStringLiteral("%1 ran longer than %2 s and was ended")
                              .arg(m_program)
                              .arg(TimeLimitMs / 1000));
            process->kill();
        });
        connect(process, &QProcess::finished, this,
                [this, process](int exitCode, QProcess::ExitStatus status) {
                    if (status == QProcess::NormalExit)
                        Q_EMIT finished(exitCode);
                    ended(process);
                });
        connect(process, &QProcess::errorOccurred, this,
                [this, process](QProcess::ProcessError error) {
                    if (error == QProcess::FailedToStart) {
                        Q_EMIT failed(m_program + QStringLiteral(": ") + process->errorString());
                        ended(process);
                    } else if (error == QProcess::Crashed) {
                        Q_EMIT failed(m_program + QStringLiteral(": ") + process->errorString());
                    }
                });
        m_running.append(process);
        process->start(QIODevice::NotOpen);
        limit->start(TimeLimitMs);
    }
}

void EventCommand::ended(QProcess *process)
{
    if (!m_running.removeOne(process))
        return;
    process->deleteLater();
    startNext();
}
