// The history's writer thread and the queue it shares with the window thread.
#pragma once

#include "history/HistoryDatabase.h"
#include "history/HistoryFileCheck.h"
#include "history/HistoryStatus.h"
#include "history/HistoryStore.h"

#include <QElapsedTimer>
#include <QHash>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// What the window thread hands over and what it asks of the writer. The mutex guards all of
// it; the window thread takes it for an append when it is free (else the store keeps the
// visit aside until it is), the writer for a swap of the vectors.
class QLockFile;

struct HistoryQueue
{
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<QueuedVisit> visits;
    // For each list entry, its queued visit that later visits of the same row's time join
    // (index into visits); cleared whenever the visits move.
    QHash<quint64, std::size_t> joinable;
    std::vector<QueuedRow> rows;
    quint64 sequence = 0; // of the last item queued
    // Visits dropped because the queue was full: since the start; those the writer has not
    // taken into the file yet; and the latest stretch of them, since a visit was last kept
    // before it (keptSince: one was kept after the last drop, so the next starts anew).
    qint64 dropped = 0;
    HistoryGap unwritten;
    HistoryGap shown;
    bool keptSince = true;
    QString path;
    qint64 limitBytes = HistoryStore::DefaultLimitBytes;
    std::vector<HistoryTable> tables;
    bool recording = false;
    bool flushNow = false;
    bool stop = false;

    // Queues a visit, or adds it to the entry's queued visit of the same row's time, as the
    // writer would join the two in the file. Keeps at most max waiting. Under the mutex.
    void add(std::shared_ptr<const HostKey> key, const HistorySample &sample, quint64 entry,
             int max);
    // Hands the visits, rows and the visits not kept over to the writer, and the joinable
    // table to free outside the mutex; the next visits go into room (empty, made ready
    // outside it). Under the mutex.
    void take(std::vector<QueuedVisit> &intoVisits, std::vector<QueuedRow> &intoRows,
              HistoryGap &intoGap, QHash<quint64, std::size_t> &spent,
              std::vector<QueuedVisit> &room);
    // Puts visits back in front of what came meanwhile, keeping at most max (the newest).
    void putBack(std::vector<QueuedVisit> &&older, std::vector<QueuedRow> &&olderRows,
                 const HistoryGap &olderGap, int max);
    // Keeps at most max waiting visits, dropping the oldest, which are counted. Under the
    // mutex.
    void bound(int max);
};

// Threading contract: runs on its own thread, one step below normal priority, and alone
// touches its database connection. It reads the queue under its mutex only to take it whole;
// everything it tells the store goes through queued calls to the store's thread.
class HistoryWriter : public QThread
{
public:
    HistoryWriter(HistoryStore &store, HistoryQueue &queue, const HistoryStore::Options &options);
    ~HistoryWriter() override;

protected:
    void run() override;

private:
    struct Batch
    {
        std::vector<QueuedVisit> visits;
        std::vector<QueuedRow> rows;
        HistoryGap gap; // visits dropped before these, kept in the file as a gap
        quint64 sequence = 0;
        bool empty() const { return visits.empty() && rows.empty() && gap.isEmpty(); }
    };

    qint64 now() const;
    // How long from now the next periodic batch comes.
    qint64 untilNextBatch() const;
    // Opens the file when it can; false (with the pause told) when it cannot now.
    bool openFile(const QString &path, const std::vector<HistoryTable> &tables, qint64 limit);
    void closeFile();
    bool writeBatch(Batch &batch, qint64 limit);
    // Writes the batch and cuts the log back: a damage the checkpoint finds is the batch's.
    HistoryDatabase::Result writeWhole(Batch &batch, qint64 limit,
                                       HistoryDatabase::Written *written);
    void maintain(qint64 limit, bool *more);
    // The file was replaced or removed under the open connection.
    bool fileWasRemoved() const;
    // Whether the fault of a write or of the upkeep is the file's: not SQLite's file any
    // more, by its header or by SQLite's quick check of what the disk holds.
    bool isDamaged(const HistoryDatabase::Result &result) const;
    // Sets the open file, found damaged, aside as it is and goes on in a new one; false (the
    // pause told) when it cannot.
    bool startAnew(qint64 limit);
    std::vector<HistoryTable> tablesNow();
    // Moves a damaged file (and its log) aside under a name of its own; empty on failure.
    QString setAside(const QString &path);
    // Sets a damaged file aside and tells where with the next state; false, with the pause
    // told, when it cannot be moved.
    bool keepAside(const QString &path);
    void handle(const HistoryDatabase::Result &result, const QString &path);
    void tell(HistoryStatus::State state, const QString &message);

    HistoryStore &m_store;
    HistoryQueue &m_queue;
    const HistoryStore::Options m_options;
    HistoryDatabase m_db;
    std::unique_ptr<QLockFile> m_lock;
    QString m_path;
    std::optional<HistoryFileCheck::FileId> m_fileId; // of the open file
    QString m_notice;                                 // said once with the next state
    QString m_keptAs; // a damaged file set aside, told with the notice
    HistoryStatus m_told;
    QElapsedTimer m_steady;
    qint64 m_nextTry = 0;      // a paused writer tries again at this time of m_steady
    qint64 m_lastLogBytes = 0; // the log's size after the last batch, before it is cut back
};
