// The history's file as its writer sees it.
#include "history/HistoryDatabase.h"

#include "history/HistoryFileCheck.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <tuple>

using namespace HistoryTiers;

namespace {

// Hosts rolled up in one transaction: at 12 rows a minute each, some 50,000 rows.
constexpr qint64 HostsPerTransaction = 4096;

// Failure codes stay below this (the outcome codes are 11001 to 11255, others are ICMP's own).
constexpr qint64 FailureShift = qint64(1) << 20;

// SQLite's primary result codes that the writer tells apart.
enum SqliteCode {
    SqlitePerm = 3,
    SqliteBusy = 5,
    SqliteLocked = 6,
    SqliteReadOnly = 8,
    SqliteIoErr = 10,
    SqliteCorrupt = 11,
    SqliteFull = 13,
    SqliteCantOpen = 14,
    SqliteNotADb = 26,
};

QString tierColumns()
{
    return QStringLiteral("slot INTEGER NOT NULL, host INTEGER NOT NULL, at INTEGER NOT NULL, "
                          "visits INTEGER NOT NULL, requests INTEGER NOT NULL, "
                          "good INTEGER NOT NULL, bad INTEGER NOT NULL, sum_us INTEGER NOT NULL, "
                          "min_us INTEGER NOT NULL, max_us INTEGER NOT NULL, "
                          "failure INTEGER NOT NULL, PRIMARY KEY (slot, host, at)");
}

const QString &valueColumns()
{
    static const QString columns = QStringLiteral(
        "slot, host, at, visits, requests, good, bad, sum_us, min_us, max_us, failure");
    return columns;
}

} // namespace

struct HistoryDatabase::Statements
{
    explicit Statements(const QSqlDatabase &db) : selectHost(db), insertHost(db), insertGap(db) {}
    ~Statements()
    {
        sqlite3_finalize(insertVisit);
        sqlite3_finalize(updateVisit);
    }
    Statements(const Statements &) = delete;
    Statements &operator=(const Statements &) = delete;
    // Visits, tens of thousands a second, go through SQLite's own calls on the connection Qt
    // opened: binding eleven numbers costs less than the query's variants.
    sqlite3 *handle = nullptr;
    sqlite3_stmt *insertVisit = nullptr;
    sqlite3_stmt *updateVisit = nullptr; // the same values, the first three naming the row
    QSqlQuery selectHost;
    QSqlQuery insertHost;
    QSqlQuery insertGap;
    std::vector<QSqlQuery> insertRow;
};

HistoryDatabase::HistoryDatabase(const QString &connectionName) : m_name(connectionName) {}

HistoryDatabase::~HistoryDatabase()
{
    close();
}

bool HistoryDatabase::isOpen() const
{
    return m_db.isOpen();
}

void HistoryDatabase::close(bool keepLog)
{
    // The last connection to close copies the log into the file, which would fill what was
    // cut off a damaged file with pages of nothing.
    if (m_db.isOpen() && (keepLog || checkFile().damaged()))
        HistoryFileCheck::keepLogOnClose(m_db);
    // Queries first, then the connection, then its name: Qt keeps the connection while any
    // of them lives.
    m_statements.reset();
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    m_hosts.clear();
    m_byEntry.clear();
    m_byId.clear();
    m_byKey.clear();
    m_rows.fill(0);
}

HistoryDatabase::Fault HistoryDatabase::faultOf(const QSqlError &error)
{
    bool number = false;
    const int code = error.nativeErrorCode().toInt(&number);
    return number ? faultOfCode(code) : Fault::Other;
}

HistoryDatabase::Fault HistoryDatabase::faultOfCode(int code)
{
    switch (code & 0xFF) {
    case SqliteBusy:
    case SqliteLocked:
        return Fault::Busy;
    case SqliteFull:
        return Fault::Full;
    case SqlitePerm:
    case SqliteReadOnly:
    case SqliteCantOpen:
        return Fault::ReadOnly;
    case SqliteIoErr:
        return Fault::Io;
    case SqliteCorrupt:
    case SqliteNotADb:
        return Fault::Corrupt;
    default:
        return Fault::Other;
    }
}

HistoryDatabase::Result HistoryDatabase::fail(const QSqlError &error, const QString &what)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    if (text.trimmed().isEmpty())
        text = QStringLiteral("error %1").arg(error.nativeErrorCode());
    return {faultOf(error), what + QStringLiteral(": ") + text};
}

