// The history's file as its writer sees it: opening and checking it, writing a batch of
// visits in one transaction, rolling old rows up and keeping the file within its size.
#pragma once

#include "history/HistoryFileCheck.h"
#include "history/HistoryGap.h"
#include "history/HistorySample.h"
#include "history/HistoryTable.h"
#include "history/HistoryTiers.h"
#include "history/HostKey.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariantList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A visit waiting for the writer. Its key is shared, not copied: a long list queues a visit
// of every host every few seconds, and the key's two texts would take as much room as the
// rest of the visit.
struct QueuedVisit
{
    QueuedVisit() = default;
    QueuedVisit(std::shared_ptr<const HostKey> key, const HistorySample &sample, quint64 entry = 0)
        : key(std::move(key)), sample(sample), entry(entry)
    {}
    QueuedVisit(const HostKey &key, const HistorySample &sample, quint64 entry = 0)
        : QueuedVisit(std::make_shared<const HostKey>(key), sample, entry)
    {}

    std::shared_ptr<const HostKey> key; // never null
    HistorySample sample;
    // The list entry the visit is of, which keeps its key as long as the store lives; 0 for
    // none. The writer finds the host by it without comparing the key's texts.
    quint64 entry = 0;
};

struct QueuedRow
{
    int table = 0; // index into the tables the file was opened with
    QVariantList values;
};

// Used by one thread only: Qt SQL's connections belong to the thread that made them.
class HistoryDatabase
{
public:
    // What went wrong, as far as the writer must tell them apart.
    enum class Fault {
        None,
        Busy,     // another program holds the file's lock
        Full,     // no room on the disk
        ReadOnly, // the file or its folder cannot be written
        Io,       // a read or a write of the file failed
        Corrupt,  // not a database, or a damaged one
        Newer,    // made by a later version of the program
        Other
    };
    struct Result
    {
        Fault fault = Fault::None;
        QString text;
        bool ok() const { return fault == Fault::None; }
    };

    // The newest file layout this program reads and writes (PRAGMA user_version).
    // 2: round trips in microseconds (sum_us, min_us, max_us); 1 kept whole milliseconds.
    static constexpr int SchemaVersion = 2;

    explicit HistoryDatabase(const QString &connectionName);
    ~HistoryDatabase();
    HistoryDatabase(const HistoryDatabase &) = delete;
    HistoryDatabase &operator=(const HistoryDatabase &) = delete;

    // Opens the file (making it when it is not there), checks it, and makes the tables that
    // are missing. walBytes is the most the write-ahead log keeps between checkpoints.
    Result open(const QString &path, const std::vector<HistoryTable> &tables, qint64 walBytes);
    // keepLog leaves the write-ahead log as it is beside the file, as it does anyway for a
    // file no longer whole: nothing more is copied into a file that is to be set aside.
    void close(bool keepLog = false);
    bool isOpen() const;

    // How far a write got: the first visits of the order it wrote them in, and the rows.
    struct Written
    {
        std::size_t visits = 0;
        bool rows = false;
    };
    // Writes the visits, sorted in place into the order of the file's keys, and the rows and
    // the stretch of visits not kept (with the first visits), in parts of as many visits as keep
    // the write-ahead log within its room: a long list's batch changes every page of the newest
    // slot, which one transaction would hold in the log at once. Each part commits on its own; when
    // one fails, *written tells what the file holds. beforeCommit (tests) runs inside each part
    // with the number of its visits and rows.
    Result writeInParts(std::vector<QueuedVisit> &visits, const std::vector<QueuedRow> &rows,
                        const HistoryGap &gap, const std::function<void(int)> &beforeCommit = {},
                        Written *written = nullptr);
    Result write(std::vector<QueuedVisit> visits, const std::vector<QueuedRow> &rows,
                 const HistoryGap &gap = {})
    {
        return writeInParts(visits, rows, gap);
    }
    // The visits of a part: 0 lets the log's size after each part set it (the start).
    void setPartVisits(int visits);

