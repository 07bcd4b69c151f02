// A look into a history file from outside its writer: a connection of the test's own for
// counting rows, reading a host's rows and SQLite's integrity check; and another program that
// holds the file's lock.
#pragma once

#include "history/HistoryQueries.h"
#include "history/HistoryStore.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>

class HistoryProbe
{
public:
    explicit HistoryProbe(const QString &path)
        : m_name(QStringLiteral("history-probe-%1").arg(++counter()))
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(path);
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        m_db.open();
    }
    ~HistoryProbe()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    HistoryProbe(const HistoryProbe &) = delete;
    HistoryProbe &operator=(const HistoryProbe &) = delete;

    bool isOpen() const { return m_db.isOpen(); }
    // "ok", or what SQLite found.
    QString integrity()
    {
        QSqlQuery query(m_db);
        if (!query.exec(QStringLiteral("PRAGMA integrity_check")))
            return query.lastError().text();
        QStringList found;
        while (query.next())
            found << query.value(0).toString();
        return found.join(u'\n');
    }
    qint64 count(const QString &table)
    {
        QSqlQuery query(m_db);
        if (!query.exec(QStringLiteral("SELECT count(*) FROM ") + table) || !query.next())
            return -1;
        return query.value(0).toLongLong();
    }
    qint64 scalar(const QString &sql)
    {
        QSqlQuery query(m_db);
        if (!query.exec(sql) || !query.next())
            return -1;
        return query.value(0).toLongLong();
    }
    // Copies the write-ahead log into the file, as the writer's own checkpoints do once the
    // log has grown: the file then holds every page.
    bool checkpoint()
    {
        QSqlQuery query(m_db);
        return query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) && query.next() &&
               query.value(0).toInt() == 0;
    }
    // Every row of the host, oldest first.
    QList<StoredSample> samples(const HostKey &key)
    {
        QString error;
        QList<StoredSample> found;
        const std::optional<qint64> id = HistoryQueries::hostId(m_db, key, &error);
        if (id)
            HistoryQueries::samples(m_db, *id, 0, std::numeric_limits<qint64>::max(), &found,
                                    &error);
        return found;
    }

    // The host's rows in [fromMs, toMs) summed into buckets, as the graph reads them.
    QList<HistorySample> buckets(const HostKey &key, qint64 fromMs, qint64 toMs, qint64 bucketMs)
    {
        QString error;
        QList<HistorySample> found;
        const std::optional<qint64> id = HistoryQueries::hostId(m_db, key, &error);
        if (id)
            HistoryQueries::buckets(m_db, *id, fromMs, toMs, bucketMs, &found, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return found;
    }

private:
    static int &counter()
    {
        static int n = 0;
        return n;
    }
    QString m_name;
    QSqlDatabase m_db;
};

// Another program that holds the file's write lock until it is told to let go.
class LockHolder
{
public:
    explicit LockHolder(const QString &path)
    {
        m_shell.start(QStringLiteral("sqlite3"), {path});
        m_shell.write("BEGIN EXCLUSIVE;\nSELECT 'held';\n");
        TestSupport::pumpUntil([&] {
            m_shell.waitForReadyRead(50);
            m_seen += m_shell.readAllStandardOutput();
            return m_seen.contains("held");
        });
    }
    ~LockHolder() { release(); }
    bool holds() const { return m_seen.contains("held"); }
    void release()
    {
        if (m_shell.state() == QProcess::NotRunning)
            return;
        m_shell.write("COMMIT;\n.quit\n");
        m_shell.closeWriteChannel();
        if (!m_shell.waitForFinished(5000))
            m_shell.kill();
        m_shell.waitForFinished(5000);
    }

private:
    QProcess m_shell;
    QByteArray m_seen;
};

// Runs another program to its end, given input: true when it ended well; out takes what it
// printed.
inline bool runProgram(const QString &program, const QStringList &arguments,
                       const QByteArray &input = {}, QByteArray *out = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return false;
    process.write(input);
    process.closeWriteChannel();
    const bool ended = process.waitForFinished(10000);
    if (out)
        *out = process.readAllStandardOutput();
    return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A file the writer has open is damaged and read by other programs, as a user's tool would:
// a process that opens and closes a file its own SQLite has open drops SQLite's locks on it.
inline bool cutTo(const QString &path, qint64 size)
{
    return runProgram(QStringLiteral("truncate"),
                      {QStringLiteral("-s"), QString::number(size), QStringLiteral("--"), path});
}
inline bool overwrite(const QString &path, qint64 offset, const QByteArray &bytes)
{
    return runProgram(QStringLiteral("dd"),
                      {QStringLiteral("of=") + path, QStringLiteral("bs=4096"),
                       QStringLiteral("iflag=fullblock"), QStringLiteral("oflag=seek_bytes"),
                       QStringLiteral("seek=%1").arg(offset), QStringLiteral("conv=notrunc"),
                       QStringLiteral("status=none")},
                      bytes);
}
inline QByteArray contentOf(const QString &path)
{
    QByteArray out;
    return runProgram(QStringLiteral("cat"), {QStringLiteral("--"), path}, {}, &out)
               ? out
               : QByteArray("(unreadable)");
}

// A visit's figures, the time first.
inline HistorySample sampleAt(qint64 atMs, int requests = 4, int good = 4, int minMs = 1,
                              int maxMs = 3, qint64 sumMs = 8, int failure = 0)
{
    HistorySample sample;
    sample.atMs = atMs;
    sample.visits = 1;
    sample.requests = requests;
    sample.good = good;
    sample.bad = requests - good;
    sample.setRoundTripsUs(sumMs * 1000, minMs < 0 ? -1 : minMs * 1000,
                           maxMs < 0 ? -1 : maxMs * 1000);
    sample.failure = failure;
    return sample;
}

// Waits, pumping, until everything queued so far is in the file.
inline bool waitWritten(HistoryStore &store, int timeoutMs = 10000)
{
    const quint64 queued = store.lastQueued();
    store.flushSoon();
    return TestSupport::pumpUntil([&] { return store.lastWritten() >= queued; }, timeoutMs);
}

// How a failed comparison shows a sample.
inline void PrintTo(const HistorySample &s, std::ostream *out)
{
    *out << "{at " << s.atMs << " visits " << s.visits << " req " << s.requests << " good "
         << s.good << " bad " << s.bad << " sum " << s.sumMs << " min " << s.minMs << " max "
         << s.maxMs << " failure " << s.failure << "}";
}