HistoryDatabase::Result HistoryDatabase::exec(const QString &sql)
{
    QSqlQuery query(m_db);
    if (!query.exec(sql))
        return fail(query.lastError(), sql.section(u' ', 0, 1));
    return {};
}

qint64 HistoryDatabase::pragma(const char *name)
{
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("PRAGMA ") + QLatin1String(name)) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

qint64 HistoryDatabase::usedBytes()
{
    return (pragma("page_count") - pragma("freelist_count")) * pragma("page_size");
}

qint64 HistoryDatabase::fileBytes()
{
    return pragma("page_count") * pragma("page_size");
}

HistoryDatabase::Result
HistoryDatabase::open(const QString &path, const std::vector<HistoryTable> &tables, qint64 walBytes)
{
    close();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(path);
    // A lock held by another program is waited for this long before the writer gives up
    // for now and tries again later.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=300"));
    if (!m_db.open()) {
        const Result result = fail(m_db.lastError(), QStringLiteral("open"));
        close();
        return result;
    }
    const auto failAndClose = [this](const Result &result) {
        close();
        return result;
    };
    {
        // A file that is no database, or a damaged one, shows here before anything is written.
        QSqlQuery check(m_db);
        if (!check.exec(QStringLiteral("PRAGMA quick_check")))
            return failAndClose(fail(check.lastError(), QStringLiteral("check")));
        if (!check.next() || check.value(0).toString() != u"ok")
            return failAndClose(
                {Fault::Corrupt, QStringLiteral("check: ") + check.value(0).toString()});
    }
    const qint64 version = pragma("user_version");
    if (version > SchemaVersion)
        return failAndClose({Fault::Newer, QStringLiteral("made by a newer version")});
    // Only a file without tables takes this; it lets trimming give space back to the disk.
    if (pragma("page_count") == 0) {
        if (Result r = exec(QStringLiteral("PRAGMA auto_vacuum = INCREMENTAL")); !r.ok())
            return failAndClose(r);
    }
    {
        QSqlQuery mode(m_db);
        if (!mode.exec(QStringLiteral("PRAGMA journal_mode = WAL")))
            return failAndClose(fail(mode.lastError(), QStringLiteral("journal")));
        if (!mode.next() || mode.value(0).toString().compare(u"wal", Qt::CaseInsensitive) != 0)
            return failAndClose({Fault::ReadOnly, QStringLiteral("no write-ahead log")});
    }
    m_walPages = qMax<qint64>(64, walBytes / 4096 / 2);
    // A page cache of 4 MB: the writer appends to the newest slot, whose pages a long list
    // outgrows within seconds whatever the cache; a larger one only held memory.
    for (const QString &sql :
         {QStringLiteral("PRAGMA synchronous = NORMAL"),
          QStringLiteral("PRAGMA journal_size_limit = %1").arg(walBytes),
          QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(m_walPages),
          QStringLiteral("PRAGMA cache_size = -4096"), QStringLiteral("BEGIN IMMEDIATE")}) {
        if (Result r = exec(sql); !r.ok())
            return failAndClose(r);
    }
    QStringList schema{QStringLiteral("CREATE TABLE IF NOT EXISTS hosts(id INTEGER PRIMARY KEY, "
                                      "name TEXT NOT NULL, number TEXT NOT NULL, "
                                      "occurrence INTEGER NOT NULL, "
                                      "UNIQUE (name, number, occurrence))")};
    // A file of version 1 kept whole milliseconds: its round trips become microseconds, every
    // visit and roll-up kept.
    const auto tableExists = [this](const QString &name) {
        QSqlQuery query(m_db);
        query.prepare(
            QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
        query.addBindValue(name);
        return query.exec() && query.next();
    };
    if (version == 1) {
        for (const TierInfo &tier : Info) {
            if (!tableExists(QLatin1String(tier.table)))
                continue;
            for (const char *column : {"sum", "min", "max"})
                schema << QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2_ms TO %2_us")
                              .arg(QLatin1String(tier.table), QLatin1String(column));
            schema << QStringLiteral(
                          "UPDATE %1 SET sum_us = sum_us * 1000, "
                          "min_us = CASE WHEN min_us >= 0 THEN min_us * 1000 ELSE -1 END, "
                          "max_us = CASE WHEN max_us >= 0 THEN max_us * 1000 ELSE -1 END")
                          .arg(QLatin1String(tier.table));
        }
    }
    for (const TierInfo &tier : Info) {
        schema << QStringLiteral("CREATE TABLE IF NOT EXISTS %1(%2) WITHOUT ROWID")
                      .arg(QLatin1String(tier.table), tierColumns());
    }
    // The stretches of visits not kept (the queue was full while the file could not take
    // them), so that the graph shows them as gaps in later runs too. A table files of
    // earlier versions lack and ignore.
    schema << QStringLiteral("CREATE TABLE IF NOT EXISTS gaps(from_ms INTEGER NOT NULL, "
                             "to_ms INTEGER NOT NULL, visits INTEGER NOT NULL)")
           << QStringLiteral("CREATE INDEX IF NOT EXISTS gaps_from ON gaps(from_ms)");
    for (const HistoryTable &table : tables)
        schema << table.create;
    if (version < SchemaVersion)
        schema << QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion);
    schema << QStringLiteral("COMMIT");
    for (const QString &sql : schema) {
        if (Result r = exec(sql); !r.ok()) {
            exec(QStringLiteral("ROLLBACK"));
            return failAndClose(r);
        }
    }
    for (int tier = 0; tier < TierCount; ++tier) {
        QSqlQuery count(m_db);
        if (!count.exec(QStringLiteral("SELECT count(*) FROM ") +
                        QLatin1String(Info[tier].table)) ||
            !count.next())
            return failAndClose(fail(count.lastError(), QStringLiteral("count")));
        m_rows[tier] = count.value(0).toLongLong();
    }

    m_statements = std::make_unique<Statements>(m_db);
    Statements &s = *m_statements;
    const QString placeholders = QStringLiteral("?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?");
    s.handle = HistoryFileCheck::handleOf(m_db);
    const QByteArray insertVisit = QStringLiteral("INSERT OR IGNORE INTO visits(%1) VALUES (%2)")
                                       .arg(valueColumns(), placeholders)
                                       .toUtf8();
    const QByteArray updateVisit =
        QByteArrayLiteral("UPDATE visits SET visits = ?4, requests = ?5, good = ?6, bad = ?7, "
                          "sum_us = ?8, min_us = ?9, max_us = ?10, failure = ?11 "
                          "WHERE slot = ?1 AND host = ?2 AND at = ?3");
    bool prepared =
        s.handle &&
        sqlite3_prepare_v3(s.handle, insertVisit.constData(), -1, SQLITE_PREPARE_PERSISTENT,
                           &s.insertVisit, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v3(s.handle, updateVisit.constData(), -1, SQLITE_PREPARE_PERSISTENT,
                           &s.updateVisit, nullptr) == SQLITE_OK &&
        s.selectHost.prepare(QStringLiteral(
            "SELECT id FROM hosts WHERE name = ? AND number = ? AND occurrence = ?")) &&
        s.insertHost.prepare(
            QStringLiteral("INSERT INTO hosts(name, number, occurrence) VALUES (?, ?, ?)")) &&
        s.insertGap.prepare(
            QStringLiteral("INSERT INTO gaps(from_ms, to_ms, visits) VALUES (?, ?, ?)"));
    for (const HistoryTable &table : tables) {
        if (!prepared)
            break;
        QStringList marks;
        for (int i = 0; i < table.columns; ++i)
            marks << QStringLiteral("?");
        s.insertRow.emplace_back(m_db);
        prepared = s.insertRow.back().prepare(
            QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table.name, marks.join(u", ")));
    }
    if (!prepared)
        return failAndClose({Fault::Other, QStringLiteral("prepare: ") + m_db.lastError().text()});
    // In place of the automatic checkpoint, which does the same without telling the log's
    // length.
    m_walFrames = 0;
    m_walCheckpointed = false;
    sqlite3_wal_hook(s.handle, &HistoryDatabase::walCommitted, this);
    m_tables = tables;
    return {};
}