    // Rolls up the rows older than their tier keeps them, at most maxSlots slots, and stops
    // once until has passed (between two of a slot's transactions); *more tells whether some
    // are left.
    Result rollByAge(qint64 nowMs, int maxSlots, bool *more,
                     QDeadlineTimer until = QDeadlineTimer(QDeadlineTimer::Forever));
    // Makes room while the rows fill more than budgetBytes, at most maxSteps slots and until
    // until has passed: the tier most over its share rolls its oldest slot into the next, and
    // when none is, the oldest hours go. *more tells whether the file is still over.
    Result trimToSize(qint64 budgetBytes, int maxSteps, bool *more,
                      QDeadlineTimer until = QDeadlineTimer(QDeadlineTimer::Forever));
    // Gives free pages back to the file system while the file is larger than fileBytes.
    Result shrinkTo(qint64 fileBytes);
    // Checkpoints the write-ahead log and cuts it back when it grew beyond walBytes; a file
    // no longer whole is left as it is, and that is the result.
    Result truncateLog(qint64 walBytes);
    // Lets go of the stretches not kept that lie before every row the file still holds.
    Result dropOldGaps();
    // Whether the open file still has its header and its length (HistoryFileCheck::header).
    HistoryFileCheck::Verdict checkFile() const;

    qint64 usedBytes();
    qint64 fileBytes();
    qint64 rowCount(HistoryTiers::Tier tier) const { return m_rows[tier]; }

    // Removes one slot of tier, a slice of its hosts per transaction; keep rolls its rows up
    // into the next tier first (the hours have none: their rows just go). Once until has
    // passed it stops after a slice, *cut set, and a later call goes on with the hosts left.
    Result rollSlot(HistoryTiers::Tier tier, qint64 slot, bool keep,
                    QDeadlineTimer until = QDeadlineTimer(QDeadlineTimer::Forever),
                    bool *cut = nullptr);

    // SQLite's fault of a failed statement.
    static Fault faultOf(const QSqlError &error);
    // The fault of one of SQLite's result codes.
    static Fault faultOfCode(int code);

private:
    // Writes visits [from, to), the rows and the gap in one transaction.
    Result writePart(const std::vector<QueuedVisit> &visits, std::size_t from, std::size_t to,
                     const std::vector<QueuedRow> &rows, const HistoryGap &gap,
                     const std::function<void(int)> &beforeCommit);
    // Into the order of the file's keys: by slot, then by host (hosts not written yet last),
    // each host's visits in the order they came.
    void sortByKey(std::vector<QueuedVisit> &visits) const;
    // After each commit: keeps the log's length and checkpoints it once it passed its room,
    // unless the file is no longer whole.
    static int walCommitted(void *self, sqlite3 *handle, const char *name, int frames);
    Result rollHosts(HistoryTiers::Tier tier, qint64 slot, qint64 fromHost, qint64 toHost,
                     bool keep);
    Result fail(const QSqlError &error, const QString &what);
    Result exec(const QString &sql);
    std::optional<qint64> oldestSlot(HistoryTiers::Tier tier, Result *result);
    // The host's place in m_hosts, its row of the hosts table made when it has none yet.
    std::optional<int> hostOf(const QueuedVisit &visit, Result *result);
    std::optional<qint64> hostId(const HostKey &key, Result *result);
    // Writes a visits row: a new one, or the host's open row with what joined it. *written
    // tells whether a row was there to take it (a new row's time may be taken already, an
    // open row may have been rolled up meanwhile).
    Result writeVisit(sqlite3_stmt *statement, qint64 host, const HistorySample &sample,
                      bool *written);
    qint64 pragma(const char *name);

    QString m_name;
    QSqlDatabase m_db;
    struct Statements;
    std::unique_ptr<Statements> m_statements;
    std::vector<HistoryTable> m_tables;
    std::array<qint64, HistoryTiers::TierCount> m_rows{};
    // The hosts this connection has written, found by the list entry when the visit names
    // one, by the host's row otherwise.
    struct Host
    {
        qint64 id = 0; // its row of the hosts table
        // The time of its last visit: two visits in the same millisecond get distinct times, as
        // the tables key rows by host and time.
        qint64 lastAt = 0;
        // Its row of the visits table that later visits of the same VisitRowMs join, as
        // written; visits 0 when there is none.
        HistorySample open;
    };
    std::vector<Host> m_hosts;
    QHash<quint64, int> m_byEntry;
    QHash<qint64, int> m_byId;
    QHash<HostKey, int> m_byKey; // visits without an entry
    // The write-ahead log: its room in pages, its length after the last commit, and whether
    // a checkpoint since took all of it (so that the next transaction starts it anew).
    qint64 m_walPages = 64;
    qint64 m_walFrames = 0;
    bool m_walCheckpointed = false;
    // Visits per transaction of a batch, and whether a test set it.
    static constexpr int MaxPartVisits = 1 << 14;
    int m_partVisits = 8192;
    bool m_partsFixed = false;
};
