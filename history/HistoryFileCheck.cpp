// Whether the history's file on the disk is still whole.
#include "history/HistoryFileCheck.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <sqlite3.h>

#include <atomic>

#include <sys/stat.h>

namespace HistoryFileCheck {

namespace {

quint32 bigEndian(const QByteArray &bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

Verdict damaged(const QString &why)
{
    return {Verdict::Kind::Damaged, why};
}

} // namespace

Verdict header(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {Verdict::Kind::Unreadable, file.errorString()};
    // The layout of SQLite's file header: the text that names it, the page size at 16, the
    // change counter at 24, the pages at 28 and the change they are valid for at 92.
    constexpr int HeaderBytes = 100;
    static const QByteArray magic("SQLite format 3\0", 16);
    const qint64 length = file.size();
    const QByteArray head = file.read(HeaderBytes);
    if (head.size() < HeaderBytes)
        return damaged(QStringLiteral("it is %1 bytes long, too short for its header").arg(length));
    if (!head.startsWith(magic))
        return damaged(QStringLiteral("its header is not SQLite's"));
    const quint32 pageField = bigEndian(head, 16, 2);
    const qint64 pageSize = pageField == 1 ? 65536 : pageField;
    const qint64 pages = bigEndian(head, 28, 4);
    const bool pagesValid = pages > 0 && bigEndian(head, 92, 4) == bigEndian(head, 24, 4);
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return damaged(QStringLiteral("its header names no page size"));
    if (pagesValid && length < pages * pageSize)
        return damaged(
            QStringLiteral("%1 bytes of its %2 are left").arg(length).arg(pages * pageSize));
    return {};
}

Verdict onDisk(const QString &path)
{
    // Not opened by SQLite unless its header is there: a connection that opens an empty file
    // takes its write-ahead log for a leftover and removes it, with the visits in it.
    if (Verdict first = header(path); first.kind != Verdict::Kind::Sound)
        return first;
    static std::atomic<int> next{0};
    const QString name = QStringLiteral("vexmar-history-check-%1").arg(next++);
    Verdict verdict;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=300"));
        if (!db.open()) {
            verdict = {Verdict::Kind::Unreadable, db.lastError().text()};
        } else {
            keepLogOnClose(db);
            QSqlQuery check(db);
            check.setForwardOnly(true);
            if (!check.exec(QStringLiteral("PRAGMA quick_check"))) {
                const int code = check.lastError().nativeErrorCode().toInt() & 0xFF;
                verdict = {code == SQLITE_CORRUPT || code == SQLITE_NOTADB
                               ? Verdict::Kind::Damaged
                               : Verdict::Kind::Unreadable,
                           check.lastError().text()};
            } else {
                QStringList found;
                while (check.next() && found.size() < 4)
                    found << check.value(0).toString();
                if (check.lastError().isValid())
                    verdict = damaged(check.lastError().text());
                else if (found != QStringList{QStringLiteral("ok")})
                    verdict = damaged(found.join(u' '));
            }
            check.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return verdict;
}

void keepLogOnClose(QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        if (sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData()))
            sqlite3_db_config(connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
}

std::optional<FileId> idOf(const QString &path)
{
    struct stat st
    {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileId(st.st_dev, st.st_ino);
}

} // namespace HistoryFileCheck
