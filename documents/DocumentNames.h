// How list files are named: the caption that shows the current file and the example list
// that comes with the program. File names compare with only the ASCII letters a to z folded.
#pragma once

#include <QString>
#include <QStringView>

namespace DocumentNames {

// The caption alone, before any list is loaded; the file name follows the last blank.
QString captionPrefix();   // "OSTRAN Vexmar  v0.97  -  "
QString exampleFileName(); // "Example.IP"
QString noNameFileName();  // "noname.IP"

// Upper-cases a to z only; every other character stays as it is, so lengths never change.
QString upperAscii(QStringView text);
// Whether both texts are equal after upperAscii.
bool sameFileName(QStringView a, QStringView b);

// The caption for the current file: the prefix and the file's name, less the program's
// folder when the name starts with it.
QString captionFor(QStringView appDir, const QString &fileName);

// The example list beside the program, which is never written.
QString reservedExamplePath(const QString &appDir);
bool isReservedExample(QStringView appDir, QStringView fileName);

// The path a file dialog starts from: the current list's own when it names a file in a folder
// that is there; otherwise (a bare name such as "noname.IP", the example that comes with the
// program, a folder that is gone) the list's file name in home, the user's own folder.
QString dialogStartPath(const QString &fileName, const QString &examplePath, const QString &home);

} // namespace DocumentNames
