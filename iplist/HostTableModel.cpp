// The rows of the Ping view over the host table.
#include "iplist/HostTableModel.h"

#include "iplist/RowPictureText.h"

HostTableModel::HostTableModel(QObject *parent)
    : QAbstractTableModel(parent), m_columns(defaultColumns())
{}

ColumnSet HostTableModel::defaultColumns()
{
    using A = ColumnInfo::Align;
    return {designColumn("IP Name", 120, 20, A::Left), designColumn("IP Number", 100, 20, A::Left),
            designColumn("Status", 45, 20, A::Left), designColumn("Time [ms]", 60, 20, A::Right),
            designColumn("Description", 100, 10, A::Left)};
}

void HostTableModel::ShowIPList()
{
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(m_table.IPCount);
    for (int i = 1; i <= m_table.IPCount; ++i) {
        const TIPadr &entry = m_table.IPList[i];
        Row row;
        row.text = {entry.IPName, entry.IPNumber, entry.Status, entry.Time, entry.Description};
        row.image = entry.Busy == 1 ? NoImage : NotVisitedImage;
        m_rows.append(std::move(row));
    }
    endResetModel();
    m_hostCount = m_table.hostCount();
    Q_EMIT hostCountChanged(m_hostCount);
}

int HostTableModel::rowImage(int row) const
{
    return validRow(row) ? int(m_rows[row].image) : int(NoImage);
}

int HostTableModel::rowStateImage(int row) const
{
    return validRow(row) ? int(m_rows[row].stateImage) : int(NoImage);
}

QString HostTableModel::rowText(int row, int column) const
{
    if (!validRow(row) || column < 0 || column >= TextColumns)
        return {};
    return m_rows[row].text[column];
}

void HostTableModel::setRowImage(int row, int image)
{
    setImageOf(row, &Row::image, image, ImageRole);
}

void HostTableModel::setRowStateImage(int row, int image)
{
    setImageOf(row, &Row::stateImage, image, StateImageRole);
}

void HostTableModel::setImageOf(int row, qint8 Row::*which, int image, int role)
{
    if (!validRow(row) || m_rows[row].*which == image)
        return;
    m_rows[row].*which = static_cast<qint8>(image);
    const QModelIndex cell = index(row, IPNameColumn);
    Q_EMIT dataChanged(cell, cell, {Qt::DecorationRole, Qt::AccessibleDescriptionRole, role});
}

void HostTableModel::setRowText(int row, int column, const QString &text)
{
    if (!validRow(row) || column < 0 || column >= TextColumns || m_rows[row].text[column] == text)
        return;
    m_rows[row].text[column] = text;
    if (column < columnCount()) {
        const QModelIndex cell = index(row, column);
        Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole});
    }
}

void HostTableModel::setImages(const QVariantList &images)
{
    m_images = images;
    if (!m_rows.isEmpty() && columnCount() > 0)
        Q_EMIT dataChanged(index(0, IPNameColumn), index(rowCount() - 1, IPNameColumn),
                           {Qt::DecorationRole});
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
    if (after > before)
        endInsertColumns();
    else if (after < before)
        endRemoveColumns();
    if (after > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, after - 1);
}

int HostTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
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
    if (!index.isValid() || !validRow(index.row()))
        return {};
    const Row &row = m_rows[index.row()];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return column < TextColumns ? QVariant(row.text[column]) : QVariant();
    case Qt::DecorationRole: {
        if (column != IPNameColumn)
            return {};
        const int image = row.stateImage == HeldStateImage ? int(HeldStateImage) : int(row.image);
        return image >= 0 ? m_images.value(image) : QVariant();
    }
    case Qt::TextAlignmentRole:
        return alignment(column);
    case Qt::AccessibleDescriptionRole:
        return column == IPNameColumn ? hostRowPictureText(row.image, row.stateImage) : QVariant();
    case ImageRole:
        return int(row.image);
    case StateImageRole:
        return int(row.stateImage);
    default:
        return {};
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
