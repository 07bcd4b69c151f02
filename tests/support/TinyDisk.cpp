// A tmpfs of the test's own.
#include "support/TinyDisk.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

TinyDisk::~TinyDisk()
{
    // Detached: a file a failed test left open must not keep the mount behind.
    if (m_mounted)
        ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
}

QString TinyDisk::unavailableReason()
{
    return ::geteuid() == 0 ? QString()
                            : QStringLiteral("a file system of its own to fill needs root");
}

bool TinyDisk::mount(int kilobytes)
{
    if (const QString reason = unavailableReason(); !reason.isEmpty()) {
        m_error = reason;
        return false;
    }
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("no temporary folder: ") + m_folder.errorString();
        return false;
    }
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
    if (::mount("vexmar-tiny-disk", QFile::encodeName(path()).constData(), "tmpfs", 0,
                options.constData()) != 0) {
        m_error = QStringLiteral("mount: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_mounted = true;
    return true;
}

bool TinyDisk::fill(qint64 room)
{
    const QByteArray name = QFile::encodeName(path() + QStringLiteral("/.filler"));
    const int descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (descriptor < 0) {
        m_error = QStringLiteral("filler: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Big pieces first, then single bytes into what the last page still takes.
    static const char zeros[65536] = {};
    off_t size = 0;
    for (size_t piece : {sizeof zeros, size_t(1)}) {
        for (;;) {
            const ssize_t written = ::write(descriptor, zeros, piece);
            if (written <= 0)
                break;
            size += written;
        }
    }
    const bool full = errno == ENOSPC;
    const bool freed = room <= size && ::ftruncate(descriptor, size - off_t(room)) == 0;
    ::close(descriptor);
    if (!full || !freed) {
        m_error = QStringLiteral("the disk did not fill up as asked");
        return false;
    }
    return true;
}
