// The settings file of the main window: the settings version, the window's place and the
// stored properties of its controls. Widget-free: the window hands in how each property is
// read and set, and how its place and its screen are read.
#pragma once

#include "common/ColumnInfo.h"
#include "common/SettingsValues.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <variant>
#include <vector>

class IniFile;

// The window's place as the file keeps it. Flags, ShowCmd and MinMaxPos stand for the fields
// of the Windows placement record (always 0, the show state, and no minimized or maximized
// position); NormPos is the normal rectangle: left, top, right, bottom (right and bottom
// just outside it, so that right - left is the width).
struct WindowPlacement
{
    enum ShowState { Normal = 1, Minimized = 2, Maximized = 3 };

    int Flags = 0;
    int ShowCmd = Normal;
    SettingsValues::Position MinMaxPos{-1, -1, -1, -1};
    SettingsValues::Position NormPos{0, 0, 0, 0};
};

// The largest width or height of a window (Qt's limit for any widget).
constexpr qint64 MaxWindowSize = (1 << 24) - 1;

// What the store reads and sets of the window and its screen.
struct WindowAccess
{
    std::function<WindowPlacement()> placement;
    std::function<void(const WindowPlacement &)> setPlacement;
    std::function<int()> pixelsPerInch; // the screen's logical dots per inch
    std::function<QSize()> resolution;  // the primary screen's size in pixels
};

// One line of the stored properties: the control's name, "." and the property's ("ListView.
// GridLines"), and how the property is read and set in its value form.
struct StoredProp
{
    struct Boolean
    {
        std::function<bool()> get;
        std::function<void(bool)> set;
    };
    struct Enumeration
    {
        QStringList names; // by value, from 0
        std::function<int()> get;
        std::function<void(int)> set;
    };
    struct Integer
    {
        std::function<int()> get;
        std::function<void(int)> set;
    };
    // A spin edit's value; its setter brings the number into the control's range.
    struct Number
    {
        std::function<double()> get;
        std::function<void(double)> set;
    };
    struct Text
    {
        std::function<QString()> get;
        std::function<void(const QString &)> set;
    };
    struct Columns
    {
        std::function<ColumnSet()> get;
        std::function<void(const ColumnSet &)> set;
    };
    using Access = std::variant<Boolean, Enumeration, Integer, Number, Text, Columns>;

    QString line;
    Access access;

    // The line with its "." replaced by "_": RxSpinEdit_Bytes_Value.
    QString key() const;
};

// A section of the settings file of its own, for the settings of a part of the program that
// the window's stored properties do not cover. The store reads it after them and writes it
// whole (emptied first) after them; the section's name is not the main one.
struct SettingsSection
{
    QString name;
    std::function<void(const IniFile &ini, const QString &section)> read;
    std::function<void(IniFile &ini, const QString &section)> write;
};

class SettingsStore
{
public:
    // Files of an older version are not applied at all.
    static constexpr int Version = 54;
    // A column count beyond this is no count a view was ever saved with.
    static constexpr int MaxColumns = 64;
    static constexpr const char *MainSection = "TForm_Main";
    static const QStringList &alignmentNames();

    SettingsStore(WindowAccess window, std::vector<StoredProp> props);

    // Applies the file at path to the window: its place (under the same pixels per inch
    // only), then every stored property in order. A missing file, or one older than Version,
    // changes nothing. A property whose reading or setting fails is left as it is.
    void RestoreSettings(const QString &path);
    bool restored() const { return m_restored; }

    enum class Moment { Running, Destruction };
    // Writes the file at path whole, keeping the keys of other screen sizes that are in it.
    // Writes nothing before RestoreSettings has run. False when the write failed; the old file
    // is then left as it was, and errorString() tells why (errorReason(): the reason alone).
    bool SaveSettings(const QString &path, Moment moment = Moment::Running);
    bool anyWriteSucceeded() const { return m_written; }
    QString errorString() const { return m_errorString; }
    QString errorReason() const { return m_errorReason; }
    // The error box's text for a write that failed, with its reason when there is one.
    static QString writeFailureText(const QString &path, const QString &reason = {});

    void addSection(SettingsSection section) { m_sections.push_back(std::move(section)); }

    // The two halves without the file, over a file in memory.
    void readFrom(const IniFile &ini);
    void writeTo(IniFile &ini, Moment moment) const;

private:
    QString resolutionKey(const char *name) const;
    void restorePlacement(const IniFile &ini);
    void writePlacement(IniFile &ini, Moment moment) const;
    static void readProp(const IniFile &ini, const StoredProp &prop);
    static void writeProp(IniFile &ini, const StoredProp &prop);
    static void readColumns(const IniFile &ini, const QString &key,
                            const StoredProp::Columns &cols);
    static void writeColumns(IniFile &ini, const QString &key, const StoredProp::Columns &cols);

    WindowAccess m_window;
    std::vector<StoredProp> m_props;
    std::vector<SettingsSection> m_sections;
    bool m_restored = false;
    bool m_written = false;
    QString m_errorString;
    QString m_errorReason;
};
