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
    // The changes of watched routes, in a table of their own: its columns are not a host's.
    // Files of earlier versions lack it and are given it; earlier versions ignore it.
    static constexpr const char *RouteTable = "route_events";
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

    // The statements that make a table and its index where they are missing: the same
    // layout wherever the events are kept.
    static QStringList createStatements();
    static QStringList createRouteStatements();
    // The table an event goes to, and its values there in the table's column order (the id
    // left to the database).
    static const char *tableOf(const HostEvent &event);
    static QVariantList rowOf(const HostEvent &event);
    // How many values a row of the table of that kind of event holds.
    static int columnCount(HostEvent::Kind kind);
    // At most limit events of both tables in db from sinceMs on, the newest first (by time,
    // then by the order they were written). A database without the tables holds none. False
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
