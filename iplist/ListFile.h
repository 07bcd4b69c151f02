// List files as the program reads them: the text form and the limits of what is a list.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace ListFile {

// A list of 65,536 hosts with descriptions takes a few megabytes; a larger file is no list,
// and loading it would stall the editor for a long time.
inline constexpr qsizetype MaxBytes = 16 * 1024 * 1024;
// A list line is a host and a few words. A file with far longer lines is no list (a data file
// on one line, say), and the editor would stall for seconds laying out each of them.
inline constexpr qsizetype MaxLineLength = 65536;
// Four whole /16 subnets with their separators fit. The editor, the Ping view and the passes
// all grow with the lines; a file of a million short lines would hold the window for half a
// minute before it could show anything.
inline constexpr qsizetype MaxLines = 262144;

// The lines of a list file, or nothing with *error (when given) set to a text for the user
// that names the file. betweenSteps runs between the file's read and its split into lines (a
// caller on the window thread serves the window there).
std::optional<QStringList> read(const QString &path, QString *error,
                                const std::function<void()> &betweenSteps = {});

// Writes the lines whole (UTF-8, CR LF) through a temporary file and a rename; on failure the
// old file stays as it was and *error tells why.
bool write(const QString &path, const QStringList &lines, QString *error);

} // namespace ListFile
