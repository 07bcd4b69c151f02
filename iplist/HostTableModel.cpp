// The rows of the Ping view over the host list.
#include "iplist/HostTableModel.h"

#include "iplist/RowPictureText.h"

HostTableModel::HostTableModel(HostList &hosts, QObject *parent)
    : QAbstractTableModel(parent), m_hosts(hosts), m_columns(defaultColumns())
{
    connect(&hosts, &HostList::aboutToBeReplaced, this, &HostTableModel::beginResetModel);
    connect(&hosts, &HostList::replaced, this, &HostTableModel::endResetModel);
    connect(&hosts, &HostList::entryChanged, this, &HostTableModel::entryChanged);
}

ColumnSet HostTableModel::defaultColumns()
{
    using A = ColumnInfo::Align;
    return {designColumn("IP Name", 120, 20, A::Left), designColumn("IP Number", 100, 20, A::Left),
            designColumn("Status", 45, 20, A::Left), designColumn("Time [ms]", 60, 20, A::Right),
            designColumn("Description", 100, 10, A::Left)};
}

int HostTableModel::imageOf(const TIPadr &entry)
{
    if (entry.Comment)
        return NoImage;
    switch (entry.Visit.verdict) {
    case HostVisit::Verdict::NotVisited:
        break;
    case HostVisit::Verdict::Bad:
        return BadImage;
    case HostVisit::Verdict::Good:
        return GoodImage;
    }
    return NotVisitedImage;
}

int HostTableModel::stateImageOf(const TIPadr &entry)
{
    return !entry.Comment && entry.Busy ? HeldStateImage : NoImage;
}

QString HostTableModel::textOf(const TIPadr &entry, int column)
{
    switch (column) {
    case IPNameColumn:
        return entry.IPName;
    case IPNumberColumn:
        return entry.IPNumber;
    case StatusColumn:
        return VisitText::status(entry.Visit);
    case TimeColumn:
        return VisitText::time(entry.Visit);
    case DescriptionColumn:
        return entry.Description;
    default:
        return {};
    }
}

int HostTableModel::rowImage(int row) const
{
    return m_hosts.validIndex(row + 1) ? imageOf(m_hosts.entry(row + 1)) : int(NoImage);
}

int HostTableModel::rowStateImage(int row) const
{
    return stateImageOf(m_hosts.entry(row + 1));
}

QString HostTableModel::rowText(int row, int column) const
{
    return textOf(m_hosts.entry(row + 1), column);
}

void HostTableModel::entryChanged(int entryIndex, HostList::Change change)
{
    const int row = entryIndex - 1;
    switch (change) {
    case HostList::Change::Held:
        cellsChanged(row, IPNameColumn, IPNameColumn,
                     {Qt::DecorationRole, Qt::AccessibleDescriptionRole, StateImageRole});
        break;
    case HostList::Change::Visit:
        cellsChanged(row, IPNameColumn, TimeColumn,
                     {Qt::DisplayRole, Qt::DecorationRole, Qt::AccessibleDescriptionRole, ImageRole,
                      StateImageRole});
        break;
    case HostList::Change::Name:
        cellsChanged(row, IPNameColumn, IPNameColumn, {Qt::DisplayRole});
        break;
    case HostList::Change::Number:
        cellsChanged(row, IPNumberColumn, IPNumberColumn, {Qt::DisplayRole});
        break;
    }
}

void HostTableModel::cellsChanged(int row, int first, int last, const QList<int> &roles)
{
    last = qMin(last, columnCount() - 1);
    if (row < 0 || row >= rowCount() || first > last)
        return;
    Q_EMIT dataChanged(index(row, first), index(row, last), roles);
}

void HostTableModel::addExtraColumn(const ExtraColumn &column)
{
    m_extra.append(column);
    findExtraColumns();
    if (columnCount() > TextColumns && rowCount() > 0)
        Q_EMIT dataChanged(index(0, TextColumns), index(rowCount() - 1, columnCount() - 1));
}

void HostTableModel::findExtraColumns()
{
    m_extraAt.fill(-1, m_columns.size());
    for (qsizetype c = TextColumns; c < m_columns.size(); ++c) {
        for (qsizetype e = 0; e < m_extra.size(); ++e) {
            if (m_extra[e].tag != 0 && m_extra[e].tag == m_columns[c].Tag)
                m_extraAt[c] = static_cast<int>(e);
        }
    }
}