std::optional<qint64> HistoryDatabase::hostId(const HostKey &key, Result *result)
{
    QSqlQuery &select = m_statements->selectHost;
    select.bindValue(0, HostKey::stored(key.name));
    select.bindValue(1, HostKey::stored(key.number));
    select.bindValue(2, key.occurrence);
    if (!select.exec()) {
        *result = fail(select.lastError(), QStringLiteral("host"));
        return std::nullopt;
    }
    qint64 id = -1;
    if (select.next())
        id = select.value(0).toLongLong();
    select.finish();
    if (id < 0) {
        QSqlQuery &insert = m_statements->insertHost;
        insert.bindValue(0, HostKey::stored(key.name));
        insert.bindValue(1, HostKey::stored(key.number));
        insert.bindValue(2, key.occurrence);
        if (!insert.exec()) {
            *result = fail(insert.lastError(), QStringLiteral("host"));
            return std::nullopt;
        }
        id = insert.lastInsertId().toLongLong();
    }
    return id;
}

std::optional<int> HistoryDatabase::hostOf(const QueuedVisit &visit, Result *result)
{
    if (visit.entry != 0) {
        if (const auto known = m_byEntry.constFind(visit.entry); known != m_byEntry.constEnd())
            return *known;
    } else if (const auto known = m_byKey.constFind(*visit.key); known != m_byKey.constEnd()) {
        return *known;
    }
    const std::optional<qint64> id = hostId(*visit.key, result);
    if (!id)
        return std::nullopt;
    // Entries that share a key (one left the list, another took its place) share the row.
    int index = m_byId.value(*id, -1);
    if (index < 0) {
        index = int(m_hosts.size());
        m_hosts.push_back({*id, 0, {}});
        m_byId.insert(*id, index);
    }
    if (visit.entry != 0)
        m_byEntry.insert(visit.entry, index);
    else
        m_byKey.insert(*visit.key, index);
    return index;
}

