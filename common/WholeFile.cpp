// A file written whole or not at all.
#include "common/WholeFile.h"

#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString systemText(int error)
{
    char buffer[256];
    // The GNU form: it gives a pointer to the text, in the buffer or not. strerror() itself is
    // not for threads, and exports write on a worker.
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

int syncDescriptor(int descriptor)
{
    int result = 0;
    do {
        result = ::fsync(descriptor);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

} // namespace

WholeFile::WholeFile(const QString &path) : m_file(path) {}

WholeFile::~WholeFile()
{
    cancel();
}

bool WholeFile::open()
{
    // Unbuffered: each write reaches the system at once, so that its failure shows where it
    // happens and not in a flush that nobody checks.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(m_file.errorString());
    return true;
}

bool WholeFile::write(QByteArrayView bytes)
{
    if (failed())
        return false;
    if (!m_file.isOpen())
        return fail(QStringLiteral("The file was not opened."));
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A disk that fills takes what fits and gives its error only to the next write, so the
        // rest is written again until it is all there or the error comes.
        const qint64 written = m_file.write(bytes.data() + done, bytes.size() - done);
        if (written <= 0)
            return fail(m_file.error() != QFileDevice::NoError
                            ? m_file.errorString()
                            : QStringLiteral("Not all of it could be written; the disk may be "
                                             "full."));
        done += written;
    }
    return true;
}

bool WholeFile::commit()
{
    if (failed())
        return false;
    if (!m_file.isOpen())
        return fail(QStringLiteral("The file was not opened."));
    // QSaveFile syncs as well, but renames even when the sync failed: the data the rename
    // would put in place may then never reach the disk.
    if (const int error = syncDescriptor(int(m_file.handle())); error != 0)
        return fail(systemText(error));
    if (!m_file.commit())
        return fail(m_file.errorString());
    m_done = true;
    // The rename itself lives in the folder; a crash before the folder reaches the disk could
    // bring the old file back. The new file is in place either way, so a failure here is no
    // failure of the write.
    const QString folder = QFileInfo(QFileInfo(m_file.fileName()).canonicalFilePath()).path();
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (descriptor >= 0) {
        syncDescriptor(descriptor);
        ::close(descriptor);
    }
    return true;
}

void WholeFile::cancel()
{
    if (m_done)
        return;
    if (m_error.isEmpty())
        m_error = QStringLiteral("The writing was given up.");
    if (!m_file.isOpen())
        return;
    // cancelWriting() alone leaves the temporary until the object goes; the commit that
    // follows it removes the temporary now and leaves the target alone.
    m_file.cancelWriting();
    m_file.commit();
}

bool WholeFile::fail(const QString &reason)
{
    if (m_error.isEmpty())
        m_error = reason.isEmpty() ? QStringLiteral("The file could not be written.") : reason;
    cancel();
    return false;
}

bool WholeFile::writeAll(const QString &path, QByteArrayView bytes, QString *reason)
{
    WholeFile file(path);
    const bool written = file.open() && file.write(bytes) && file.commit();
    if (!written && reason)
        *reason = file.errorString();
    return written;
}
