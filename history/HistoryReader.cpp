// Reading the history off the window thread.
#include "history/HistoryReader.h"

#include "common/WholeFile.h"
#include "history/HistoryCsv.h"
#include "history/HistoryFileCheck.h"
#include "history/HistoryQueries.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <limits>
#include <optional>

// Lives on the reader's thread with the connection it opened there.
class HistoryReader::Worker : public QObject
{
public:
    explicit Worker(const QString &name) : m_name(name) {}

    // The connection to path, opened (or opened anew for another file, or when the file of
    // that name was set aside and a new one started) when needed.
    QSqlDatabase *connection(const QString &path, QString *error)
    {
        const std::optional<HistoryFileCheck::FileId> id = HistoryFileCheck::idOf(path);
        if (m_db.isOpen() && m_db.databaseName() == path) {
            if (id == m_id)
                return &m_db;
            // What this connection reads is no longer the history: it leaves that file as
            // it is (the writer set it aside with its log).
            HistoryFileCheck::keepLogOnClose(m_db);
        }
        close();
        if (!id) {
            *error = QStringLiteral("No history has been kept yet.");
            return nullptr;
        }
        // SQLite, given an empty file (one being made, or cut short), would take the log
        // beside it for a leftover and remove it, with what the writer put there.
        if (QFileInfo(path).size() == 0) {
            *error = QStringLiteral("The history file is empty now.");
            return nullptr;
        }
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(path);
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=300"));
        if (!m_db.open()) {
            *error = m_db.lastError().text();
            close();
            return nullptr;
        }
        QSqlQuery(m_db).exec(QStringLiteral("PRAGMA query_only = 1"));
        m_id = id;
        return &m_db;
    }

    void close()
    {
        if (!m_db.isValid())
            return;
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }

    // A failed read drops the connection, so that the next one opens the file anew (it may
    // have been set aside and started again).
    void failed() { close(); }

private:
    QString m_name;
    QSqlDatabase m_db;
    std::optional<HistoryFileCheck::FileId> m_id; // of the file the connection reads
};

HistoryReader::HistoryReader(QObject *parent) : QObject(parent)
{
    m_thread.setObjectName(QStringLiteral("HistoryReader"));
}

HistoryReader::~HistoryReader()
{
    if (!m_worker)
        return;
    // The connection goes on its own thread, then the thread's loop ends.
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker] {
            worker->close();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    m_thread.wait();
    delete m_worker;
}

void HistoryReader::setPath(const QString &path)
{
    m_path = path;
}

void HistoryReader::ensureThread()
{
    if (m_worker)
        return;
    m_worker = new Worker(QStringLiteral("vexmar-history-reader-%1").arg(quintptr(this)));
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

void HistoryReader::readGraph(const GraphQuery &query, QObject *context,
                              std::function<void(const GraphAnswer &)> done)
{
    ensureThread();
    QMetaObject::invokeMethod(
        m_worker,
        [owner = this, worker = m_worker, path = m_path, query,
         context = QPointer<QObject>(context), done = std::move(done)] {
            QElapsedTimer clock;
            clock.start();
            GraphAnswer answer;
            answer.query = query;
            QSqlDatabase *db = worker->connection(path, &answer.error);
            for (const HostKey &key : query.hosts) {
                QList<HistorySample> buckets;
                if (db) {
                    const std::optional<qint64> id =
                        HistoryQueries::hostId(*db, key, &answer.error);
                    if (id && !HistoryQueries::buckets(*db, *id, query.fromMs, query.toMs,
                                                       query.bucketMs, &buckets, &answer.error))
                        buckets.clear();
                }
                answer.buckets.append(buckets);
            }
            if (db && !query.hosts.isEmpty())
                HistoryQueries::gaps(*db, query.fromMs, query.toMs, &answer.gaps, &answer.error);
            if (!answer.error.isEmpty())
                worker->failed();
            answer.elapsedMs = clock.elapsed();
            // Handed to the owner's thread, where the context is looked at.
            QMetaObject::invokeMethod(
                owner,
                [context, done, answer] {
                    if (context)
                        done(answer);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void HistoryReader::exportCsv(const HostKey &host, const QString &file, QObject *context,
                              std::function<void(const QString &, int)> done)
{
    ensureThread();
    QMetaObject::invokeMethod(
        m_worker,
        [owner = this, worker = m_worker, path = m_path, host, file,
         context = QPointer<QObject>(context), done = std::move(done)] {
            QString error;
            int rows = 0;
            QList<StoredSample> stored;
            QSqlDatabase *db = worker->connection(path, &error);
            if (db) {
                const std::optional<qint64> id = HistoryQueries::hostId(*db, host, &error);
                if (id)
                    HistoryQueries::samples(*db, *id, 0, std::numeric_limits<qint64>::max(),
                                            &stored, &error);
            }
            if (error.isEmpty()) {
                QByteArray text = HistoryCsv::header();
                for (const StoredSample &s : stored)
                    text += HistoryCsv::line(s);
                if (WholeFile::writeAll(file, text, &error))
                    rows = int(stored.size());
            } else {
                worker->failed();
            }
            QMetaObject::invokeMethod(
                owner,
                [context, done, error, rows] {
                    if (context)
                        done(error, rows);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}
