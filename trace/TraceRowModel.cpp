// The rows of the trace view.
#include "trace/TraceRowModel.h"

TraceRowModel::TraceRowModel(QObject *parent)
    : QAbstractTableModel(parent), m_columns(designColumns())
{}

ColumnSet TraceRowModel::designColumns()
{
    return {designColumn("HOP", 50), designColumn("IP Name", 120), designColumn("IP Number", 120),
            designColumn("Time [ms]", 60, 0, ColumnInfo::Align::Right), designColumn("Result", 50)};
}

QString TraceRowModel::pictureText(int image)
{
    switch (image) {
    case ImageNotYet:
        return QStringLiteral("name not looked up yet");
    case ImageNameFound:
        return QStringLiteral("name found");
    default:
        return QStringLiteral("name not found");
    }
}

void TraceRowModel::setColumns(const ColumnSet &columns)
{
    if (columns.size() != m_columns.size()) {
        beginResetModel();
        m_columns = columns;
        endResetModel();
    } else {
        m_columns = columns;
        if (!m_columns.isEmpty()) {
            Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
            if (!m_rows.isEmpty())
                Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                                   {Qt::TextAlignmentRole});
        }
    }
    Q_EMIT columnsChanged();
}

void TraceRowModel::noteColumnWidth(int column, int width)
{
    if (column >= 0 && column < m_columns.size())
        m_columns[column].Width = width;
}

void TraceRowModel::setImageList(const QList<QVariant> &images)
{
    m_images = images;
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

void TraceRowModel::clearRows()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void TraceRowModel::appendRow(const Row &row)
{
    const int at = rowCount();
    beginInsertRows(QModelIndex(), at, at);
    m_rows.append(row);
    endInsertRows();
}

QString TraceRowModel::subItem(int row, int index) const
{
    return m_rows.value(row).subItems.value(index);
}

void TraceRowModel::setSubItem(int row, int index, const QString &text)
{
    if (row < 0 || row >= rowCount() || index < 0)
        return;
    QStringList &items = m_rows[row].subItems;
    while (items.size() <= index)
        items.append(QString());
    items[index] = text;
    const QModelIndex cell = this->index(row, index + 1);
    if (cell.isValid())
        Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole});
}

int TraceRowModel::image(int row) const
{
    return row >= 0 && row < rowCount() ? m_rows[row].image : ImageNone;
}

void TraceRowModel::setImage(int row, int image)
{
    if (row < 0 || row >= rowCount())
        return;
    m_rows[row].image = image;
    const QModelIndex cell = index(row, 0);
    if (cell.isValid())
        Q_EMIT dataChanged(cell, cell,
                           {Qt::DecorationRole, Qt::AccessibleDescriptionRole, ImageIndexRole});
}

int TraceRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TraceRowModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant TraceRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == 0 ? row.caption : row.subItems.value(index.column() - 1);
    case Qt::DecorationRole:
        return index.column() == 0 && row.image >= 0 ? m_images.value(row.image) : QVariant();
    case ImageIndexRole:
        return row.image;
    case Qt::AccessibleDescriptionRole:
        return index.column() == 0 ? pictureText(row.image) : QVariant();
    case Qt::TextAlignmentRole:
        return alignment(index.column());
    default:
        return {};
    }
}

QVariant TraceRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns[section].Caption;
    if (role == Qt::TextAlignmentRole)
        return alignment(section);
    return {};
}

QVariant TraceRowModel::alignment(int column) const
{
    Qt::Alignment horizontal = Qt::AlignLeft;
    switch (m_columns.value(column).Alignment) {
    case ColumnInfo::Align::Right:
        horizontal = Qt::AlignRight;
        break;
    case ColumnInfo::Align::Center:
        horizontal = Qt::AlignHCenter;
        break;
    case ColumnInfo::Align::Left:
        break;
    }
    return QVariant::fromValue(horizontal | Qt::AlignVCenter);
}