HistoryDatabase::Result HistoryDatabase::writeVisit(sqlite3_stmt *statement, qint64 host,
                                                    const HistorySample &sample, bool *written)
{
    const qint64 values[] = {slotOf(Visits, sample.atMs),
                             host,
                             sample.atMs,
                             sample.visits,
                             sample.requests,
                             sample.good,
                             sample.bad,
                             sample.sumUs,
                             sample.minUs,
                             sample.maxUs,
                             sample.failure};
    for (int i = 0; i < int(std::size(values)); ++i)
        sqlite3_bind_int64(statement, i + 1, values[i]);
    const int code = sqlite3_step(statement);
    sqlite3_reset(statement);
    if (code != SQLITE_DONE) {
        return {faultOfCode(code), QStringLiteral("visit: ") +
                                       QString::fromUtf8(sqlite3_errmsg(m_statements->handle))};
    }
    *written = sqlite3_changes(m_statements->handle) > 0;
    return {};
}

int HistoryDatabase::walCommitted(void *self, sqlite3 *handle, const char *name, int frames)
{
    auto *db = static_cast<HistoryDatabase *>(self);
    db->m_walFrames = frames;
    db->m_walCheckpointed = false;
    if (frames >= db->m_walPages) {
        // A checkpoint writes the log's pages into the file and makes it as long as they
        // need: a file cut short meanwhile would look whole after it, with pages of nothing
        // where its rows were. The commit is done; its statement tells the damage.
        if (HistoryFileCheck::header(handle).damaged())
            return SQLITE_CORRUPT;
        int logged = 0, copied = 0;
        if (sqlite3_wal_checkpoint_v2(handle, name, SQLITE_CHECKPOINT_PASSIVE, &logged, &copied) ==
            SQLITE_OK)
            db->m_walCheckpointed = copied == logged;
    }
    return SQLITE_OK;
}

void HistoryDatabase::setPartVisits(int visits)
{
    m_partsFixed = visits > 0;
    m_partVisits = visits > 0 ? visits : 8192;
}

