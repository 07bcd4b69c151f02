// The text form of list files and the settings file: how their bytes become lines and back.
// Files are written as UTF-8 with CR LF; reading takes UTF-8 and falls back to Windows-1252,
// so lists written on Windows load with their accents intact.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>

namespace TextCodec {

enum class Encoding { Utf8, Utf16LittleEndian, Utf16BigEndian, Windows1252 };

// A list of 65,536 hosts with long descriptions stays far below this; a larger file is not
// a list someone typed, and loading it would stall the editor for minutes.
inline constexpr qsizetype MaxFileBytes = 64 * 1024 * 1024;

struct Decoded
{
    QString text;
    Encoding encoding = Encoding::Utf8;
    // Empty when the bytes were taken as text; otherwise the reason they were not.
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Valid UTF-8 (a leading byte order mark is dropped) is read as UTF-8, and text with a UTF-16
// byte order mark as UTF-16 (Notepad's "Unicode"). Anything else is read as Windows-1252,
// except bytes holding a NUL, which are no text file; those give an error and no text.
Decoded decode(const QByteArray &bytes);

bool isValidUtf8(QByteArrayView bytes);

// Every byte maps to one character: the five bytes Windows-1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) keep their Latin-1 code points, as Windows itself converts them, so no
// byte is lost.
QString fromWindows1252(QByteArrayView bytes);

// Line breaks are CR LF, LF or a lone CR. A break after the last line ends that line and
// adds no empty line; an empty text has no lines.
QStringList splitLines(QStringView text);

// Each line followed by CR LF, in UTF-8.
QByteArray encodeLines(const QStringList &lines);

// Drops blanks and control characters from both ends.
QString trimBlanksAndControls(QStringView text);

// Reads and decodes a whole file of at most maxBytes; on failure gives nothing and sets
// *reason to a sentence for the user (without the file's name).
std::optional<QString> readTextFile(const QString &path, qsizetype maxBytes, QString *reason);

// Reads a whole file and splits it into lines; on failure gives nothing and sets *error to a
// text for the user that names the file. betweenSteps, when given, runs after the read and
// before the split (a caller on the window thread serves the window there).
std::optional<QStringList> readLinesFile(const QString &path, QString *error,
                                         qsizetype maxBytes = MaxFileBytes,
                                         const std::function<void()> &betweenSteps = {});

// Writes the lines whole (common/WholeFile.h), so a failed write leaves the file as it was.
// On failure sets *error to a text for the user that names the file, and *reason (when given)
// to the reason alone, in the system's words.
bool writeLinesFile(const QString &path, const QStringList &lines, QString *error);
bool writeBytesFile(const QString &path, const QByteArray &bytes, QString *error,
                    QString *reason = nullptr);

// Whether the file at path is there and must not be replaced: this user may not write it, or
// it is not a plain file, or nobody may write it. Root passes the system's own check, so a
// file that nobody may write counts as read-only by its mode alone: it was made so on purpose.
bool isReadOnlyFile(const QString &path);

} // namespace TextCodec
