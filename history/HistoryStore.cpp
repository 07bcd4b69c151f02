// The history's file and its writer thread.
#include "history/HistoryStore.h"

#include "history/HistoryWriter.h"

#include <QTimer>

HistoryStore::HistoryStore(QObject *parent) : HistoryStore(Options(), parent) {}

HistoryStore::HistoryStore(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_queue(std::make_unique<HistoryQueue>()),
      m_asideRetry(new QTimer(this)), m_lostTold(new QTimer(this))
{
    qRegisterMetaType<HistoryStatus>();
    m_asideRetry->setSingleShot(true);
    m_asideRetry->setInterval(10);
    connect(m_asideRetry, &QTimer::timeout, this, &HistoryStore::retryAside);
    m_lostTold->setSingleShot(true);
    m_lostTold->setInterval(200);
    connect(m_lostTold, &QTimer::timeout, this, &HistoryStore::publish);
}

HistoryStore::~HistoryStore()
{
    if (!m_writer)
        return;
    {
        std::lock_guard lock(m_queue->mutex);
        handOverAside();
        m_queue->stop = true;
    }
    m_queue->wake.notify_all();
    // The one wait on the writer: it writes what is queued and closes the file, which its
    // short lock timeout bounds.
    m_writer->wait();
    delete m_writer;
}

void HistoryStore::setPath(const QString &path)
{
    std::lock_guard lock(m_queue->mutex);
    m_queue->path = path;
}

QString HistoryStore::path() const
{
    std::lock_guard lock(m_queue->mutex);
    return m_queue->path;
}

void HistoryStore::setLimitBytes(qint64 bytes)
{
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->limitBytes = bytes;
    }
    m_queue->wake.notify_all();
}

qint64 HistoryStore::limitBytes() const
{
    std::lock_guard lock(m_queue->mutex);
    return m_queue->limitBytes;
}

int HistoryStore::addTable(const HistoryTable &table)
{
    std::lock_guard lock(m_queue->mutex);
    m_queue->tables.push_back(table);
    return int(m_queue->tables.size()) - 1;
}

void HistoryStore::ensureWriter()
{
    if (m_writer)
        return;
    m_writer = new HistoryWriter(*this, *m_queue, m_options);
    m_writer->start();
}

void HistoryStore::setRecording(bool on)
{
    if (on == m_recording)
        return;
    m_recording = on;
    {
        std::lock_guard lock(m_queue->mutex);
        handOverAside();
        m_queue->recording = on;
    }
    if (on)
        ensureWriter();
    m_queue->wake.notify_all();
}

qint64 HistoryStore::droppedVisits() const
{
    std::lock_guard lock(m_queue->mutex);
    return m_queue->dropped;
}

HistoryGap HistoryStore::unwrittenGap() const
{
    std::lock_guard lock(m_queue->mutex);
    return m_queue->unwritten;
}

void HistoryStore::handOverAside()
{
    for (QueuedVisit &visit : m_aside)
        m_queue->add(std::move(visit.key), visit.sample, visit.entry, m_options.maxPending);
    m_aside.clear();
    // Numbered as they came; the writer tells the number of the last it wrote.
    m_queue->sequence = m_queued;
    noteDrops();
}

void HistoryStore::noteDrops()
{
    if (m_queue->dropped != m_status.dropped && !m_lostTold->isActive())
        m_lostTold->start();
}

void HistoryStore::retryAside()
{
    if (m_aside.empty())
        return;
    std::unique_lock lock(m_queue->mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        m_asideRetry->start();
        return;
    }
    handOverAside();
}

void HistoryStore::queueVisit(const HostKey &key, const HistorySample &sample, quint64 entry)
{
    if (m_recording)
        queueVisit(std::make_shared<const HostKey>(key), sample, entry);
}

void HistoryStore::queueVisit(std::shared_ptr<const HostKey> key, const HistorySample &sample,
                              quint64 entry)
{
    if (!m_recording)
        return;
    ++m_queued;
    bool full = false;
    {
        // The writer holds the mutex only to swap the queue, but a writer preempted meanwhile
        // holds it for as long as the CPUs are busy elsewhere: then the visit waits aside
        // (up to as many as the queue may hold), and the window thread goes on.
        std::unique_lock lock(m_queue->mutex, std::try_to_lock);
        if (!lock.owns_lock() && int(m_aside.size()) < m_options.maxPending) {
            m_aside.emplace_back(std::move(key), sample, entry);
            if (!m_asideRetry->isActive())
                m_asideRetry->start();
            return;
        }
        if (!lock.owns_lock())
            lock.lock();
        handOverAside();
        m_queue->add(std::move(key), sample, entry, m_options.maxPending);
        full = int(m_queue->visits.size()) >= m_options.batchRows;
        noteDrops();
    }
    if (full)
        m_queue->wake.notify_one();
}

void HistoryStore::queueRow(int table, const QVariantList &values)
{
    if (!m_recording)
        return;
    ++m_queued;
    std::lock_guard lock(m_queue->mutex);
    m_queue->rows.push_back({table, values});
    handOverAside();
}

void HistoryStore::flushSoon()
{
    {
        std::lock_guard lock(m_queue->mutex);
        handOverAside();
        m_queue->flushNow = true;
    }
    m_queue->wake.notify_all();
}

void HistoryStore::writerStatus(const HistoryStatus &status)
{
    m_writerStatus = status;
    publish();
}

void HistoryStore::publish()
{
    HistoryStatus status = m_writerStatus;
    {
        std::lock_guard lock(m_queue->mutex);
        status.lost = m_queue->shown;
        status.dropped = m_queue->dropped;
    }
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged(m_status);
}

void HistoryStore::writerWrote(quint64 sequence)
{
    m_written = qMax(m_written, sequence);
    Q_EMIT written(m_written);
}
