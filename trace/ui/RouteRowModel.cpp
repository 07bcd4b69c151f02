// The rows of the watched route's view.
#include "trace/ui/RouteRowModel.h"

#include "trace/RouteWatch.h"

#include <QStringList>
#include <limits>

namespace {

// Short, as mtr's: the units and what each figure is are in the captions' tooltips.
const char *const Captions[] = {"Hop",  "IP Number", "IP Name", "Sent",  "Recv", "Loss %",
                                "Last", "Best",      "Avg",     "Worst", "StDev"};
static_assert(std::size(Captions) == RouteRowModel::ColumnCount);
const char *const CaptionTips[] = {
    "The time-to-live of the probes",
    "Every address that answered at this hop, with its count when there were several",
    "The names of those addresses, once found",
    "Probes sent with this time-to-live",
    "Probes answered, by a router or the destination",
    "The share of probes without an answer, in percent",
    "Round trip of the last answer, ms",
    "Shortest round trip, ms",
    "Average round trip, ms",
    "Longest round trip, ms",
    "Standard deviation of the round trips, ms"};
static_assert(std::size(CaptionTips) == RouteRowModel::ColumnCount);

QString shownName(const HopAddress &seen)
{
    return seen.name.isEmpty() ? seen.address.text() : seen.name;
}

} // namespace

RouteRowModel::RouteRowModel(QObject *parent) : QAbstractTableModel(parent) {}

void RouteRowModel::follow(const RouteWatch &watch)
{
    connect(&watch, &RouteWatch::started, this, [this] { show(RouteStats()); });
    connect(&watch, &RouteWatch::roundAdded, this, [this, &watch] { show(watch.stats()); });
    connect(&watch, &RouteWatch::hopsNamed, this, [this, &watch] { show(watch.stats()); });
    show(watch.stats());
}

void RouteRowModel::show(const RouteStats &stats)
{
    const int before = rowCount();
    const int after = int(stats.hops().size());
    // The rows that stay keep their place, so that the selected hop stays selected.
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        m_stats = stats;
        endRemoveRows();
    } else if (after > before) {
        beginInsertRows({}, before, after - 1);
        m_stats = stats;
        endInsertRows();
    } else {
        m_stats = stats;
    }
    changeAll();
}

void RouteRowModel::changeAll()
{
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

QString RouteRowModel::milliseconds(double us)
{
    return us < 0 ? QStringLiteral("----") : QString::number(us / 1000.0, 'f', 1);
}

QString RouteRowModel::cellText(const HopStats &hop, int column)
{
    const QList<HopAddress> &seen = hop.addresses();
    switch (column) {
    case HopColumn:
        return QString::number(hop.ttl());
    case NumberColumn: {
        if (seen.size() == 1)
            return seen.first().address.text();
        QStringList texts;
        for (const HopAddress &address : seen)
            texts << QStringLiteral("%1 (%2)").arg(address.address.text()).arg(address.count);
        return texts.join(QStringLiteral(", "));
    }
    case NameColumn: {
        QStringList names;
        for (const HopAddress &address : seen)
            names << shownName(address);
        return names.join(QStringLiteral(", "));
    }
    case SentColumn:
        return QString::number(hop.sent());
    case ReceivedColumn:
        return QString::number(hop.received());
    case LossColumn:
        return QString::number(hop.lossPercent(), 'f', 1);
    case LastColumn:
        return milliseconds(double(hop.lastUs()));
    case BestColumn:
        return milliseconds(double(hop.bestUs()));
    case AverageColumn:
        return milliseconds(hop.averageUs());
    case WorstColumn:
        return milliseconds(double(hop.worstUs()));
    case StdDevColumn:
        return hop.received() > 0 ? milliseconds(hop.stdDevUs()) : milliseconds(-1);
    }
    return {};
}

QVariant RouteRowModel::sortValue(const HopStats &hop, int column)
{
    // A hop without answers sorts after every hop with round trips.
    const auto time = [&hop](double us) {
        return QVariant(hop.received() > 0 ? us : std::numeric_limits<double>::max());
    };
    switch (column) {
    case HopColumn:
        return hop.ttl();
    case NumberColumn:
    case NameColumn:
        return cellText(hop, column);
    case SentColumn:
        return hop.sent();
    case ReceivedColumn:
        return hop.received();
    case LossColumn:
        return hop.lossPercent();
    case LastColumn:
        return time(double(hop.lastUs()));
    case BestColumn:
        return time(double(hop.bestUs()));
    case AverageColumn:
        return time(hop.averageUs());
    case WorstColumn:
        return time(double(hop.worstUs()));
    case StdDevColumn:
        return time(hop.stdDevUs());
    }
    return {};
}

int RouteRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_stats.hops().size());
}

int RouteRowModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RouteRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const HopStats &hop = m_stats.hops()[index.row()];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return cellText(hop, column);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column == NumberColumn || column == NameColumn
                                       ? Qt::AlignLeft | Qt::AlignVCenter
                                       : Qt::AlignRight | Qt::AlignVCenter);
    case Qt::ToolTipRole: {
        if (column != NumberColumn && column != NameColumn)
            return {};
        // Every address of the hop on a line of its own, however narrow the column.
        QStringList lines;
        for (const HopAddress &seen : hop.addresses()) {
            QString line = QStringLiteral("%1: %2 of %3")
                               .arg(seen.address.text())
                               .arg(seen.count)
                               .arg(hop.received());
            if (!seen.name.isEmpty())
                line += QStringLiteral(" (") + seen.name + u')';
            lines << line;
        }
        return lines.isEmpty() ? QVariant() : QVariant(lines.join(u'\n'));
    }
    case SortRole:
        return sortValue(hop, column);
    case TtlRole:
        return hop.ttl();
    default:
        return {};
    }
}

QVariant RouteRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return QLatin1String(Captions[section]);
    if (role == Qt::ToolTipRole)
        return QLatin1String(CaptionTips[section]);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(section == NumberColumn || section == NameColumn
                                       ? Qt::AlignLeft | Qt::AlignVCenter
                                       : Qt::AlignRight | Qt::AlignVCenter);
    return {};
}
