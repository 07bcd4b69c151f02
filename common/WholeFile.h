// A file written whole or not at all: every writer of a whole file (lists, the settings file,
// the exports, vexmar-cli's output files) goes through this one class.
#pragma once

#include <QByteArrayView>
#include <QSaveFile>
#include <QString>

// Writes go into a temporary file beside the target, which replaces the target by a rename
// once it is complete and on the disk. QSaveFile gives the temporary, the rename and the kept
// permissions; what it leaves unchecked is checked here: a write that a full disk cut short
// (the system takes part of it and says nothing), a flush that failed (Qt 6.4 would rename the
// cut-off file into place and report success) and a sync that failed before the rename. On
// any failure the target stays as it was, the temporary is removed, and errorString() gives
// the reason in the system's words ("No space left on device"), without the file's name.
//
// Any thread may use its own WholeFile.
class WholeFile
{
public:
    explicit WholeFile(const QString &path);
    // A file not committed is given up: its temporary is removed, the target is untouched.
    ~WholeFile();
    WholeFile(const WholeFile &) = delete;
    WholeFile &operator=(const WholeFile &) = delete;

    // Makes the temporary; false when the folder cannot take it.
    bool open();
    // Writes all of bytes or fails. After the first failure every later write fails at once,
    // so a writer may check once, at commit().
    bool write(QByteArrayView bytes);
    // Syncs the temporary to the disk and renames it over the target. False after any failure,
    // with the target as it was.
    bool commit();
    // Gives the file up; the target stays as it was.
    void cancel();

    bool failed() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    QString fileName() const { return m_file.fileName(); }

    // The whole file in one call: open, write, commit. On failure *reason (when given) holds
    // errorString().
    static bool writeAll(const QString &path, QByteArrayView bytes, QString *reason = nullptr);

private:
    bool fail(const QString &reason);

    QSaveFile m_file;
    QString m_error;
    bool m_done = false;
};
