// The history's writer thread.
#include "history/HistoryWriter.h"

#include "history/HistoryFileCheck.h"
#include "history/HistoryTiers.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// The write-ahead log's share of the limit: it is kept to this between checkpoints.
qint64 walBytesOf(qint64 limit)
{
    return qBound(qint64(1) << 20, limit / 16, qint64(16) << 20);
}

// What the rows may fill: the limit less the log's room and a 64th for what a batch adds
// before the trimming it calls for. A batch takes the log past its room when it changes more
// pages than that (a long list's newest rows): then the log of the last batch counts, up to a
// quarter of the limit.
qint64 rowBudgetOf(qint64 limit, qint64 lastLogBytes)
{
    const qint64 logRoom = qMax(walBytesOf(limit), qMin(lastLogBytes, limit / 4));
    return limit - logRoom - limit / 64;
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// A folder the writer may write: there, writable, and not made read-only for everybody (as
// for the settings file, so that root too leaves a folder alone that nobody may write).
bool canWriteIn(const QString &folder)
{
    const QFileInfo info(folder);
    constexpr QFile::Permissions anyWrite =
        QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return info.isDir() && info.isWritable() && (info.permissions() & anyWrite);
}

const QString &retrying()
{
    static const QString text = QStringLiteral(" Pinging goes on; the history is tried again "
                                               "every few seconds.");
    return text;
}

} // namespace

void HistoryQueue::add(std::shared_ptr<const HostKey> key, const HistorySample &sample,
                       quint64 entry, int max)
{
    using namespace HistoryTiers;
    if (entry != 0) {
        if (const auto known = joinable.constFind(entry); known != joinable.constEnd()) {
            HistorySample &queued = visits[*known].sample;
            if (sample.atMs >= queued.atMs && Rollup::intervalStart(sample.atMs, VisitRowMs) ==
                                                  Rollup::intervalStart(queued.atMs, VisitRowMs)) {
                queued.add(sample);
                return;
            }
        }
        joinable.insert(entry, visits.size());
    }
    visits.emplace_back(std::move(key), sample, entry);
    bound(max);
}

void HistoryQueue::take(std::vector<QueuedVisit> &intoVisits, std::vector<QueuedRow> &intoRows,
                        HistoryGap &intoGap, QHash<quint64, std::size_t> &spent,
                        std::vector<QueuedVisit> &room)
{
    intoVisits.swap(visits);
    visits.swap(room);
    intoRows.swap(rows);
    intoGap = std::exchange(unwritten, {});
    spent.swap(joinable);
}

void HistoryQueue::putBack(std::vector<QueuedVisit> &&older, std::vector<QueuedRow> &&olderRows,
                           const HistoryGap &olderGap, int max)
{
    unwritten.join(olderGap);
    older.insert(older.end(), std::make_move_iterator(visits.begin()),
                 std::make_move_iterator(visits.end()));
    visits = std::move(older);
    olderRows.insert(olderRows.end(), std::make_move_iterator(rows.begin()),
                     std::make_move_iterator(rows.end()));
    rows = std::move(olderRows);
    joinable.clear();
    bound(max);
}

void HistoryQueue::bound(int max)
{
    if (int(visits.size()) <= max)
        return;
    // An eighth at a time, so that a full queue does not move its whole content per visit.
    const qsizetype drop = qsizetype(visits.size()) - max + max / 8;
    const qsizetype cut = qMin<qsizetype>(drop, qsizetype(visits.size()));
    // A queued visit may hold several of its host's (joined within their five seconds).
    HistoryGap lost;
    for (qsizetype i = 0; i < cut; ++i)
        lost.add(visits[std::size_t(i)].sample.atMs, qMax(1, visits[std::size_t(i)].sample.visits));
    visits.erase(visits.begin(), visits.begin() + cut);
    joinable.clear();
    dropped += lost.visits;
    unwritten.join(lost);
    if (std::exchange(keptSince, false))
        shown = lost;
    else
        shown.join(lost);
}

