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

quint32 bigEndian(const unsigned char *bytes, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

Verdict damaged(const QString &why)
{
    return {Verdict::Kind::Damaged, why};
}

} // namespace

Verdict header(sqlite3 *connection)
{
    sqlite3_file *file = nullptr;
    if (!connection ||
        sqlite3_file_control(connection, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods)
        return {Verdict::Kind::Unreadable, QStringLiteral("no file")};
    sqlite3_int64 length = 0;
    if (file->pMethods->xFileSize(file, &length) != SQLITE_OK)
        return {Verdict::Kind::Unreadable, QStringLiteral("no length")};
    // The layout of SQLite's file header: the text that names it, the page size at 16, the
    // change counter at 24, the pages at 28 and the change they are valid for at 92.
    constexpr int HeaderBytes = 100;
    static const char magic[] = "SQLite format 3";
    unsigned char head[HeaderBytes] = {};
    if (length < HeaderBytes)
        return damaged(QStringLiteral("it is %1 bytes long, too short for its header").arg(length));
    if (file->pMethods->xRead(file, head, HeaderBytes, 0) != SQLITE_OK)
        return {Verdict::Kind::Unreadable, QStringLiteral("its header cannot be read")};
    if (memcmp(head, magic, sizeof magic) != 0)
        return damaged(QStringLiteral("its header is not SQLite's"));
    const quint32 pageField = bigEndian(head + 16, 2);
    const qint64 pageSize = pageField == 1 ? 65536 : pageField;
    const qint64 pages = bigEndian(head + 28, 4);
    const bool pagesValid = pages > 0 && bigEndian(head + 92, 4) == bigEndian(head + 24, 4);
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return damaged(QStringLiteral("its header names no page size"));
    if (pagesValid && length < pages * pageSize)
        return damaged(
            QStringLiteral("%1 bytes of its %2 are left").arg(length).arg(pages * pageSize));
    return {};
}

Verdict quickCheck(const QString &path)
{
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

sqlite3 *handleOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(handle.constData());
    return nullptr;
}

void keepLogOnClose(QSqlDatabase &db)
{
    if (sqlite3 *connection = handleOf(db))
        sqlite3_db_config(connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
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
