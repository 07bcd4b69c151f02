// Finding the files that come with the program.
#include "app/ProgramFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// The data folder as seen from the program's folder; the build sets it from the install
// layout, so an installed tree can be moved as a whole.
#ifndef VEXMAR_DATA_FROM_PROGRAM
#define VEXMAR_DATA_FROM_PROGRAM "../share/vexmar"
#endif

namespace ProgramFiles {

namespace {

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

QString installedDataDir(const QString &appDir)
{
    return withSlash(QDir::cleanPath(appDir + QStringLiteral(VEXMAR_DATA_FROM_PROGRAM)));
}

bool isInstalled(const QString &appDir)
{
    return QFileInfo(installedDataDir(appDir)).isDir();
}

QStringList searchFolders(const QString &appDir)
{
    QStringList folders{appDir, installedDataDir(appDir)};
    for (const QString &data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders.append(withSlash(data) + QStringLiteral("vexmar/"));
    folders.removeDuplicates();
    return folders;
}

QString find(const QStringList &folders, const QString &name)
{
    for (const QString &folder : folders) {
        if (QFileInfo(folder + name).isFile())
            return folder + name;
    }
    return folders.value(0) + name;
}

QString examplePath(const QString &appDir)
{
    return find(searchFolders(appDir), QLatin1String(ExampleName));
}

QString helpPath(const QString &appDir)
{
    return find(searchFolders(appDir), QLatin1String(HelpName));
}

} // namespace ProgramFiles
