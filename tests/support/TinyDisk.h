// A file system of a few hundred kilobytes of the test's own (a tmpfs), to fill up: a disk that
// is full, or one that takes only the first part of a file. Mounting needs root.
#pragma once

#include <QString>
#include <QTemporaryDir>

class TinyDisk
{
public:
    TinyDisk() = default;
    // Unmounts it, whatever is still open on it.
    ~TinyDisk();
    TinyDisk(const TinyDisk &) = delete;
    TinyDisk &operator=(const TinyDisk &) = delete;

    // Mounts a tmpfs of kilobytes at a folder of its own; false, with error(), when it cannot
    // be had (not root).
    bool mount(int kilobytes);
    // Where it is mounted.
    QString path() const { return m_folder.path(); }
    // Fills it with a file of its own until it takes no byte more, then frees room bytes (a
    // whole number of pages) at the end of that file: the next writes get exactly that far.
    bool fill(qint64 room);
    QString error() const { return m_error; }

    // Why a test of the disk cannot run here, or an empty text when it can.
    static QString unavailableReason();

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
    QString m_error;
};
