// A small INI file with the rules of the system's profile functions: "[section]" lines and
// "key=value" lines, names compared without regard to letter case, values read without the
// blanks around them, and the quote rule. The whole file is read into memory and written
// back whole.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

class IniFile
{
public:
    // The settings file is a few kilobytes; a larger file is not ours and is not read.
    static constexpr qsizetype MaxFileBytes = 4 * 1024 * 1024;

    // Reads the file; a missing, unreadable, oversized or binary file gives an empty file and
    // false, with the reason in errorString().
    bool load(const QString &path);
    // Reads the text of a file (the lines of the file, any line breaks).
    void parse(QStringView text);

    // The value of the first key of that name in the first section of that name, or
    // defaultValue when there is none.
    QString readString(QStringView section, QStringView key, const QString &defaultValue) const;
    bool contains(QStringView section, QStringView key) const;
    // Replaces the value of the key the reads find, or adds the key at the end of its section;
    // a section that is not there is added at the end of the file.
    void writeString(QStringView section, QStringView key, const QString &value);
    // Removes every section of that name with all its lines; a later write adds it afresh at
    // the end of the file.
    void eraseSection(QStringView section);

    QStringList sections() const;
    QStringList keys(QStringView section) const;

    // The file's text in UTF-8 with CR LF line ends.
    QByteArray toBytes() const;
    // Writes the whole file through a temporary file and a rename: either the new file is
    // there complete or the old one is left as it was. On failure *reason (when given) holds
    // the reason alone, without the file's name.
    bool save(const QString &path, QString *reason = nullptr);
    QString errorString() const { return m_errorString; }

    // The quote rule: a value that begins and ends with the same quote character, or whose
    // ends are blank, is written inside one more pair of double quotes; a value read within a
    // matching pair of quotes loses that pair. So every one-line value comes back as written.
    static QString quoteForWrite(const QString &value);
    static QString unquoteRead(QStringView raw);

private:
    struct Line
    {
        QString key;   // empty for a line that is kept as it stands (comment, blank, other)
        QString value; // the value as it reads, or the whole line when key is empty
    };
    struct Section
    {
        QString name;
        std::vector<Line> lines;
    };

    const Section *findSection(QStringView name) const;
    Section *findSection(QStringView name);

    // Lines before the first section header are kept as they stand.
    std::vector<Line> m_preamble;
    std::vector<Section> m_sections;
    QString m_errorString;
};