const HostTableModel::ExtraColumn *HostTableModel::extraAt(int column) const
{
    const int e = m_extraAt.value(column, -1);
    return e >= 0 ? &m_extra[e] : nullptr;
}

void HostTableModel::extraCellsChanged(int entryIndex)
{
    if (columnCount() > TextColumns)
        cellsChanged(entryIndex - 1, TextColumns, columnCount() - 1, {Qt::DisplayRole, SortRole});
}

void HostTableModel::setColumns(const ColumnSet &columns)
{
    const int before = columnCount();
    const int after = static_cast<int>(columns.size());
    if (after > before)
        beginInsertColumns({}, before, after - 1);
    else if (after < before)
        beginRemoveColumns({}, after, before - 1);
    m_columns = columns;
    findExtraColumns();
    if (after > before)
        endInsertColumns();
    else if (after < before)
        endRemoveColumns();
    if (after > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, after - 1);
}

int HostTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_hosts.IPCount();
}

int HostTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant HostTableModel::alignment(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    switch (m_columns[column].Alignment) {
    case ColumnInfo::Align::Right:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    case ColumnInfo::Align::Center:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignHCenter | Qt::AlignVCenter));
    case ColumnInfo::Align::Left:
        break;
    }
    return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
}

QVariant HostTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_hosts.validIndex(index.row() + 1))
        return {};
    const TIPadr &entry = m_hosts.entry(index.row() + 1);
    const int column = index.column();
    if (column >= TextColumns) {
        const ExtraColumn *extra = extraAt(column);
        if (role == Qt::TextAlignmentRole)
            return alignment(column);
        if (!extra || entry.Comment || (role != Qt::DisplayRole && role != SortRole))
            return {};
        return extra->data(index.row() + 1, role);
    }
    switch (role) {
    case Qt::DisplayRole:
        return textOf(entry, column);
    case SortRole:
        return sortValue(entry, column);
    case Qt::DecorationRole: {
        if (column != IPNameColumn)
            return {};
        const int state = stateImageOf(entry);
        const int image = state != NoImage ? state : imageOf(entry);
        return image != NoImage ? QVariant(image) : QVariant();
    }
    case Qt::TextAlignmentRole:
        return alignment(column);
    case Qt::AccessibleDescriptionRole:
        return column == IPNameColumn ? hostRowPictureText(imageOf(entry), stateImageOf(entry))
                                      : QVariant();
    case ImageRole:
        return imageOf(entry);
    case StateImageRole:
        return stateImageOf(entry);
    case EntryIdRole:
        return entry.Id;
    default:
        return {};
    }
}

namespace {

// A dotted IPv4 address as its number, or -1 for anything else.
qint64 dottedValue(const QString &text)
{
    const QList<QStringView> parts = QStringView(text).split(u'.');
    if (parts.size() != 4)
        return -1;
    qint64 value = 0;
    for (QStringView part : parts) {
        bool ok = false;
        const int byte = part.toInt(&ok);
        if (!ok || byte < 0 || byte > 255 || part.size() > 3)
            return -1;
        value = value * 256 + byte;
    }
    return value;
}

} // namespace

QVariant HostTableModel::sortValue(const TIPadr &entry, int column) const
{
    switch (column) {
    case IPNumberColumn: {
        // Addresses by their number (198.18.1.9 before 198.18.1.10), then names by text.
        const qint64 address = dottedValue(entry.IPNumber);
        return address >= 0 ? QStringLiteral("0%1").arg(address, 8, 16, QLatin1Char('0'))
                            : QStringLiteral("1") + entry.IPNumber;
    }
    case StatusColumn:
        // By the share of replies from the host; not visited before every visited one.
        return entry.Comment || !entry.Visit.visited() ? qint64(-1) : qint64(entry.Visit.percent());
    case TimeColumn:
        return entry.Comment ? qint64(-1) : entry.Visit.averageMs();
    default:
        return textOf(entry, column);
    }
}

QVariant HostTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[section].Caption;
    if (role == Qt::TextAlignmentRole)
        return alignment(section);
    return {};
}

Qt::ItemFlags HostTableModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
