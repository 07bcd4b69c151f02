// Reading and writing the main window's settings file.
#include "app/SettingsStore.h"

#include "common/IniFile.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

using namespace SettingsValues;

namespace {

const QString &mainSection()
{
    static const QString name = QLatin1String(SettingsStore::MainSection);
    return name;
}

QString columnSection(const QString &key)
{
    return mainSection() + QLatin1Char('.') + key;
}

QString columnKey(qsizetype index, const char *property)
{
    return QStringLiteral("Item") + QString::number(index) + QLatin1Char('_') +
           QLatin1String(property);
}

// A stored value of the main section, or nothing when the key is missing.
std::optional<QString> stored(const IniFile &ini, const QString &section, const QString &key)
{
    if (!ini.contains(section, key))
        return std::nullopt;
    return ini.readString(section, key, QString());
}

template <class... F> struct Overloaded : F...
{
    using F::operator()...;
};
// Clang before 17 deduces no aggregate's arguments without a guide.
template <class... F> Overloaded(F...) -> Overloaded<F...>;

} // namespace

QString StoredProp::key() const
{
    QString name = line;
    return name.replace(QLatin1Char('.'), QLatin1Char('_'));
}

const QStringList &SettingsStore::alignmentNames()
{
    // In the order of ColumnInfo::Align.
    static const QStringList names{QStringLiteral("taLeftJustify"),
                                   QStringLiteral("taRightJustify"), QStringLiteral("taCenter")};
    return names;
}

SettingsStore::SettingsStore(WindowAccess window, std::vector<StoredProp> props)
    : m_window(std::move(window)), m_props(std::move(props))
{}

QString SettingsStore::writeFailureText(const QString &path, const QString &reason)
{
    const QString text = QStringLiteral("Unable to write to %1").arg(path);
    return reason.isEmpty() ? text : text + QStringLiteral(": ") + reason;
}

QString SettingsStore::resolutionKey(const char *name) const
{
    const QSize size = m_window.resolution();
    return QLatin1String(name) + QStringLiteral("(%1x%2)").arg(size.width()).arg(size.height());
}

void SettingsStore::RestoreSettings(const QString &path)
{
    IniFile ini;
    ini.load(path); // a file that cannot be read restores nothing, as a missing one
    readFrom(ini);
}

void SettingsStore::readFrom(const IniFile &ini)
{
    m_restored = true;
    const int version = readInteger(ini.readString(mainSection(), u"FormVersion", QString()));
    if (version < Version)
        return;
    restorePlacement(ini);
    for (const StoredProp &prop : m_props) {
        // One property that cannot be read or set must not cost the others theirs.
        try {
            readProp(ini, prop);
        } catch (...) {
        }
    }
    for (const SettingsSection &section : m_sections) {
        try {
            if (section.read)
                section.read(ini, section.name);
        } catch (...) {
        }
    }
}

void SettingsStore::restorePlacement(const IniFile &ini)
{
    // The key of this screen's size first: a file used on screens of several sizes keeps the
    // place last used on each.
    const auto position = [&](const char *name) -> std::optional<QString> {
        for (const QString &key : {resolutionKey(name), QString::fromLatin1(name)}) {
            const QString text = ini.readString(mainSection(), key, QString());
            if (!text.isEmpty())
                return text;
        }
        return std::nullopt;
    };
    WindowPlacement placement = m_window.placement();
    const QString currentFlags = QString::number(placement.Flags);
    const int flags = readInteger(ini.readString(mainSection(), u"Flags", currentFlags));
    const std::optional<QString> minMax = position("MinMaxPos");
    const std::optional<QString> normal = position("NormPos");
    const int currentPixels = m_window.pixelsPerInch();
    const int pixels = readInteger(
        ini.readString(mainSection(), u"PixelsPerInch", QString::number(currentPixels)));
    // Sizes measured under another pixel density would not fit this screen.
    if (pixels != currentPixels || (!minMax && !normal))
        return;
    placement.Flags = flags;
    placement.MinMaxPos = readPosition(minMax.value_or(QString()), {0, 0, 0, 0});
    placement.NormPos = readPosition(normal.value_or(QString()), placement.NormPos);
    // Edges from a damaged file may lie in any order and as far apart as a number reaches;
    // a window is opened only at a size that a window can have.
    const auto spans = [](int from, int to) {
        const qint64 size = qint64(to) - from;
        return size > 0 && size <= MaxWindowSize;
    };
    const SettingsValues::Position &edges = placement.NormPos;
    if (spans(edges[0], edges[2]) && spans(edges[1], edges[3]))
        m_window.setPlacement(placement);
}

void SettingsStore::readProp(const IniFile &ini, const StoredProp &prop)
{
    const QString key = prop.key();
    if (const auto *columns = std::get_if<StoredProp::Columns>(&prop.access)) {
        readColumns(ini, key, *columns);
        return;
    }
    // A missing key reads as the property's own value, which changes nothing.
    const std::optional<QString> text = stored(ini, mainSection(), key);
    if (!text)
        return;
    std::visit(Overloaded{
                   [&](const StoredProp::Boolean &p) {
                       if (const std::optional<bool> value = readBoolean(*text))
                           p.set(*value);
                   },
                   [&](const StoredProp::Enumeration &p) {
                       if (const std::optional<int> value = readEnumeration(*text, p.names))
                           p.set(*value);
                   },
                   [&](const StoredProp::Integer &p) { p.set(readInteger(*text)); },
                   [&](const StoredProp::Number &p) {
                       if (const std::optional<double> value = readNumber(*text))
                           p.set(*value);
                   },
                   [&](const StoredProp::Text &p) { p.set(readText(*text)); },
                   [](const StoredProp::Columns &) {},
               },
               prop.access);
}

