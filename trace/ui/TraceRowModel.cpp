// The rows of the trace view.
#include "trace/ui/TraceRowModel.h"

#include "iplist/HostVisit.h"
#include "trace/TraceEngine.h"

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

void TraceRowModel::follow(const TraceEngine &engine)
{
    connect(&engine, &TraceEngine::hopsCleared, this, &TraceRowModel::clearRows);
    connect(&engine, &TraceEngine::hopAdded, this,
            [this, &engine](int row) { appendHop(engine.hops().value(row)); });
    connect(&engine, &TraceEngine::hopChanged, this,
            [this, &engine](int row) { setHop(row, engine.hops().value(row)); });
    beginResetModel();
    m_rows = engine.hops();
    endResetModel();
}

void TraceRowModel::clearRows()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void TraceRowModel::appendHop(const TraceHop &hop)
{
    const int at = rowCount();
    beginInsertRows(QModelIndex(), at, at);
    m_rows.append(hop);
    endInsertRows();
}

void TraceRowModel::setHop(int row, const TraceHop &hop)
{
    if (row < 0 || row >= rowCount())
        return;
    m_rows[row] = hop;
    // The name and the picture are what a hop's lookup changes; the rest stays as it came.
    const QModelIndex first = index(row, 0);
    const QModelIndex last = index(row, qMin(1, columnCount() - 1));
    if (first.isValid())
        Q_EMIT dataChanged(
            first, last,
            {Qt::DisplayRole, Qt::DecorationRole, Qt::AccessibleDescriptionRole, ImageIndexRole});
}

void TraceRowModel::setNaming(int row, TraceHop::Naming naming)
{
    TraceHop changed = hop(row);
    changed.naming = naming;
    setHop(row, changed);
}

const TraceHop &TraceRowModel::hop(int row) const
{
    static const TraceHop none;
    return row >= 0 && row < rowCount() ? m_rows[row] : none;
}

int TraceRowModel::imageOf(TraceHop::Naming naming)
{
    switch (naming) {
    case TraceHop::Naming::Pending:
        return ImageNotYet;
    case TraceHop::Naming::Found:
        return ImageNameFound;
    case TraceHop::Naming::NotFound:
        break;
    }
    return ImageNone;
}

QString TraceRowModel::cellText(const TraceHop &hop, int column)
{
    switch (column) {
    case 0:
        return QString::number(hop.ttl);
    case 1 + SubIPName:
        return hop.naming == TraceHop::Naming::Found ? hop.name : hop.address.text();
    case 1 + SubIPNumber:
        return hop.address.text();
    case 1 + SubTime:
        return QString::number(hop.roundTripMs);
    case 1 + SubResult:
        return VisitText::outcome(hop.outcome);
    default:
        return {};
    }
}

QString TraceRowModel::subItem(int row, int index) const
{
    return row >= 0 && row < rowCount() ? cellText(m_rows[row], index + 1) : QString();
}

int TraceRowModel::image(int row) const
{
    return row >= 0 && row < rowCount() ? imageOf(m_rows[row].naming) : ImageNone;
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
    const TraceHop &hop = m_rows[index.row()];
    const int image = imageOf(hop.naming);
    switch (role) {
    case Qt::DisplayRole:
        return cellText(hop, index.column());
    case Qt::DecorationRole:
        return index.column() == 0 && image >= 0 ? m_images.value(image) : QVariant();
    case ImageIndexRole:
        return image;
    case Qt::AccessibleDescriptionRole:
        return index.column() == 0 ? pictureText(image) : QVariant();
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
