// The command per host state change.
#include "events/EventCommand.h"

#include "export/TimeText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <utility>

EventCommand::EventCommand(QObject *parent) : QObject(parent) {}

// A command still running when the program ends is ended with it (its QProcess kills it).
EventCommand::~EventCommand() = default;

void EventCommand::setCommandLine(const QString &line)
{
    QStringList words = QProcess::splitCommand(line);
    m_program = words.isEmpty() ? QString() : words.takeFirst();
    m_arguments = words;
}

namespace {

// The event's fields by the names of their variables, without "VEXMAR_".
QList<std::pair<QString, QString>> fields(const HostEvent &event)
{
    return {{QStringLiteral("EVENT_TIME"), TimeText::iso(event.whenMs)},
            {QStringLiteral("EVENT_TIME_MS"), QString::number(event.whenMs)},
            {QStringLiteral("HOST_NAME"), event.name},
            {QStringLiteral("HOST_NUMBER"), event.number},
            {QStringLiteral("HOST_DESCRIPTION"), event.description},
            {QStringLiteral("OLD_STATE"), StateText::of(event.from)},
            {QStringLiteral("NEW_STATE"), StateText::of(event.to)},
            {QStringLiteral("STATUS"), event.status}};
}

} // namespace

QProcessEnvironment EventCommand::environmentFor(const HostEvent &event, QProcessEnvironment base)
{
    const QString marker = QLatin1String(CutMarker);
    for (const auto &[name, value] : fields(event))
        base.insert(QStringLiteral("VEXMAR_") + name,
                    EventText::cut(value, MaxVariableChars, marker));
    return base;
}

QByteArray EventCommand::eventDocument(const HostEvent &event)
{
    QJsonObject object;
    for (const auto &[name, value] : fields(event))
        object.insert(name.toLower(), value);
    // The time in ms as a number, as a program reading JSON expects it.
    object.insert(QStringLiteral("event_time_ms"), double(event.whenMs));
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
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
        // A command that does not read its input ends all the same: what it leaves unread
        // goes with the pipe (no SIGPIPE reaches this program; Qt ignores it for its writes).
        process->start(QIODevice::WriteOnly);
        process->write(eventDocument(event));
        process->closeWriteChannel();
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
