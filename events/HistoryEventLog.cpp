// The event log in the history's file.
#include "events/HistoryEventLog.h"

#include "events/SqlEventLog.h"
#include "history/History.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <limits>

namespace {

constexpr int All = std::numeric_limits<int>::max();

// The same event wherever it is kept: its table and every field the table holds.
QString keyOf(const HostEvent &event)
{
    QStringList fields{QLatin1String(SqlEventLog::tableOf(event))};
    for (const QVariant &value : SqlEventLog::rowOf(event).mid(1))
        fields << value.toString();
    return fields.join(u'\x1f'); // a separator no field of a list file carries
}

// Reads the events of the history's file with a connection of its own that writes nothing.
bool readHistory(const QString &path, qint64 sinceMs, HostEvents *events, QString *error,
                 int limit = All)
{
    if (!QFileInfo::exists(path))
        return true;
    static std::atomic<int> next{0};
    const QString name = QStringLiteral("vexmar-events-reader-%1").arg(next++);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=300"));
        if (db.open()) {
            QSqlQuery(db).exec(QStringLiteral("PRAGMA query_only = 1"));
            ok = SqlEventLog::readNewest(db, limit, events, error, sinceMs);
            db.close();
        } else {
            *error = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!ok)
        *error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + *error;
    return ok;
}

// Adds the events of source that merged does not hold yet; counts says how many of each
// merged holds, so that an event kept in two places shows once.
void mergeInto(HostEvents &merged, QHash<QString, int> &counts, const HostEvents &source)
{
    QHash<QString, int> seen;
    for (const HostEvent &event : source) {
        const QString key = keyOf(event);
        int &held = counts[key];
        if (++seen[key] > held) {
            merged.append(event);
            held = seen[key];
        }
    }
}

} // namespace

HistoryEventLog::HistoryEventLog(History &history, QObject *parent)
    : QObject(parent), m_history(&history)
{
    m_ownPath = QDir(QFileInfo(history.path()).absolutePath()).filePath(QLatin1String(OwnFileName));
    m_table = history.store().addTable({QLatin1String(SqlEventLog::Table),
                                        SqlEventLog::createStatements(),
                                        SqlEventLog::columnCount(HostEvent::Kind::State)});
    m_routeTable = history.store().addTable({QLatin1String(SqlEventLog::RouteTable),
                                             SqlEventLog::createRouteStatements(),
                                             SqlEventLog::columnCount(HostEvent::Kind::Route)});
    HistoryStore &store = history.store();
    connect(&store, &HistoryStore::written, this, &HistoryEventLog::written);
    connect(&store, &HistoryStore::statusChanged, this, [this](const HistoryStatus &status) {
        if (status.state == HistoryStatus::State::Recording)
            carryOver();
    });
    if (store.status().state == HistoryStatus::State::Recording)
        carryOver();
}

HistoryEventLog::~HistoryEventLog()
{
    // A recording history writes what is queued before its file closes. A paused or switched
    // off one may not, so those events are kept in the own file too; should the history's
    // last try write them after all, the next carry-over finds them there and skips them.
    const bool recording = m_history && m_history->store().isRecording() &&
                           m_history->store().status().state != HistoryStatus::State::Paused;
    if (recording)
        return;
    HostEvents rest;
    for (const Pending &pending : m_pending) {
        if (!pending.carried)
            rest.append(pending.event);
    }
    if (!rest.isEmpty())
        keepOwn(rest);
}

bool HistoryEventLog::historyTakesEvents() const
{
    return m_history && !m_history->path().isEmpty() && m_history->recorder().isEnabled();
}

bool HistoryEventLog::append(const HostEvents &events)
{
    if (events.isEmpty())
        return true;
    if (!historyTakesEvents())
        return keepOwn(events);
    HistoryStore &store = m_history->store();
    if (!store.isRecording())
        store.setRecording(true);
    queue(events, false);
    return true;
}