HistoryWriter::HistoryWriter(HistoryStore &store, HistoryQueue &queue,
                             const HistoryStore::Options &options)
    : m_store(store), m_queue(queue), m_options(options),
      m_db(QStringLiteral("vexmar-history-writer-%1").arg(quintptr(this)))
{
    setObjectName(QStringLiteral("HistoryWriter"));
}

HistoryWriter::~HistoryWriter() = default;

qint64 HistoryWriter::now() const
{
    return m_options.clock ? m_options.clock() : QDateTime::currentMSecsSinceEpoch();
}

void HistoryWriter::run()
{
    // Below the window and at the ping workers' level: the history gives way to pinging.
    const id_t tid = static_cast<id_t>(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, tid);
    if (errno == 0)
        setpriority(PRIO_PROCESS, tid, nice + 1);

    m_steady.start();
    qint64 nextBatch = untilNextBatch(); // of m_steady
    std::size_t lastTaken = 0;           // visits of the last batch
    qint64 nextMaintenance = 0;
    bool moreWork = false;
    for (;;) {
        bool stop = false, wanted = false, flushNow = false, full = false, pending = false;
        QString path;
        std::vector<HistoryTable> tables;
        qint64 limit = 0;
        {
            std::unique_lock lock(m_queue.mutex);
            const bool paused = m_steady.elapsed() < m_nextTry;
            const auto ready = [&] {
                if (m_queue.stop)
                    return true;
                if (!m_queue.recording)
                    return m_db.isOpen(); // switched off: close now
                if (paused)
                    return false;
                if (!m_db.isOpen())
                    return true;
                return m_queue.flushNow ||
                       int(m_queue.visits.size() + m_queue.rows.size()) >= m_options.batchRows;
            };
            qint64 wait = -1; // until woken
            if (paused)
                wait = m_nextTry - m_steady.elapsed();
            else if (m_db.isOpen())
                wait = moreWork ? 0 : qMin(nextBatch, nextMaintenance) - m_steady.elapsed();
            if (wait < 0 && !paused && m_db.isOpen())
                wait = 0;
            if (wait < 0)
                m_queue.wake.wait(lock, ready);
            else if (wait > 0)
                m_queue.wake.wait_for(lock, std::chrono::milliseconds(wait), ready);
            stop = m_queue.stop;
            wanted = m_queue.recording;
            flushNow = std::exchange(m_queue.flushNow, false);
            full = int(m_queue.visits.size() + m_queue.rows.size()) >= m_options.batchRows;
            pending = !m_queue.visits.empty() || !m_queue.rows.empty();
            path = m_queue.path;
            tables = m_queue.tables;
            limit = m_queue.limitBytes;
        }
        const qint64 at = m_steady.elapsed();
        const bool recording = wanted && !stop;
        if (recording && at < m_nextTry)
            continue;

        if (!m_db.isOpen()) {
            // At the end, what is queued still gets its one try.
            if (!wanted || (stop && !pending)) {
                if (stop)
                    break;
                continue;
            }
            if (!openFile(path, tables, limit)) {
                if (stop)
                    break;
                continue;
            }
            nextMaintenance = at;
        }

        if (flushNow || full || stop || !recording || at >= nextBatch) {
            Batch batch;
            QHash<quint64, std::size_t> spent;
            // Room for twice as many as came last time (a writer behind by a round finds two
            // rounds queued), at most the queue's limit: a queue that grows by doubling holds
            // its old and new room at once, megabytes at tens of thousands of visits a second,
            // while room not filled is only reserved (the allocator maps a block this large
            // of its own, and untouched pages take no memory). Made before the mutex is
            // taken, which the window thread waits for.
            std::vector<QueuedVisit> room;
            room.reserve(std::min(2 * lastTaken + 64, std::size_t(m_options.maxPending)));
            {
                std::lock_guard lock(m_queue.mutex);
                m_queue.take(batch.visits, batch.rows, batch.gap, spent, room);
                batch.sequence = m_queue.sequence;
            }
            lastTaken = batch.visits.size();
            nextBatch = at + untilNextBatch();
            if (!batch.empty() && !writeBatch(batch, limit)) {
                if (stop)
                    break;
                bool dropped = false;
                {
                    std::lock_guard lock(m_queue.mutex);
                    const qint64 before = m_queue.dropped;
                    m_queue.putBack(std::move(batch.visits), std::move(batch.rows), batch.gap,
                                    m_options.maxPending);
                    dropped = m_queue.dropped != before;
                }
                if (dropped) {
                    QMetaObject::invokeMethod(
                        &m_store, [store = &m_store] { store->publish(); }, Qt::QueuedConnection);
                }
                continue;
            }
            // A file that a batch took over its limit is trimmed now: tens of thousands of
            // visits a second would take it far past the limit before the next round.
            if (!batch.empty() && m_db.usedBytes() > rowBudgetOf(limit, m_lastLogBytes))
                nextMaintenance = at;
            // A file cut short while no visits come is found at the same pace.
            if (batch.empty() && m_db.checkFile().damaged())
                startAnew(limit);
        }
        if (stop)
            break;
        if (!recording) {
            closeFile();
            tell(HistoryStatus::State::Off, QString());
            continue;
        }
        if (moreWork || at >= nextMaintenance) {
            maintain(limit, &moreWork);
            if (!moreWork)
                nextMaintenance = at + m_options.maintenanceMs;
        }
    }
    closeFile();
}

