// Watching the hosts of the list: their damped states, the events of their changes, the log
// that keeps them, the batches that notifications tell and the command per event.
#pragma once

#include "events/EventCommand.h"
#include "events/EventLog.h"
#include "events/EventSettings.h"
#include "events/HostStates.h"
#include "ping/PassSummary.h"

#include <QObject>
#include <QTimer>
#include <memory>

class HostList;

// Window thread only, widget-free: a program without widgets can watch its hosts too. Events
// are written to the log in slices between the window's other work, so that a pass in which
// every host changes never holds the window up for long.
class HostWatch : public QObject
{
    Q_OBJECT
public:
    // Events written to the log in one turn of the event loop.
    static constexpr int WriteSlice = 1000;
    // The changes of a pass are told when the pass ends; a pass that runs longer than this
    // after the first change has its changes so far told without waiting for its end.
    static constexpr int LongestHoldMs = 30000;
    // A nonstop run's rounds begin where the run began, which has nothing to do with where a
    // wave of changes begins: the changes are told as long after the round's end as the first
    // of them came after the round's start, and this much more, so that one wave makes one
    // notification and the visits still under way at the round's end, which wrapping workers
    // publish beside the next round's first ones, belong to it too.
    static constexpr int PassTailMs = 2000;

    // hosts must outlive the watch.
    explicit HostWatch(HostList &hosts, QObject *parent = nullptr);
    ~HostWatch() override;

    HostStates &states() { return m_states; }
    EventCommand &command() { return m_command; }

    void setSettings(const EventSettings &settings);
    const EventSettings &settings() const { return m_settings; }

    // Where events are kept; null keeps none. The events already waiting go to the new log.
    void setLog(std::unique_ptr<EventLog> log);
    EventLog *log() const { return m_log.get(); }
    int unwrittenCount() const { return static_cast<int>(m_unwritten.size() - m_written); }
    // Writes every waiting event at once (the program's end); false when the log failed.
    bool writeAll();

public Q_SLOTS:
    // A pass of the ping run has ended (the run controller's passFinished).
    void passFinished(const PassSummary &summary);
    // The changes so far are told as one batch.
    void passEnded();
    // The changes one round of a watched route made: shown and kept as events, and told at
    // once in a batch of their own. The command per event is for the hosts' states only: its
    // variables and its input speak of states.
    void routeChanged(const HostEvents &events);

Q_SIGNALS:
    // A change, as it is made.
    void event(const HostEvent &event);
    // The changes of one pass, or of one round of a watched route, to be told in one
    // notification (only while notify is set); a batch holds the one kind or the other.
    void batchReady(const HostEvents &events);
    // The log could not keep events; told once per log.
    void logFailed(const QString &text);

private:
    void changed(const HostEvent &event);
    void keep(const HostEvent &event);
    void writeSlice();

    HostStates m_states;
    EventCommand m_command;
    EventSettings m_settings;
    std::unique_ptr<EventLog> m_log;
    HostEvents m_unwritten;
    qsizetype m_written = 0; // of m_unwritten, already in the log
    QTimer m_writer;
    bool m_logFailed = false;
    HostEvents m_untold;
    qint64 m_firstUntoldMs = 0; // when the first of them was made
    QTimer m_hold;
    QTimer m_tail;
};
