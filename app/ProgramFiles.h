// Where the files that come with the program lie: beside the program file (a program run from
// a folder of its own: the build tree, an unpacked copy), or in the data folder of an
// installed tree (share/vexmar beside its bin/), or in the desktop's data folders.
#pragma once

#include <QString>
#include <QStringList>

namespace ProgramFiles {

inline constexpr const char *ExampleName = "Example.IP";
inline constexpr const char *HelpName = "Vexmar.html";

// The data folder of the installed tree the program would lie in, ending in "/". appDir is
// the program's folder, ending in "/".
QString installedDataDir(const QString &appDir);
// Whether the program lies in an installed tree: that data folder is there.
bool isInstalled(const QString &appDir);

// The folders searched for a file of the program, in order, each ending in "/": the
// program's own folder, the installed data folder, then vexmar/ in the desktop's data folders
// (XDG_DATA_HOME, then XDG_DATA_DIRS).
QStringList searchFolders(const QString &appDir);
// The path of name in the first of folders that holds it; in the first folder when none does,
// so that a missing file is looked for, and named, where a program of its own keeps it.
QString find(const QStringList &folders, const QString &name);

// The example list and the manual, wherever they were found.
QString examplePath(const QString &appDir);
QString helpPath(const QString &appDir);

} // namespace ProgramFiles
