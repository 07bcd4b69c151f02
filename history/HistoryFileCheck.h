// Whether the history's file on the disk is still whole: its header and length, which a file
// cut short in place shows at once, and SQLite's quick check over what the disk holds.
#pragma once

#include <QString>
#include <optional>
#include <utility>

class QSqlDatabase;
struct sqlite3;

namespace HistoryFileCheck {

struct Verdict
{
    enum class Kind {
        Sound,      // nothing wrong found
        Damaged,    // not the file SQLite wrote: cut short, overwritten, not a database
        Unreadable, // could not be looked at: nothing said about it
    };
    Kind kind = Kind::Sound;
    QString why; // what was found, for Damaged and Unreadable

    bool damaged() const { return kind == Kind::Damaged; }
};

// The header and the length of the connection's file alone: a few bytes, read for every
// batch. A file SQLite wrote starts with its header and is at least as long as the pages the
// header counts; a file cut short under the writer keeps neither, whatever the writer still
// holds in its cache. Read through the connection's own handle of the file: a process that
// opens and closes a file SQLite has open drops SQLite's locks on it.
Verdict header(sqlite3 *connection);

// SQLite's quick check with a connection of its own, which reads what the disk holds rather
// than what the writer's cache does. Reads the whole file: for when a write has failed, and
// only for a file that is not empty (a connection that opens an empty file takes the log
// beside it for a leftover and removes it, with what the writer put there).
Verdict quickCheck(const QString &path);

// The connection leaves the write-ahead log as it is when it closes, instead of copying it
// into the file: for a file that is set aside as it was, and one no longer the history's.
void keepLogOnClose(QSqlDatabase &db);
// SQLite's connection under Qt's; null when the driver is not SQLite's.
sqlite3 *handleOf(const QSqlDatabase &db);

// The file a path names now, by device and inode: a file set aside or replaced under the
// same name is another one. Nothing when there is none.
using FileId = std::pair<quint64, quint64>;
std::optional<FileId> idOf(const QString &path);

} // namespace HistoryFileCheck