void HistoryDatabase::sortByKey(std::vector<QueuedVisit> &visits) const
{
    struct Place
    {
        qint64 slot;
        qint64 host;
        std::size_t index;
        bool operator<(const Place &o) const
        {
            return std::tie(slot, host, index) < std::tie(o.slot, o.host, o.index);
        }
    };
    std::vector<Place> order;
    order.reserve(visits.size());
    bool sorted = true;
    for (std::size_t i = 0; i < visits.size(); ++i) {
        const QueuedVisit &visit = visits[i];
        int index = -1;
        if (visit.entry != 0)
            index = m_byEntry.value(visit.entry, -1);
        else
            index = m_byKey.value(*visit.key, -1);
        const qint64 host = index >= 0 ? m_hosts[index].id : std::numeric_limits<qint64>::max();
        order.push_back({slotOf(Visits, visit.sample.atMs), host, i});
        sorted = sorted && (i == 0 || !(order[i] < order[i - 1]));
    }
    if (sorted)
        return;
    std::sort(order.begin(), order.end());
    // Moved into their places along the permutation's cycles, without a second copy of a
    // batch that can hold a hundred thousand visits: place k takes the visit at
    // order[k].index, and a place done is marked by its own index.
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (order[k].index == k)
            continue;
        QueuedVisit held = std::move(visits[k]);
        std::size_t to = k;
        for (;;) {
            const std::size_t from = order[to].index;
            order[to].index = to;
            if (from == k) {
                visits[to] = std::move(held);
                break;
            }
            visits[to] = std::move(visits[from]);
            to = from;
        }
    }
}

HistoryDatabase::Result HistoryDatabase::writeInParts(std::vector<QueuedVisit> &visits,
                                                      const std::vector<QueuedRow> &rows,
                                                      const HistoryGap &gap,
                                                      const std::function<void(int)> &beforeCommit,
                                                      Written *written)
{
    Written done;
    if (written)
        *written = done;
    if (!isOpen())
        return {Fault::Other, QStringLiteral("not open")};
    sortByKey(visits);
    static const std::vector<QueuedRow> none;
    std::size_t from = 0;
    do {
        const std::size_t part = qMax<std::size_t>(1, std::size_t(m_partVisits));
        const std::size_t to = qMin(visits.size(), from + part);
        const qint64 framesBefore = m_walCheckpointed ? 0 : m_walFrames;
        if (Result r = writePart(visits, from, to, done.rows ? none : rows,
                                 done.rows ? HistoryGap() : gap, beforeCommit);
            !r.ok())
            return r;
        done.visits = to;
        done.rows = true;
        if (written)
            *written = done;
        // The log's pages for this part's visits set the next part's size, so that a part
        // fills about the log's room: a part of many visits is taken as it is, a small rest
        // only when it ran over. At most MaxPartVisits: a part keeps the state of each host
        // it changes until it commits, to restore it if it fails, and the batch of a long list
        // as one part would hold megabytes of it for as long as the transaction takes.
        const qint64 frames =
            m_walFrames >= framesBefore ? m_walFrames - framesBefore : m_walFrames;
        const std::size_t count = to - from;
        if (!m_partsFixed && frames > 0 && count > 0 &&
            (frames > m_walPages || 2 * count >= part)) {
            const double perVisit = double(frames) / double(count);
            m_partVisits = int(qBound(256.0, double(m_walPages) / perVisit, double(MaxPartVisits)));
        }
        from = to;
    } while (from < visits.size());
    return {};
}

