// A small INI file with the profile functions' rules.
#include "common/IniFile.h"

#include "common/TextCodec.h"

namespace {

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

// A name or value is one line of the file; a line break inside would make a second line. A
// NUL ends it, as it ends a C string given to the profile functions: written out, it would
// make the whole file read as binary data, and every setting in it would be lost.
QString oneLine(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul < 0 && !text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    QString line = nul < 0 ? text : text.first(nul);
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    return line;
}

} // namespace

QString IniFile::quoteForWrite(const QString &value)
{
    const bool quotedAlready =
        value.size() >= 2 && isQuote(value.front()) && value.back() == value.front();
    const bool blankEnds = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    if (quotedAlready || blankEnds)
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

QString IniFile::unquoteRead(QStringView raw)
{
    const QStringView value = raw.trimmed();
    if (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front())
        return value.sliced(1, value.size() - 2).toString();
    return value.toString();
}

bool IniFile::load(const QString &path)
{
    m_preamble.clear();
    m_sections.clear();
    m_errorString.clear();
    QString reason;
    const std::optional<QString> text = TextCodec::readTextFile(path, MaxFileBytes, &reason);
    if (!text) {
        m_errorString = QStringLiteral("Unable to read ") + path + QStringLiteral(". ") + reason;
        return false;
    }
    parse(*text);
    return true;
}

void IniFile::parse(QStringView text)
{
    m_preamble.clear();
    m_sections.clear();
    std::vector<Line> *current = &m_preamble;
    for (const QString &raw : TextCodec::splitLines(text)) {
        const QStringView line = QStringView(raw).trimmed();
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            if (close > 0) {
                m_sections.push_back({line.sliced(1, close - 1).trimmed().toString(), {}});
                current = &m_sections.back().lines;
                continue;
            }
        }
        const qsizetype equals = line.indexOf(u'=');
        const QStringView key = equals > 0 ? line.first(equals).trimmed() : QStringView();
        if (key.isEmpty() || line.startsWith(u';') || current == &m_preamble) {
            current->push_back({QString(), raw});
            continue;
        }
        current->push_back({key.toString(), unquoteRead(line.sliced(equals + 1))});
    }
}

const IniFile::Section *IniFile::findSection(QStringView name) const
{
    for (const Section &section : m_sections) {
        if (sameName(section.name, name))
            return &section;
    }
    return nullptr;
}

IniFile::Section *IniFile::findSection(QStringView name)
{
    return const_cast<Section *>(std::as_const(*this).findSection(name));
}

QString IniFile::readString(QStringView section, QStringView key, const QString &defaultValue) const
{
    if (const Section *found = findSection(section)) {
        for (const Line &line : found->lines) {
            if (!line.key.isEmpty() && sameName(line.key, key))
                return line.value;
        }
    }
    return defaultValue;
}

bool IniFile::contains(QStringView section, QStringView key) const
{
    if (const Section *found = findSection(section)) {
        for (const Line &line : found->lines) {
            if (!line.key.isEmpty() && sameName(line.key, key))
                return true;
        }
    }
    return false;
}

void IniFile::writeString(QStringView section, QStringView key, const QString &value)
{
    Section *found = findSection(section);
    if (!found) {
        m_sections.push_back({oneLine(section.toString()), {}});
        found = &m_sections.back();
    }
    const QString written = oneLine(value);
    for (Line &line : found->lines) {
        if (!line.key.isEmpty() && sameName(line.key, key)) {
            line.value = written;
            return;
        }
    }
    found->lines.push_back({oneLine(key.toString()), written});
}

void IniFile::eraseSection(QStringView section)
{
    std::erase_if(m_sections, [section](const Section &s) { return sameName(s.name, section); });
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section &section : m_sections)
        names.append(section.name);
    return names;
}

QStringList IniFile::keys(QStringView section) const
{
    QStringList names;
    if (const Section *found = findSection(section)) {
        for (const Line &line : found->lines) {
            if (!line.key.isEmpty())
                names.append(line.key);
        }
    }
    return names;
}

QByteArray IniFile::toBytes() const
{
    QStringList lines;
    const auto addLines = [&lines](const std::vector<Line> &from) {
        for (const Line &line : from)
            lines.append(line.key.isEmpty()
                             ? line.value
                             : line.key + QLatin1Char('=') + quoteForWrite(line.value));
    };
    addLines(m_preamble);
    for (const Section &section : m_sections) {
        lines.append(QLatin1Char('[') + section.name + QLatin1Char(']'));
        addLines(section.lines);
    }
    return TextCodec::encodeLines(lines);
}

bool IniFile::save(const QString &path, QString *reason)
{
    m_errorString.clear();
    return TextCodec::writeBytesFile(path, toBytes(), &m_errorString, reason);
}
