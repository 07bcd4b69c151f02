// Where the settings file is read and where it is written.
#pragma once

#include <QString>

// A program that runs from a folder of its own that can be written keeps its settings beside
// itself, as it always has (a portable copy on a stick, the build tree). Otherwise (an
// installed program, a read-only folder, a settings file made read-only) the file is the
// user's own, in the desktop's config folder; it is read when it exists, and until then a
// file beside the program gives the starting values. An installed program never writes into
// its tree, not even when root runs it.
class SettingsLocation
{
public:
    static constexpr const char *FileName = "Vexmar.INI";

    // What the choice depends on.
    struct Facts
    {
        bool installed = false;      // the program lies in an installed tree
        bool besideWritable = false; // the file beside the program can be written
        bool userFileExists = false; // the user's own file is there
    };

    // appDir and userDir end in "/"; an empty userDir (no home folder) leaves only the file
    // beside the program.
    static SettingsLocation choose(const QString &appDir, const QString &userDir,
                                   const Facts &facts);
    // The choice with the facts of this machine; userDir defaults to the user's own folder.
    static SettingsLocation find(const QString &appDir);
    static SettingsLocation find(const QString &appDir, const QString &userDir);

    // The program's folder in the desktop's config folder: $XDG_CONFIG_HOME/vexmar/, by
    // default ~/.config/vexmar/; empty when there is no home folder.
    static QString userDir();
    // Whether a file at path can be written: its folder is there and can be written, and the
    // file, when it is there, was not made read-only. A folder nobody may write counts as
    // read-only for root too, as a file does.
    static bool canWrite(const QString &path);

    QString readPath() const { return m_read; }
    QString writePath() const { return m_write; }
    // Whether the file is the one beside the program.
    bool isPortable() const { return m_portable; }

private:
    QString m_read;
    QString m_write;
    bool m_portable = true;
};
