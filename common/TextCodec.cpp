// The text form of list files and the settings file.
#include "common/TextCodec.h"

#include "common/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TextCodec {

namespace {

// 0x80 to 0x9F; the undefined five keep their Latin-1 code points.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString decodeUtf16(QByteArrayView bytes, QStringConverter::Encoding encoding)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QString quoted(const QString &path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F) || c.isSpace();
}

} // namespace

bool isValidUtf8(QByteArrayView bytes)
{
    // Strict UTF-8: no overlong forms, no encoded surrogates, nothing above U+10FFFF.
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (i + length > size)
            return false;
        // Only the second byte has the narrowed range; the others are plain continuations.
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        if (second < low || second > high)
            return false;
        for (int k = 2; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if (next < 0x80 || next > 0xBF)
                return false;
        }
        i += length;
    }
    return true;
}

QString fromWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        *out++ = (b >= 0x80 && b <= 0x9F) ? QChar(Cp1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

Decoded decode(const QByteArray &bytes)
{
    Decoded result;
    const QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF") && isValidUtf8(view.sliced(3))) {
        result.text = QString::fromUtf8(view.sliced(3));
    } else if (view.startsWith("\xFF\xFE")) {
        result.encoding = Encoding::Utf16LittleEndian;
        result.text = decodeUtf16(view.sliced(2), QStringConverter::Utf16LE);
    } else if (view.startsWith("\xFE\xFF")) {
        result.encoding = Encoding::Utf16BigEndian;
        result.text = decodeUtf16(view.sliced(2), QStringConverter::Utf16BE);
    } else if (isValidUtf8(view)) {
        result.text = QString::fromUtf8(view);
    } else {
        result.encoding = Encoding::Windows1252;
        result.text = fromWindows1252(view);
    }
    // A NUL never stands in a list or a settings file: these bytes are a program, a picture
    // or an archive opened by mistake, and shown as text they would only bury the list.
    if (result.text.contains(QChar(0))) {
        result.text.clear();
        result.error = QStringLiteral("The file holds binary data and is not a text file.");
    }
    return result;
}

QStringList splitLines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.sliced(start, i - start).toString());
        if (c == QLatin1Char('\r') && i + 1 < size && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(text.sliced(start).toString());
    return lines;
}

QByteArray encodeLines(const QStringList &lines)
{
    QByteArray bytes;
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 2;
    bytes.reserve(size);
    for (const QString &line : lines) {
        bytes.append(line.toUtf8());
        bytes.append("\r\n", 2);
    }
    return bytes;
}

QString trimBlanksAndControls(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrControl(text[begin]))
        ++begin;
    while (end > begin && isBlankOrControl(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

std::optional<QString> readTextFile(const QString &path, qsizetype maxBytes, QString *reason)
{
    const auto fail = [reason](const QString &why) -> std::optional<QString> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    // A pipe or a device would never end, or end only after gigabytes. The kind is read from
    // the file as opened, without waiting: a pipe put in the file's place after a look at the
    // name would hold the open (and the window) until somebody wrote into it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(qt_error_string(errno));
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("It is not a file."));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    const QString tooLarge =
        maxBytes >= 1024 * 1024
            ? QStringLiteral("It is larger than %1 MB.").arg(maxBytes / (1024 * 1024))
            : QStringLiteral("It is larger than %1 KB.").arg(maxBytes / 1024);
    if (file.size() > maxBytes)
        return fail(tooLarge);
    const QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    if (bytes.size() > maxBytes)
        return fail(tooLarge);
    Decoded decoded = decode(bytes);
    if (!decoded.ok())
        return fail(decoded.error);
    return std::move(decoded.text);
}

std::optional<QStringList> readLinesFile(const QString &path, QString *error, qsizetype maxBytes,
                                         const std::function<void()> &betweenSteps)
{
    QString reason;
    const std::optional<QString> text = readTextFile(path, maxBytes, &reason);
    if (!text) {
        if (error)
            *error =
                QStringLiteral("Cannot open file ") + quoted(path) + QStringLiteral(". ") + reason;
        return std::nullopt;
    }
    if (betweenSteps)
        betweenSteps();
    return splitLines(*text);
}

bool writeBytesFile(const QString &path, const QByteArray &bytes, QString *error, QString *reason)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error =
                QStringLiteral("Cannot create file ") + quoted(path) + QStringLiteral(". ") + why;
        if (reason)
            *reason = why;
        return false;
    };
    // The rename would replace a file the user made read-only; the system's own write
    // refuses that, and so do we.
    if (isReadOnlyFile(path))
        return fail(QStringLiteral("Access denied."));
    QString why;
    if (!WholeFile::writeAll(path, bytes, &why))
        return fail(why);
    return true;
}

bool isReadOnlyFile(const QString &path)
{
    const QFileInfo info(path);
    constexpr QFile::Permissions anyWrite =
        QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return info.exists() &&
           (!info.isFile() || !info.isWritable() || !(info.permissions() & anyWrite));
}

bool writeLinesFile(const QString &path, const QStringList &lines, QString *error)
{
    return writeBytesFile(path, encodeLines(lines), error);
}

} // namespace TextCodec