HistoryDatabase::Result HistoryDatabase::writePart(const std::vector<QueuedVisit> &visits,
                                                   std::size_t from, std::size_t to,
                                                   const std::vector<QueuedRow> &rows,
                                                   const HistoryGap &gap,
                                                   const std::function<void(int)> &beforeCommit)
{
    if (Result r = exec(QStringLiteral("BEGIN IMMEDIATE")); !r.ok())
        return r;
    // Hosts made in a transaction that does not commit are not there after it, and the
    // visits it held are written again later with their own times: the hosts it found go,
    // and the hosts it changed go back to what they were (undone newest first).
    const std::size_t knownHosts = m_hosts.size();
    std::vector<std::pair<int, Host>> before;
    before.reserve(to - from);
    const auto rollBack = [&](const Result &result) {
        exec(QStringLiteral("ROLLBACK"));
        for (auto undo = before.rbegin(); undo != before.rend(); ++undo)
            m_hosts[undo->first] = undo->second;
        if (m_hosts.size() > knownHosts) {
            const auto isNew = [knownHosts](int index) { return std::size_t(index) >= knownHosts; };
            m_byEntry.removeIf([&](QHash<quint64, int>::iterator it) { return isNew(*it); });
            m_byKey.removeIf([&](QHash<HostKey, int>::iterator it) { return isNew(*it); });
            m_byId.removeIf([&](QHash<qint64, int>::iterator it) { return isNew(*it); });
            m_hosts.resize(knownHosts);
        }
        return result;
    };
    Result result;
    qint64 inserted = 0;
    for (std::size_t i = from; i < to; ++i) {
        const QueuedVisit &visit = visits[i];
        const std::optional<int> index = hostOf(visit, &result);
        if (!index)
            return rollBack(result);
        Host &host = m_hosts[*index];
        before.emplace_back(*index, host);
        HistorySample sample = visit.sample;
        bool written = false;
        if (host.open.hasData() && sample.atMs >= host.open.atMs &&
            Rollup::intervalStart(sample.atMs, VisitRowMs) ==
                Rollup::intervalStart(host.open.atMs, VisitRowMs)) {
            HistorySample joined = host.open;
            joined.add(sample);
            if (Result r = writeVisit(m_statements->updateVisit, host.id, joined, &written);
                !r.ok())
                return rollBack(r);
            if (written) {
                host.open = joined;
                host.lastAt = qMax(host.lastAt, sample.atMs);
                continue;
            }
            // Rolled up or trimmed since: the visit starts a row of its own.
        }
        if (sample.atMs <= host.lastAt && sample.atMs > host.lastAt - 1000)
            sample.atMs = host.lastAt + 1;
        host.lastAt = qMax(host.lastAt, sample.atMs);
        if (Result r = writeVisit(m_statements->insertVisit, host.id, sample, &written); !r.ok())
            return rollBack(r);
        host.open = written ? sample : HistorySample();
        inserted += written ? 1 : 0;
    }
    for (const QueuedRow &row : rows) {
        if (row.table < 0 || row.table >= int(m_statements->insertRow.size()))
            continue;
        QSqlQuery &query = m_statements->insertRow[row.table];
        for (int i = 0; i < row.values.size(); ++i)
            query.bindValue(i, row.values[i]);
        if (!query.exec())
            return rollBack(fail(query.lastError(), m_tables[row.table].name));
    }
    if (!gap.isEmpty()) {
        QSqlQuery &query = m_statements->insertGap;
        query.bindValue(0, gap.fromMs);
        query.bindValue(1, gap.toMs);
        query.bindValue(2, gap.visits);
        if (!query.exec())
            return rollBack(fail(query.lastError(), QStringLiteral("gap")));
    }
    if (beforeCommit)
        beforeCommit(int(to - from + rows.size()));
    if (Result r = exec(QStringLiteral("COMMIT")); !r.ok())
        return rollBack(r);
    m_rows[Visits] += inserted;
    return {};
}

std::optional<qint64> HistoryDatabase::oldestSlot(Tier tier, Result *result)
{
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("SELECT min(slot) FROM ") + QLatin1String(Info[tier].table))) {
        *result = fail(query.lastError(), QStringLiteral("oldest"));
        return std::nullopt;
    }
    if (!query.next() || query.value(0).isNull())
        return std::nullopt;
    return query.value(0).toLongLong();
}

HistoryDatabase::Result HistoryDatabase::rollSlot(Tier tier, qint64 slot, bool keep,
                                                  QDeadlineTimer until, bool *cut)
{
    if (cut)
        *cut = false;
    // A slot of many hosts goes in several transactions, so that none of them makes the log
    // much larger than a batch of visits does.
    QSqlQuery hosts(m_db);
    if (!hosts.exec(QStringLiteral("SELECT min(host), max(host) FROM %1 WHERE slot = %2")
                        .arg(QLatin1String(Info[tier].table))
                        .arg(slot)))
        return fail(hosts.lastError(), QStringLiteral("roll"));
    if (!hosts.next() || hosts.value(0).isNull())
        return {};
    const qint64 first = hosts.value(0).toLongLong(), last = hosts.value(1).toLongLong();
    hosts.finish();
    for (qint64 from = first; from <= last; from += HostsPerTransaction) {
        if (Result r = rollHosts(tier, slot, from, from + HostsPerTransaction, keep); !r.ok())
            return r;
        if (from + HostsPerTransaction <= last && until.hasExpired()) {
            if (cut)
                *cut = true;
            return {};
        }
    }
    return {};
}