bool HistoryEventLog::keepOwn(const HostEvents &events)
{
    if (!m_own)
        m_own = std::make_unique<SqlEventLog>(m_ownPath);
    if (m_carried != 0)
        m_ownGrew = true;
    if (!m_own->append(events)) {
        m_error = m_own->errorString();
        return false;
    }
    return true;
}

void HistoryEventLog::queue(const HostEvents &events, bool carried)
{
    HistoryStore &store = m_history->store();
    for (const HostEvent &event : events) {
        store.queueRow(event.isRoute() ? m_routeTable : m_table, SqlEventLog::rowOf(event));
        m_pending.push_back({store.lastQueued(), carried, event});
    }
}

HostEvents HistoryEventLog::newest(int limit)
{
    HostEvents merged;
    if (limit <= 0)
        return merged;
    m_error.clear();
    if (m_history)
        readHistory(m_history->path(), std::numeric_limits<qint64>::min(), &merged, &m_error,
                    limit);
    QHash<QString, int> counts;
    for (const HostEvent &event : std::as_const(merged))
        ++counts[keyOf(event)];
    if (QFileInfo::exists(m_ownPath)) {
        if (!m_own)
            m_own = std::make_unique<SqlEventLog>(m_ownPath);
        const HostEvents own = m_own->newest(limit);
        if (!m_own->errorString().isEmpty())
            m_error = m_own->errorString();
        mergeInto(merged, counts, own);
    }
    HostEvents unwritten;
    for (auto pending = m_pending.crbegin(); pending != m_pending.crend(); ++pending)
        unwritten.append(pending->event);
    mergeInto(merged, counts, unwritten);
    std::stable_sort(merged.begin(), merged.end(),
                     [](const HostEvent &a, const HostEvent &b) { return a.whenMs > b.whenMs; });
    if (merged.size() > limit)
        merged.resize(limit);
    return merged;
}

void HistoryEventLog::carryOver()
{
    if (m_carried != 0 || !historyTakesEvents() || !QFileInfo::exists(m_ownPath))
        return;
    // The own file's connection goes before the file does.
    m_own.reset();
    HostEvents events;
    {
        SqlEventLog own(m_ownPath);
        events = own.newest(All);
        if (!own.errorString().isEmpty()) {
            m_error = own.errorString();
            return;
        }
    }
    HostEvents there;
    if (!events.isEmpty() &&
        !readHistory(m_history->path(), events.constLast().whenMs, &there, &m_error))
        return;
    QHash<QString, int> counts;
    for (const HostEvent &event : std::as_const(there))
        ++counts[keyOf(event)];
    HostEvents fresh; // oldest first, as they were written
    for (auto event = events.crbegin(); event != events.crend(); ++event) {
        int &held = counts[keyOf(*event)];
        if (held > 0)
            --held;
        else
            fresh.append(*event);
    }
    m_ownGrew = false;
    if (fresh.isEmpty()) {
        setCarriedAside();
        return;
    }
    queue(fresh, true);
    m_carried = m_pending.back().sequence;
}

void HistoryEventLog::written(quint64 sequence)
{
    while (!m_pending.empty() && m_pending.front().sequence <= sequence)
        m_pending.pop_front();
    if (m_carried == 0 || sequence < m_carried)
        return;
    m_carried = 0;
    // Events that came to the own file meanwhile keep it; the next carry-over takes them.
    if (!std::exchange(m_ownGrew, false))
        setCarriedAside();
}

void HistoryEventLog::setCarriedAside()
{
    m_own.reset();
    const QString aside = m_ownPath + QLatin1String(CarriedSuffix);
    // An earlier carried-over file's events are in the history's file too.
    for (const char *part : {"", "-wal", "-shm"}) {
        const QString from = m_ownPath + QLatin1String(part);
        const QString to = aside + QLatin1String(part);
        QFile::remove(to);
        if (QFile::exists(from) && !QFile::rename(from, to) && !*part)
            m_error = QStringLiteral("%1 could not be renamed after its events were carried "
                                     "over into the history")
                          .arg(QDir::toNativeSeparators(from));
    }
}