void SettingsStore::readColumns(const IniFile &ini, const QString &key,
                                const StoredProp::Columns &access)
{
    ColumnSet columns = access.get();
    const QString &main = mainSection();
    if (const std::optional<QString> text = stored(ini, main, key + QStringLiteral(".Count"))) {
        // A count of none would leave a view without columns for good (the next save keeps
        // it), and a huge one is no count a view was saved with: both leave the columns.
        const int count = readInteger(*text);
        if (count >= 1 && count <= MaxColumns && count != columns.size())
            columns = ColumnSet(count, ColumnInfo{});
    }
    const QString section = columnSection(key);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        ColumnInfo &column = columns[i];
        const auto value = [&](const char *property) {
            return stored(ini, section, columnKey(i, property));
        };
        const auto integer = [&](const char *property, int &field) {
            if (const std::optional<QString> text = value(property))
                field = readInteger(*text);
        };
        if (const std::optional<QString> text = value("Alignment")) {
            if (const std::optional<int> align = readEnumeration(*text, alignmentNames()))
                column.Alignment = static_cast<ColumnInfo::Align>(*align);
        }
        if (const std::optional<QString> text = value("AutoSize")) {
            if (const std::optional<bool> autoSize = readBoolean(*text))
                column.AutoSize = *autoSize;
        }
        if (const std::optional<QString> text = value("Caption"))
            column.Caption = readText(*text);
        integer("ImageIndex", column.ImageIndex);
        integer("MaxWidth", column.MaxWidth);
        integer("MinWidth", column.MinWidth);
        integer("Tag", column.Tag);
        integer("Width", column.Width);
    }
    access.set(columns);
}

bool SettingsStore::SaveSettings(const QString &path, Moment moment)
{
    m_errorString.clear();
    m_errorReason.clear();
    if (!m_restored)
        return true; // the window was never shown: there is nothing of it to keep
    // Keys this run does not write (the places kept for other screen sizes) stay.
    IniFile ini;
    ini.load(path);
    writeTo(ini, moment);
    // The folder in the user's config folder is made at the first write; where it cannot be,
    // the write below fails and says why.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!ini.save(path, &m_errorReason)) {
        m_errorString = ini.errorString();
        return false;
    }
    m_written = true;
    return true;
}

void SettingsStore::writeTo(IniFile &ini, Moment moment) const
{
    writePlacement(ini, moment);
    for (const StoredProp &prop : m_props)
        writeProp(ini, prop);
    for (const SettingsSection &section : m_sections) {
        ini.eraseSection(section.name);
        if (section.write)
            section.write(ini, section.name);
    }
}

void SettingsStore::writePlacement(IniFile &ini, Moment moment) const
{
    const QString &main = mainSection();
    const WindowPlacement placement = m_window.placement();
    ini.writeString(main, u"FormVersion", writeInteger(Version));
    ini.writeString(main, u"Flags", writeInteger(placement.Flags));
    ini.writeString(main, u"ShowCmd", writeInteger(placement.ShowCmd));
    ini.writeString(main, u"PixelsPerInch", writeInteger(m_window.pixelsPerInch()));
    for (const auto &[name, position] :
         {std::pair{"MinMaxPos", placement.MinMaxPos}, std::pair{"NormPos", placement.NormPos}}) {
        ini.writeString(main, resolutionKey(name), writePosition(position));
        ini.writeString(main, QString::fromLatin1(name), writePosition(position));
    }
    ini.writeString(main, u"Visible",
                    moment == Moment::Destruction ? QStringLiteral("1") : QStringLiteral("0"));
}

void SettingsStore::writeProp(IniFile &ini, const StoredProp &prop)
{
    const QString key = prop.key();
    const QString &main = mainSection();
    std::visit(
        Overloaded{
            [&](const StoredProp::Boolean &p) {
                ini.writeString(main, key, writeBoolean(p.get()));
            },
            [&](const StoredProp::Enumeration &p) {
                ini.writeString(main, key, writeEnumeration(p.names, p.get()));
            },
            [&](const StoredProp::Integer &p) {
                ini.writeString(main, key, writeInteger(p.get()));
            },
            [&](const StoredProp::Number &p) { ini.writeString(main, key, writeNumber(p.get())); },
            [&](const StoredProp::Text &p) { ini.writeString(main, key, writeText(p.get())); },
            [&](const StoredProp::Columns &p) { writeColumns(ini, key, p); },
        },
        prop.access);
}

void SettingsStore::writeColumns(IniFile &ini, const QString &key,
                                 const StoredProp::Columns &access)
{
    const ColumnSet columns = access.get();
    ini.writeString(mainSection(), QString(key + QStringLiteral(".Count")),
                    writeInteger(columns.size()));
    // Emptied first: a set that had more columns before leaves no keys of them behind.
    const QString section = columnSection(key);
    ini.eraseSection(section);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const ColumnInfo &column = columns[i];
        const auto write = [&](const char *property, const QString &value) {
            ini.writeString(section, columnKey(i, property), value);
        };
        write("Alignment", writeEnumeration(alignmentNames(), static_cast<int>(column.Alignment)));
        write("AutoSize", writeBoolean(column.AutoSize));
        write("Caption", writeText(column.Caption));
        write("ImageIndex", writeInteger(column.ImageIndex));
        write("MaxWidth", writeInteger(column.MaxWidth));
        write("MinWidth", writeInteger(column.MinWidth));
        write("Tag", writeInteger(column.Tag));
        write("Width", writeInteger(column.Width));
    }
}