HistoryDatabase::Result HistoryDatabase::rollHosts(Tier tier, qint64 slot, qint64 fromHost,
                                                   qint64 toHost, bool keep)
{
    if (Result r = exec(QStringLiteral("BEGIN IMMEDIATE")); !r.ok())
        return r;
    const auto rollBack = [this](const Result &result) {
        exec(QStringLiteral("ROLLBACK"));
        return result;
    };
    const QString table = QLatin1String(Info[tier].table);
    if (keep && tier + 1 < TierCount) {
        // The same sums as Rollup::rollUp, done by SQLite: the last failure of an interval is
        // the one with the latest time, found by putting the time above the code.
        const TierInfo &next = Info[tier + 1];
        QSqlQuery roll(m_db);
        const bool rolled = roll.exec(
            QStringLiteral(
                "INSERT INTO %1(%2) SELECT (at / %4 * %4) / %5, host, at / %4 * %4 AS start, "
                "sum(visits), sum(requests), sum(good), sum(bad), sum(sum_us), "
                "coalesce(min(CASE WHEN min_us >= 0 THEN min_us END), -1), max(max_us), "
                "coalesce(max(CASE WHEN failure <> 0 THEN at * %6 + failure END) % %6, 0) "
                "FROM %3 WHERE slot = %7 AND host >= %8 AND host < %9 GROUP BY host, start "
                "ON CONFLICT (slot, host, at) DO UPDATE SET "
                "visits = visits + excluded.visits, requests = requests + excluded.requests, "
                "good = good + excluded.good, bad = bad + excluded.bad, "
                "sum_us = sum_us + excluded.sum_us, "
                "min_us = CASE WHEN excluded.min_us < 0 THEN min_us WHEN min_us < 0 "
                "THEN excluded.min_us ELSE min(min_us, excluded.min_us) END, "
                "max_us = max(max_us, excluded.max_us), "
                "failure = CASE WHEN excluded.failure <> 0 THEN excluded.failure ELSE failure END")
                .arg(QLatin1String(next.table), valueColumns(), table)
                .arg(next.intervalMs)
                .arg(next.slotMs)
                .arg(FailureShift)
                .arg(slot)
                .arg(fromHost)
                .arg(toHost));
        if (!rolled)
            return rollBack(fail(roll.lastError(), QStringLiteral("roll")));
        m_rows[tier + 1] += roll.numRowsAffected();
    }
    QSqlQuery drop(m_db);
    if (!drop.exec(QStringLiteral("DELETE FROM %1 WHERE slot = %2 AND host >= %3 AND host < %4")
                       .arg(table)
                       .arg(slot)
                       .arg(fromHost)
                       .arg(toHost)))
        return rollBack(fail(drop.lastError(), QStringLiteral("drop")));
    const qint64 dropped = drop.numRowsAffected();
    if (Result r = exec(QStringLiteral("COMMIT")); !r.ok())
        return rollBack(r);
    m_rows[tier] = qMax<qint64>(0, m_rows[tier] - dropped);
    return {};
}

HistoryDatabase::Result HistoryDatabase::rollByAge(qint64 nowMs, int maxSlots, bool *more,
                                                   QDeadlineTimer until)
{
    *more = false;
    bool rolled = false; // each call rolls at least one slice
    for (int tier = Visits; tier < TierCount; ++tier) {
        if (Info[tier].keepMs == 0)
            continue;
        const qint64 firstKept = slotOf(Tier(tier), nowMs - Info[tier].keepMs);
        for (;;) {
            Result result;
            const std::optional<qint64> oldest = oldestSlot(Tier(tier), &result);
            if (!result.ok())
                return result;
            if (!oldest || *oldest >= firstKept)
                break;
            if (maxSlots-- <= 0 || (rolled && until.hasExpired())) {
                *more = true;
                return {};
            }
            bool cut = false;
            if (Result r = rollSlot(Tier(tier), *oldest, true, until, &cut); !r.ok())
                return r;
            rolled = true;
            if (cut) {
                *more = true;
                return {};
            }
        }
    }
    return {};
}

