// List files as the program reads them.
#include "iplist/ListFile.h"

#include "common/TextCodec.h"

#include <algorithm>

namespace ListFile {

std::optional<QStringList> read(const QString &path, QString *error,
                                const std::function<void()> &betweenSteps)
{
    std::optional<QStringList> lines =
        TextCodec::readLinesFile(path, error, MaxBytes, betweenSteps);
    const auto tooLong = [](const QString &line) { return line.size() > MaxLineLength; };
    if (lines && lines->size() > MaxLines) {
        if (error)
            *error =
                QStringLiteral("Cannot open file \"") + path +
                QStringLiteral("\". It holds more than %1 lines and is no list.").arg(MaxLines);
        return std::nullopt;
    }
    if (lines && std::any_of(lines->cbegin(), lines->cend(), tooLong)) {
        if (error)
            *error = QStringLiteral("Cannot open file \"") + path +
                     QStringLiteral("\". It holds a line of more than %1 characters and is no "
                                    "list.")
                         .arg(MaxLineLength);
        return std::nullopt;
    }
    return lines;
}

bool write(const QString &path, const QStringList &lines, QString *error)
{
    return TextCodec::writeLinesFile(path, lines, error);
}

} // namespace ListFile
