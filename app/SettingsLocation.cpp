// Choosing the settings file's place.
#include "app/SettingsLocation.h"

#include "app/ProgramFiles.h"
#include "common/TextCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// Gathers facts about the disk and turns them into a read path and a write path. The decision
// itself touches no files and depends on its arguments alone; the find overloads do the probing
// and pass the result in. The two paths differ while the user's file does not exist yet: reading
// goes beside the program, writing to the user's folder, and a find after that write reads the new
// file.
SettingsLocation SettingsLocation::choose(const QString &appDir, const QString &userDir,
                                          const Facts &facts)
{
    SettingsLocation location;
    const QString beside = appDir + QLatin1String(FileName);
    location.m_read = location.m_write = beside;
    if (userDir.isEmpty() || (!facts.installed && facts.besideWritable))
        return location;
    const QString own = userDir + QLatin1String(FileName);
    location.m_portable = false;
    location.m_write = own;
    location.m_read = facts.userFileExists ? own : beside;
    return location;
}

SettingsLocation SettingsLocation::find(const QString &appDir)
{
    return find(appDir, userDir());
}

SettingsLocation SettingsLocation::find(const QString &appDir, const QString &userDir)
{
    Facts facts;
    facts.installed = ProgramFiles::isInstalled(appDir);
    facts.besideWritable = canWrite(appDir + QLatin1String(FileName));
    // Without the first test, an empty userDir would leave a bare file name, looked up in the
    // working directory.
    facts.userFileExists =
        !userDir.isEmpty() && QFileInfo::exists(userDir + QLatin1String(FileName));
    return choose(appDir, userDir, facts);
}

QString SettingsLocation::userDir()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        return {};
    return config + QStringLiteral("/vexmar/");
}

bool SettingsLocation::canWrite(const QString &path)
{
    if (TextCodec::isReadOnlyFile(path))
        return false;
    const QFileInfo folder(QFileInfo(path).absolutePath());
    constexpr QFile::Permissions anyWrite =
        QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    // isWritable passes for root whatever the mode bits say, so a write bit is required too: a
    // folder of mode 0555 fails even for root.
    return folder.isDir() && folder.isWritable() && (folder.permissions() & anyWrite);
}
