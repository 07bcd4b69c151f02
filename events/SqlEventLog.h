// The event log in an SQLite database file of its own, through Qt SQL.
#pragma once

#include "events/EventLog.h"

#include <QStringList>
#include <QVariantList>
#include <limits>

class QSqlDatabase;

// One connection of its own per log, used on the thread that made the log (the window's).
class SqlEventLog : public EventLog
{
public:
    static constexpr const char *Table = "host_events";
    static constexpr int SchemaVersion = 1;
    // The file's user_version counts the layout of the whole file, and the history keeps its
    // events in its own file: its version 2 (round trips in microseconds) holds this table
    // unchanged. The log reads and writes files up to it, and gives a version only to a new file.
    static constexpr int NewestFileVersion = 2;

    explicit SqlEventLog(const QString &path);
    ~SqlEventLog() override;
    SqlEventLog(const SqlEventLog &) = delete;
    SqlEventLog &operator=(const SqlEventLog &) = delete;

    // Opens the file, creating it and its table when missing. False, with errorString(),
    // when the file cannot be opened or holds a table of another layout.
    bool open();
    bool isOpen() const { return m_open; }
    QString path() const { return m_path; }

    // The statements that make the table and its index where they are missing: the same
    // layout wherever the events are kept.
    static QStringList createStatements();
    // The table's values of an event, in its column order (the id left to the database).
    static QVariantList rowOf(const HostEvent &event);
    // At most limit events of the table in db from sinceMs on, the newest first (by time,
    // then by the order they were written). A database without the table holds none. False
    // with *error.
    static bool readNewest(QSqlDatabase &db, int limit, HostEvents *events, QString *error,
                           qint64 sinceMs = std::numeric_limits<qint64>::min());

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
