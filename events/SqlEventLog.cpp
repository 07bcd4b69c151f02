// The event log in SQLite.
#include "events/SqlEventLog.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>

namespace {

// A table of events numbered by SQLite, with their time, then the columns given, and its index
// by time.
QStringList tableStatements(const char *name, const char *columns)
{
    const QString table = QLatin1String(name);
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS ") + table +
                QStringLiteral(" (id INTEGER PRIMARY KEY, when_ms INTEGER NOT NULL, ") +
                QLatin1String(columns) + u')',
            QStringLiteral("CREATE INDEX IF NOT EXISTS ") + table + QStringLiteral("_when ON ") +
                table + QStringLiteral(" (when_ms)")};
}

QString nextConnectionName()
{
    static std::atomic<int> next{0};
    return QStringLiteral("vexmar-events-%1").arg(next++);
}

// Qt SQL binds a null QString as NULL; an empty text is kept as one.
QString text(const QString &s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

} // namespace

SqlEventLog::SqlEventLog(const QString &path) : m_path(path), m_connection(nextConnectionName()) {}

SqlEventLog::~SqlEventLog()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    // Only after the last handle of the connection is gone.
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::removeDatabase(m_connection);
}

bool SqlEventLog::fail(const QString &what, const QString &why)
{
    m_error = what + QStringLiteral(": ") + why;
    return false;
}

bool SqlEventLog::open()
{
    if (m_open)
        return true;
    QSqlDatabase db = QSqlDatabase::contains(m_connection)
                          ? QSqlDatabase::database(m_connection, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    if (!db.isValid())
        return fail(m_path, QStringLiteral("the SQLite driver of Qt SQL is not installed"));
    db.setDatabaseName(m_path);
    if (!db.open())
        return fail(m_path, db.lastError().text());
    QSqlQuery query(db);
    // Each write is one transaction; WAL keeps a reader of the file (a backup, a look with
    // sqlite3) from holding up the program, and NORMAL syncs at checkpoints only.
    const QStringList steps = QStringList{QStringLiteral("PRAGMA journal_mode=WAL"),
                                          QStringLiteral("PRAGMA synchronous=NORMAL")} +
                              createStatements() + createRouteStatements();
    for (const QString &step : steps) {
        if (!query.exec(step)) {
            const QString why = query.lastError().text();
            db.close();
            return fail(m_path, why);
        }
    }
    // A file of a later layout is left alone rather than written in a form it does not have.
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        db.close();
        return fail(m_path, query.lastError().text());
    }
    const int version = query.value(0).toInt();
    if (version > NewestFileVersion) {
        db.close();
        return fail(m_path, QStringLiteral("the event log was written by a later version"));
    }
    if (version < SchemaVersion &&
        !query.exec(QStringLiteral("PRAGMA user_version=%1").arg(SchemaVersion))) {
        db.close();
        return fail(m_path, query.lastError().text());
    }
    m_open = true;
    return true;
}

bool SqlEventLog::append(const HostEvents &events)
{
    if (!m_open && !open())
        return false;
    if (events.isEmpty())
        return true;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction())
        return fail(m_path, db.lastError().text());
    const auto statement = [&db](const char *table, qsizetype columns) {
        QSqlQuery insert(db);
        QStringList marks(columns, QStringLiteral("?"));
        insert.prepare(QStringLiteral("INSERT INTO ") + QLatin1String(table) +
                       QStringLiteral(" VALUES (") + marks.join(QStringLiteral(", ")) + u')');
        return insert;
    };
    QSqlQuery hosts = statement(Table, columnCount(HostEvent::Kind::State));
    QSqlQuery routes = statement(RouteTable, columnCount(HostEvent::Kind::Route));
    for (const HostEvent &event : events) {
        QSqlQuery &insert = event.isRoute() ? routes : hosts;
        const QVariantList values = rowOf(event);
        for (int i = 0; i < values.size(); ++i)
            insert.bindValue(i, values[i]);
        if (!insert.exec()) {
            const QString why = insert.lastError().text();
            db.rollback();
            return fail(m_path, why);
        }
    }
    if (!db.commit()) {
        const QString why = db.lastError().text();
        db.rollback();
        return fail(m_path, why);
    }
    return true;
}

HostEvents SqlEventLog::newest(int limit)
{
    HostEvents events;
    if ((!m_open && !open()) || limit <= 0)
        return events;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QString why;
    if (!readNewest(db, limit, &events, &why))
        fail(m_path, why);
    return events;
}

