// The history's file and its writer thread: visits (and rows of other tables) are handed
// over in a short queue and written in batches, in transactions of their own thread.
#pragma once

#include "history/HistorySample.h"
#include "history/HistoryStatus.h"
#include "history/HistoryTable.h"
#include "history/HostKey.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

class HistoryWriter;
struct HistoryQueue;
struct QueuedVisit;
class QTimer;

// Threading contract: the store is made, used and destroyed on one thread (the window
// thread); the writer thread alone opens and writes the file, with a connection of its own.
// The window thread only appends to the queue: a mutex guards it (held for an append or for
// the writer's swap of the whole queue, never across a file operation), so it never waits on
// the database. The writer tells its state and its progress through queued calls to the
// store, which emits them on the store's thread. The destructor alone waits: for the writer
// to write what is queued and close the file.
class HistoryStore : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 DefaultLimitBytes = qint64(256) << 20;

    struct Options
    {
        // A batch this often, just after each multiple of it on the clock: a host's visits of
        // the same five seconds wait together as one, and the batch after their five seconds
        // writes their row whole, so that a long list visited every second writes most rows
        // once instead of five times. A kill loses at most these last seconds.
        int flushMs = 5000;
        int batchRows = 1 << 17;       // or sooner, when this many wait
        int maxPending = 1 << 18;      // at most this many wait; beyond, the oldest are dropped
        int retryMs = 5000;            // a paused history tries again this often
        int maintenanceMs = 60000;     // rolls up old rows this often
        int maintenanceSliceMs = 250;  // for this long at a time, batches written between
        std::function<qint64()> clock; // ms since the epoch; the system's clock when empty
        // Tests: runs inside each transaction of a batch just before its commit (rows
        // written), with the number of its visits and rows.
        std::function<void(int)> beforeCommit;
        // Tests: visits per transaction of a batch; 0 lets the log's room set it.
        int partVisits = 0;
    };

    explicit HistoryStore(QObject *parent = nullptr);
    explicit HistoryStore(Options options, QObject *parent = nullptr);
    ~HistoryStore() override;

    // The file; set before recording starts (a change while recording takes effect at the
    // next opening).
    void setPath(const QString &path);
    QString path() const;
    // The most the file (and its write-ahead log) may take on the disk.
    void setLimitBytes(qint64 bytes);
    qint64 limitBytes() const;
    // Another part's table in the same file; added before recording starts.
    int addTable(const HistoryTable &table);

    // Starts recording: the writer opens the file (on its thread) and writes what is queued.
    // Off: what is queued is written and the file is closed.
    void setRecording(bool on);
    bool isRecording() const { return m_recording; }

    // Queue a visit of a host, or a row of an added table (by the index addTable gave).
    // Dropped when not recording. entry: the list entry the visit is of, when the entry keeps
    // this key for as long as the store lives (the recorder's entries do); 0 otherwise.
    // The key is shared with the visit as it waits; a key of the caller's own is copied.
    void queueVisit(std::shared_ptr<const HostKey> key, const HistorySample &sample,
                    quint64 entry = 0);
    void queueVisit(const HostKey &key, const HistorySample &sample, quint64 entry = 0);
    void queueRow(int table, const QVariantList &values);
    // Asks the writer to write what is queued now instead of at its next batch.
    void flushSoon();

    // Numbers of the queued items: every visit or row gets the next one.
    quint64 lastQueued() const { return m_queued; }
    quint64 lastWritten() const { return m_written; }
    // The visits dropped so far because the queue was full (the status tells them soon after;
    // this is the count now).
    qint64 droppedVisits() const;
    // The visits dropped that the file does not tell yet: the graph shows them as a gap.
    HistoryGap unwrittenGap() const;
    HistoryStatus status() const { return m_status; }
    // Tests: the queue the writer shares, to hold its mutex as a preempted writer would.
    HistoryQueue &queueForTests() { return *m_queue; }

Q_SIGNALS:
    void statusChanged(const HistoryStatus &status);
    // Everything queued up to sequence is in the file.
    void written(quint64 sequence);

private:
    friend class HistoryWriter;
    void writerStatus(const HistoryStatus &status);
    void writerWrote(quint64 sequence);
    // The writer's state with the visits not kept, emitted when it changed.
    void publish();
    void ensureWriter();
    // Moves the visits that waited aside into the queue. Under the queue's mutex.
    void handOverAside();
    // Tells visits dropped since the status last did, soon. Under the queue's mutex.
    void noteDrops();
    // Tries again soon to hand over what waits aside.
    void retryAside();

    Options m_options;
    std::unique_ptr<HistoryQueue> m_queue;
    HistoryWriter *m_writer = nullptr;
    bool m_recording = false;
    // Visits that came while the writer held the queue: they wait here rather than the
    // window thread waiting for the writer, which may have been preempted holding it.
    std::vector<QueuedVisit> m_aside;
    QTimer *m_asideRetry = nullptr;
    // Drops come a few thousand at a time while the queue is full: told once per round.
    QTimer *m_lostTold = nullptr;
    quint64 m_queued = 0;
    quint64 m_written = 0;
    HistoryStatus m_writerStatus;
    HistoryStatus m_status;
};