qint64 HistoryWriter::untilNextBatch() const
{
    // Just after the clock's next multiple of the period (the rows' five seconds, by
    // default): a batch then holds each host's row of the five seconds that just ended, whole,
    // and only the first visits of the next, so that most rows are written once rather than
    // written and then joined by the next batch. The margin lets the visits published at the
    // end of the five seconds reach the queue.
    const qint64 period = qMax(1, m_options.flushMs);
    const qint64 margin = qMin<qint64>(150, period / 4);
    const qint64 rest = ((now() % period) + period) % period;
    return period - rest + margin;
}

bool HistoryWriter::openFile(const QString &path, const std::vector<HistoryTable> &tables,
                             qint64 limit)
{
    m_path = path;
    const QString folder = folderOf(path);
    if (!QDir().mkpath(folder) || !canWriteIn(folder)) {
        tell(HistoryStatus::State::Paused,
             QStringLiteral("History paused: the folder %1 cannot be written.")
                     .arg(QDir::toNativeSeparators(folder)) +
                 retrying());
        return false;
    }
    // One program keeps its history in a file at a time: a second one would mix its visits
    // into the first's and roll up the same rows.
    m_lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        qint64 pid = 0;
        QString host, application;
        const bool other = m_lock->error() == QLockFile::LockFailedError &&
                           m_lock->getLockInfo(&pid, &host, &application);
        m_lock.reset();
        tell(HistoryStatus::State::Paused,
             other ? QStringLiteral("History paused: another program (process %1) keeps its "
                                    "history in %2.")
                             .arg(pid)
                             .arg(QDir::toNativeSeparators(path)) +
                         retrying()
                   : QStringLiteral("History paused: the folder %1 cannot be written.")
                             .arg(QDir::toNativeSeparators(folder)) +
                         retrying());
        return false;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        const HistoryDatabase::Result result = m_db.open(path, tables, walBytesOf(limit));
        if (result.ok()) {
            m_db.setPartVisits(m_options.partVisits);
            m_fileId = HistoryFileCheck::idOf(path);
            tell(HistoryStatus::State::Recording,
                 QStringLiteral("History: %1").arg(QDir::toNativeSeparators(path)));
            return true;
        }
        if (result.fault != HistoryDatabase::Fault::Corrupt || attempt > 0) {
            handle(result, path);
            closeFile();
            return false;
        }
        // What is in a damaged file stays as it is, under another name; a new one takes its
        // place.
        if (!keepAside(path)) {
            closeFile();
            return false;
        }
    }
    return false;
}