QStringList SqlEventLog::createStatements()
{
    // host_id: which of the list's lines with the host's name and number it was (0 the first),
    // the occurrence of the key the history knows the host by. Files of earlier versions hold
    // a number of that run there, which nothing reads.
    return tableStatements(Table, "host_id INTEGER NOT NULL, name TEXT NOT NULL,"
                                  " number TEXT NOT NULL, description TEXT NOT NULL,"
                                  " old_state TEXT NOT NULL, new_state TEXT NOT NULL,"
                                  " status TEXT NOT NULL");
}

QStringList SqlEventLog::createRouteStatements()
{
    // destination: as typed; target: the address traced; hop: the time-to-live whose answers
    // came from old_address and now come from new_address.
    return tableStatements(RouteTable, "destination TEXT NOT NULL, target TEXT NOT NULL,"
                                       " hop INTEGER NOT NULL, old_address TEXT NOT NULL,"
                                       " new_address TEXT NOT NULL");
}

int SqlEventLog::columnCount(HostEvent::Kind kind)
{
    HostEvent event;
    event.kind = kind;
    return static_cast<int>(rowOf(event).size());
}

const char *SqlEventLog::tableOf(const HostEvent &event)
{
    return event.isRoute() ? RouteTable : Table;
}

QVariantList SqlEventLog::rowOf(const HostEvent &event)
{
    if (event.isRoute())
        return {QVariant(),           event.whenMs, text(event.name),
                text(event.number),   event.hop,    text(event.fromAddress),
                text(event.toAddress)};
    return {QVariant(), // NULL: SQLite numbers the row
            event.whenMs,
            event.host.occurrence,
            text(event.name),
            text(event.number),
            text(event.description),
            StateText::of(event.from),
            StateText::of(event.to),
            text(event.status)};
}

bool SqlEventLog::readNewest(QSqlDatabase &db, int limit, HostEvents *events, QString *error,
                             qint64 sinceMs)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const auto holds = [&](const char *table, bool *held) {
        if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'"
                                       " AND name = '") +
                        QLatin1String(table) + u'\'') ||
            !query.next()) {
            *error = query.lastError().text();
            return false;
        }
        *held = query.value(0).toInt() > 0;
        query.finish();
        return true;
    };
    // By time: events carried over from another file come after the ones written before.
    const auto select = [&](const char *table, const char *columns) {
        query.prepare(QStringLiteral("SELECT ") + QLatin1String(columns) +
                      QStringLiteral(" FROM ") + QLatin1String(table) +
                      QStringLiteral(" WHERE when_ms >= ? ORDER BY when_ms DESC, id DESC LIMIT ?"));
        query.bindValue(0, sinceMs);
        query.bindValue(1, limit);
        if (query.exec())
            return true;
        *error = query.lastError().text();
        return false;
    };
    bool hostTable = false;
    bool routeTable = false;
    if (!holds(Table, &hostTable) || !holds(RouteTable, &routeTable))
        return false;
    HostEvents hosts;
    if (hostTable) {
        if (!select(Table, "when_ms, host_id, name, number, description, old_state, new_state,"
                           " status"))
            return false;
        while (query.next()) {
            // The key as far as the row knows it: the names of the event's time, its occurrence.
            const QString name = query.value(2).toString();
            const QString number = query.value(3).toString();
            hosts.append(HostEvent{
                query.value(0).toLongLong(), HostKey{name, number, query.value(1).toInt()}, name,
                number, query.value(4).toString(), StateText::parse(query.value(5).toString()),
                StateText::parse(query.value(6).toString()), query.value(7).toString()});
        }
        query.finish();
    }
    HostEvents routes;
    if (routeTable) {
        if (!select(RouteTable, "when_ms, destination, target, hop, old_address, new_address"))
            return false;
        while (query.next())
            routes.append(HostEvent::routeChange(
                query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                query.value(3).toInt(), query.value(4).toString(), query.value(5).toString()));
    }
    // Both newest first: merged by time, each table's own order kept.
    qsizetype h = 0;
    qsizetype r = 0;
    while ((h < hosts.size() || r < routes.size()) && h + r < limit) {
        const bool route =
            h == hosts.size() || (r < routes.size() && routes[r].whenMs > hosts[h].whenMs);
        events->append(route ? routes[r++] : hosts[h++]);
    }
    return true;
}