HistoryDatabase::Result HistoryDatabase::trimToSize(qint64 budgetBytes, int maxSteps, bool *more,
                                                    QDeadlineTimer until)
{
    *more = false;
    for (int step = 0;; ++step) {
        const qint64 used = usedBytes();
        if (used <= budgetBytes)
            return {};
        // Each call makes room by one slice at least, so that the file comes back within its
        // limit however little time there is.
        if (step >= maxSteps || (step > 0 && until.hasExpired())) {
            *more = true;
            return {};
        }
        const qint64 rows = m_rows[Visits] + m_rows[Minutes] + m_rows[Hours];
        const double rowBytes = rows > 0 ? double(used) / double(rows) : 0.0;
        // The finest tier over its share rolls up first; then the oldest hours go; a file
        // with no hours left loses its oldest minutes, then its oldest visits.
        int pick = -1;
        for (int tier = Visits; tier < Hours && pick < 0; ++tier) {
            if (m_rows[tier] > 0 &&
                double(m_rows[tier]) * rowBytes > Info[tier].share * budgetBytes)
                pick = tier;
        }
        for (int tier = Hours; tier >= Visits && pick < 0; --tier) {
            if (m_rows[tier] > 0)
                pick = tier;
        }
        if (pick < 0)
            return {};
        Result result;
        const std::optional<qint64> oldest = oldestSlot(Tier(pick), &result);
        if (!result.ok())
            return result;
        if (!oldest) {
            m_rows[pick] = 0;
            continue;
        }
        // Over its share, a finer tier is rolled up; with none over, whatever tier is picked
        // loses its oldest slot outright.
        const bool overShare =
            pick<Hours &&double(m_rows[pick]) * rowBytes> Info[pick].share * budgetBytes;
        bool cut = false;
        const Result r = rollSlot(Tier(pick), *oldest, overShare, until, &cut);
        if (!r.ok())
            return r;
        if (cut) {
            *more = true;
            return {};
        }
    }
}

HistoryDatabase::Result HistoryDatabase::shrinkTo(qint64 fileBytes)
{
    const qint64 pageSize = qMax<qint64>(1, pragma("page_size"));
    const qint64 excess = (this->fileBytes() - fileBytes + pageSize - 1) / pageSize;
    const qint64 pages = qMin(excess, pragma("freelist_count"));
    if (pages > 0) {
        if (Result r = exec(QStringLiteral("BEGIN IMMEDIATE")); !r.ok())
            return r;
        // Each step of the statement gives one page back.
        QSqlQuery vacuum(m_db);
        vacuum.prepare(QStringLiteral("PRAGMA incremental_vacuum(1)"));
        for (qint64 i = 0; i < pages; ++i) {
            if (!vacuum.exec()) {
                const Result result = fail(vacuum.lastError(), QStringLiteral("shrink"));
                exec(QStringLiteral("ROLLBACK"));
                return result;
            }
        }
        vacuum.finish();
        if (Result r = exec(QStringLiteral("COMMIT")); !r.ok()) {
            exec(QStringLiteral("ROLLBACK"));
            return r;
        }
    }
    return {};
}

HistoryDatabase::Result HistoryDatabase::truncateLog(qint64 walBytes)
{
    // The log keeps the size of the largest transaction until the next write starts it
    // anew; a quiet file gives that room back here. A reader in the way only delays it.
    if (QFileInfo(m_db.databaseName() + QStringLiteral("-wal")).size() <= walBytes)
        return {};
    // Not into a file cut short (see walCommitted).
    if (const HistoryFileCheck::Verdict verdict = checkFile(); verdict.damaged())
        return {Fault::Corrupt, QStringLiteral("checkpoint: ") + verdict.why};
    QSqlQuery checkpoint(m_db);
    if (!checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"))) {
        const Result result = fail(checkpoint.lastError(), QStringLiteral("checkpoint"));
        // A lock in the way is no fault of the file.
        return result.fault == Fault::Busy ? Result() : result;
    }
    m_walFrames = 0;
    m_walCheckpointed = true;
    return {};
}

HistoryFileCheck::Verdict HistoryDatabase::checkFile() const
{
    if (!isOpen() || !m_statements)
        return {};
    return HistoryFileCheck::header(m_statements->handle);
}

HistoryDatabase::Result HistoryDatabase::dropOldGaps()
{
    std::optional<qint64> oldestMs;
    for (int tier = Visits; tier < TierCount; ++tier) {
        Result result;
        const std::optional<qint64> slot = oldestSlot(Tier(tier), &result);
        if (!result.ok())
            return result;
        if (slot)
            oldestMs =
                qMin(oldestMs.value_or(*slot * Info[tier].slotMs), *slot * Info[tier].slotMs);
    }
    if (!oldestMs)
        return {};
    return exec(QStringLiteral("DELETE FROM gaps WHERE to_ms < %1").arg(*oldestMs));
}
