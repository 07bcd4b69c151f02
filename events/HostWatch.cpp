// Watching the hosts of the list.
#include "events/HostWatch.h"

HostWatch::HostWatch(HostList &hosts, QObject *parent) : QObject(parent), m_states(hosts)
{
    connect(&m_states, &HostStates::changed, this, &HostWatch::changed);
    m_tail.setSingleShot(true);
    connect(&m_tail, &QTimer::timeout, this, &HostWatch::passEnded);
    m_writer.setSingleShot(true);
    m_writer.setInterval(0);
    connect(&m_writer, &QTimer::timeout, this, &HostWatch::writeSlice);
    m_hold.setSingleShot(true);
    m_hold.setInterval(LongestHoldMs);
    connect(&m_hold, &QTimer::timeout, this, &HostWatch::passEnded);
}

HostWatch::~HostWatch()
{
    writeAll();
}

void HostWatch::setSettings(const EventSettings &settings)
{
    m_settings = settings;
    m_states.setDamping(settings.damping);
    m_command.setCommandLine(settings.command);
    if (!settings.notify) {
        m_untold.clear();
        m_hold.stop();
        m_tail.stop();
    }
}

void HostWatch::setLog(std::unique_ptr<EventLog> log)
{
    m_log = std::move(log);
    m_logFailed = false;
    if (m_log && m_written < m_unwritten.size())
        m_writer.start();
}

void HostWatch::keep(const HostEvent &event)
{
    Q_EMIT this->event(event);
    if (m_log && !m_logFailed) {
        m_unwritten.append(event);
        if (!m_writer.isActive())
            m_writer.start();
    }
}

void HostWatch::routeChanged(const HostEvents &events)
{
    for (const HostEvent &event : events)
        keep(event);
    if (m_settings.notify && !events.isEmpty())
        Q_EMIT batchReady(events);
}

void HostWatch::changed(const HostEvent &event)
{
    keep(event);
    if (m_settings.notify) {
        if (m_untold.isEmpty())
            m_firstUntoldMs = event.whenMs;
        m_untold.append(event);
        if (!m_hold.isActive())
            m_hold.start();
    }
    m_command.run(event);
}

void HostWatch::writeSlice()
{
    if (!m_log || m_logFailed) {
        m_unwritten.clear();
        m_written = 0;
        return;
    }
    const qsizetype count = qMin<qsizetype>(WriteSlice, m_unwritten.size() - m_written);
    if (!m_log->append(m_unwritten.mid(m_written, count))) {
        m_logFailed = true;
        m_unwritten.clear();
        m_written = 0;
        Q_EMIT logFailed(m_log->errorString());
        return;
    }
    m_written += count;
    if (m_written < m_unwritten.size()) {
        m_writer.start();
        return;
    }
    m_unwritten.clear();
    m_written = 0;
}

bool HostWatch::writeAll()
{
    m_writer.stop();
    while (m_log && !m_logFailed && !m_unwritten.isEmpty())
        writeSlice();
    return !m_logFailed;
}

void HostWatch::passFinished(const PassSummary &summary)
{
    if (summary.mode != RunMode::Nonstop) {
        passEnded();
        return;
    }
    if (m_untold.isEmpty() || m_tail.isActive())
        return;
    const qint64 intoRound = qMax<qint64>(0, m_firstUntoldMs - summary.startedMs);
    m_tail.start(int(qMin<qint64>(intoRound + PassTailMs, LongestHoldMs)));
}

void HostWatch::passEnded()
{
    m_hold.stop();
    m_tail.stop();
    if (m_untold.isEmpty())
        return;
    Q_EMIT batchReady(std::exchange(m_untold, {}));
}
