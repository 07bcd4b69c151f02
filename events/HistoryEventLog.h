// The event log in the history's file, written by the history's writer with the visits, and
// the events' own file beside it for the times the history cannot take them.
#pragma once

#include "events/EventLog.h"

#include <QObject>
#include <QPointer>
#include <deque>
#include <memory>

class History;
class SqlEventLog;

// Window thread only, like the history it writes to. An append never waits on the file: the
// events are queued for the history's writer and kept here until it tells they are written.
// While "Keep history" is off (the user keeps no visits) the events still matter to the
// Events tab, so they go to the events' own file, as do those a paused history still held at
// the end. Whenever the history records again, that file is carried over into the history's
// file (events already there are not added twice) and then renamed, so that it is carried
// over once.
class HistoryEventLog : public QObject, public EventLog
{
    Q_OBJECT
public:
    // The events' own file, in the history file's folder (where earlier versions kept every
    // event), and the name it takes once carried over.
    static constexpr const char *OwnFileName = "Vexmar.events.sqlite";
    static constexpr const char *CarriedSuffix = ".carried-over";

    // Adds the events' table to the history: made before the history starts recording.
    explicit HistoryEventLog(History &history, QObject *parent = nullptr);
    ~HistoryEventLog() override;

    QString ownFilePath() const { return m_ownPath; }
    // Events handed to the history's writer and not written yet.
    int unwrittenCount() const { return static_cast<int>(m_pending.size()); }

    bool append(const HostEvents &events) override;
    // From the history's file, the events' own file and the events not written yet.
    HostEvents newest(int limit) override;
    QString errorString() const override { return m_error; }

private:
    struct Pending
    {
        quint64 sequence = 0; // the history store's number of the queued row
        bool carried = false; // from the own file, which still holds it
        HostEvent event;
    };

    bool historyTakesEvents() const;
    bool keepOwn(const HostEvents &events);
    void queue(const HostEvents &events, bool carried);
    void carryOver();
    void written(quint64 sequence);
    void setCarriedAside();

    QPointer<History> m_history;
    int m_table = -1;
    int m_routeTable = -1;
    QString m_ownPath;
    std::unique_ptr<SqlEventLog> m_own;
    std::deque<Pending> m_pending;
    quint64 m_carried = 0;  // the last row of a carry-over under way; 0: none
    bool m_ownGrew = false; // the own file took events while its carry-over was under way
    QString m_error;
};
