// The event log in an SQLite database file of its own, through Qt SQL.
#pragma once

#include "events/EventLog.h"

// One connection of its own per log, used on the thread that made the log (the window's).
class SqlEventLog : public EventLog
{
public:
    static constexpr const char *Table = "host_events";
    static constexpr int SchemaVersion = 1;

    explicit SqlEventLog(const QString &path);
    ~SqlEventLog() override;
    SqlEventLog(const SqlEventLog &) = delete;
    SqlEventLog &operator=(const SqlEventLog &) = delete;

    // Opens the file, creating it and its table when missing. False, with errorString(),
    // when the file cannot be opened or holds a table of another layout.
    bool open();
    bool isOpen() const { return m_open; }
    QString path() const { return m_path; }

    bool append(const HostEvents &events) override;
    HostEvents newest(int limit) override;
    QString errorString() const override { return m_error; }

private:
    bool fail(const QString &what, const QString &why);

    QString m_path;
    QString m_connection;
    QString m_error;
    bool m_open = false;
};