void HistoryWriter::closeFile()
{
    m_db.close();
    m_lock.reset();
    m_fileId.reset();
}

bool HistoryWriter::fileWasRemoved() const
{
    const std::optional<HistoryFileCheck::FileId> id = HistoryFileCheck::idOf(m_path);
    return !id || id != m_fileId;
}

bool HistoryWriter::keepAside(const QString &path)
{
    const QString aside = setAside(path);
    if (aside.isEmpty()) {
        tell(HistoryStatus::State::Paused,
             QStringLiteral("History paused: %1 is damaged and could not be moved aside.")
                     .arg(QDir::toNativeSeparators(path)) +
                 retrying());
        return false;
    }
    m_notice = QStringLiteral("The history file was damaged; it was kept as %1 and a new one "
                              "was started.")
                   .arg(QFileInfo(aside).fileName());
    m_keptAs = aside;
    return true;
}

QString HistoryWriter::setAside(const QString &path)
{
    m_db.close();
    const QString named = path + QStringLiteral(".damaged-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // A second damage within the same second keeps the first's file.
    QString aside = named;
    for (int n = 2; QFileInfo::exists(aside) && n < 100; ++n)
        aside = named + QStringLiteral("-%1").arg(n);
    if (!QFile::rename(path, aside))
        return {};
    for (const char *part : {"-wal", "-shm"}) {
        if (QFile::exists(path + QLatin1String(part)))
            QFile::rename(path + QLatin1String(part), aside + QLatin1String(part));
    }
    return aside;
}

std::vector<HistoryTable> HistoryWriter::tablesNow()
{
    std::lock_guard lock(m_queue.mutex);
    return m_queue.tables;
}

bool HistoryWriter::isDamaged(const HistoryDatabase::Result &result) const
{
    using Fault = HistoryDatabase::Fault;
    // A full disk, a lock or a folder made read-only are not the file's damage: those pause.
    if (result.fault != Fault::Corrupt && result.fault != Fault::Io)
        return false;
    const HistoryFileCheck::Verdict header = m_db.checkFile();
    if (header.kind != HistoryFileCheck::Verdict::Kind::Sound)
        return header.damaged();
    return HistoryFileCheck::quickCheck(m_path).damaged();
}

bool HistoryWriter::startAnew(qint64 limit)
{
    // Nothing more goes into the damaged file: what its log holds stays beside it.
    m_db.close(true);
    m_lock.reset();
    m_fileId.reset();
    return keepAside(m_path) && openFile(m_path, tablesNow(), limit);
}

HistoryDatabase::Result HistoryWriter::writeWhole(Batch &batch, qint64 limit,
                                                  HistoryDatabase::Written *written)
{
    HistoryDatabase::Result result =
        m_db.writeInParts(batch.visits, batch.rows, batch.gap, m_options.beforeCommit, written);
    if (!result.ok())
        return result;
    // The log keeps the size of the largest batch since its last checkpoint: cut back now,
    // its size before counts against the limit.
    m_lastLogBytes = QFileInfo(m_path + QStringLiteral("-wal")).size();
    return m_db.truncateLog(walBytesOf(limit));
}

bool HistoryWriter::writeBatch(Batch &batch, qint64 limit)
{
    if (fileWasRemoved()) {
        // Removed or replaced while open: what is written now would go nowhere.
        closeFile();
        m_notice = QStringLiteral("The history file was removed; a new one was started.");
        if (!openFile(m_path, tablesNow(), limit))
            return false;
    } else if (m_db.checkFile().damaged() && !startAnew(limit)) {
        // Cut short or overwritten since the last batch (SQLite, writing from its cache and
        // into its log, would not notice for as long as it need not read the file).
        return false;
    }
    HistoryDatabase::Written written;
    HistoryDatabase::Result result = writeWhole(batch, limit, &written);
    if (!result.ok() && isDamaged(result)) {
        // What went into the damaged file is kept with it; the whole batch goes into the new
        // one.
        if (!startAnew(limit))
            return false;
        written = {};
        result = writeWhole(batch, limit, &written);
    }
    if (!result.ok()) {
        // The parts that committed stay; the rest is handed back.
        batch.visits.erase(batch.visits.begin(),
                           batch.visits.begin() + std::ptrdiff_t(written.visits));
        if (written.rows) {
            batch.rows.clear();
            batch.gap = {};
        }
        handle(result, m_path);
        return false;
    }
    if (!batch.visits.empty()) {
        std::lock_guard lock(m_queue.mutex);
        m_queue.keptSince = true;
    }
    QMetaObject::invokeMethod(
        &m_store, [store = &m_store, sequence = batch.sequence] { store->writerWrote(sequence); },
        Qt::QueuedConnection);
    if (m_told.state != HistoryStatus::State::Recording || !m_notice.isEmpty())
        tell(HistoryStatus::State::Recording,
             QStringLiteral("History: %1").arg(QDir::toNativeSeparators(m_path)));
    return true;
}

void HistoryWriter::maintain(qint64 limit, bool *more)
{
    bool olderLeft = false, fullLeft = false;
    // A share of time at most, then the visits that came meanwhile are written: rolling up a
    // minute of a long list's visits takes seconds, and the queue holds only a few batches.
    const QDeadlineTimer until(m_options.maintenanceSliceMs);
    HistoryDatabase::Result result = m_db.rollByAge(now(), 30, &olderLeft, until);
    const qint64 budget = rowBudgetOf(limit, m_lastLogBytes);
    if (result.ok())
        result = m_db.trimToSize(budget, 8, &fullLeft, until);
    if (result.ok() && !fullLeft)
        result = m_db.shrinkTo(budget);
    if (result.ok())
        result = m_db.dropOldGaps();
    if (result.ok())
        result = m_db.truncateLog(walBytesOf(limit));
    *more = olderLeft || fullLeft;
    if (!result.ok()) {
        *more = false;
        if (isDamaged(result))
            startAnew(limit);
        else
            handle(result, m_path);
    }
}

void HistoryWriter::handle(const HistoryDatabase::Result &result, const QString &path)
{
    using Fault = HistoryDatabase::Fault;
    const QString file = QDir::toNativeSeparators(path);
    QString message;
    switch (result.fault) {
    case Fault::None:
        return;
    case Fault::Busy:
        message = QStringLiteral("History paused: %1 is locked by another program.").arg(file);
        break;
    case Fault::Full:
        message = QStringLiteral("History paused: the disk of %1 is full.").arg(file);
        break;
    case Fault::ReadOnly:
    case Fault::Io:
        message = QStringLiteral("History paused: %1 cannot be written.").arg(file);
        closeFile();
        break;
    case Fault::Corrupt:
        // Found while writing: the next opening sets the file aside.
        message = QStringLiteral("History paused: %1 is damaged.").arg(file);
        closeFile();
        break;
    case Fault::Newer:
        message = QStringLiteral("History paused: %1 was made by a newer version of the "
                                 "program.")
                      .arg(file);
        break;
    case Fault::Other:
        message = QStringLiteral("History paused: %1: %2").arg(file, result.text);
        closeFile();
        break;
    }
    tell(HistoryStatus::State::Paused, message + retrying());
}

void HistoryWriter::tell(HistoryStatus::State state, const QString &message)
{
    HistoryStatus status;
    status.state = state;
    status.message = message;
    if (!m_notice.isEmpty() && state == HistoryStatus::State::Recording) {
        status.message = std::exchange(m_notice, {}) + u' ' + message;
        status.keptAs = std::exchange(m_keptAs, {});
    }
    if (state == HistoryStatus::State::Paused)
        m_nextTry = m_steady.elapsed() + m_options.retryMs;
    if (status == m_told)
        return;
    m_told = status;
    QMetaObject::invokeMethod(
        &m_store, [store = &m_store, status] { store->writerStatus(status); },
        Qt::QueuedConnection);
}
