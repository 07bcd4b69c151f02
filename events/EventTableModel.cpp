// The rows of the Events pane.
#include "events/EventTableModel.h"

EventTableModel::EventTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void EventTableModel::setEvents(const HostEvents &newestFirst)
{
    beginResetModel();
    m_events.assign(newestFirst.rbegin(), newestFirst.rend());
    if (m_events.size() > MaxRows)
        m_events.erase(m_events.begin(), m_events.end() - MaxRows);
    endResetModel();
}

void EventTableModel::add(const HostEvent &event)
{
    add(HostEvents{event});
}

void EventTableModel::add(const HostEvents &oldestFirst)
{
    if (oldestFirst.isEmpty())
        return;
    const qsizetype incoming = qMin<qsizetype>(oldestFirst.size(), MaxRows);
    // The oldest rows leave at the bottom first, so that the rows never exceed the limit.
    const qsizetype over = static_cast<qsizetype>(m_events.size()) + incoming - MaxRows;
    if (over > 0) {
        const int rows = static_cast<int>(m_events.size());
        beginRemoveRows({}, rows - static_cast<int>(over), rows - 1);
        m_events.erase(m_events.begin(), m_events.begin() + over);
        endRemoveRows();
    }
    beginInsertRows({}, 0, static_cast<int>(incoming) - 1);
    m_events.insert(m_events.end(), oldestFirst.end() - incoming, oldestFirst.end());
    endInsertRows();
}

const HostEvent &EventTableModel::event(int row) const
{
    return m_events[m_events.size() - 1 - static_cast<size_t>(row)];
}

int EventTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_events.size());
}

int EventTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant EventTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const HostEvent &e = event(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case TimeColumn:
            return EventTime::shown(e.whenMs);
        case HostColumn:
            return e.name;
        case NumberColumn:
            return e.number;
        case ChangeColumn:
            return EventText::change(e);
        case StatusColumn:
            return EventText::status(e);
        case DescriptionColumn:
            return e.description;
        }
        return {};
    case Qt::ToolTipRole:
        return index.column() == TimeColumn ? QVariant(EventTime::iso(e.whenMs)) : QVariant();
    case TimeRole:
        return e.whenMs;
    case HostRole:
        return QString(e.name + QLatin1Char('\n') + e.number);
    default:
        return {};
    }
}

QVariant EventTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const captions[] = {"Time",   "IP Name", "IP Number",
                                           "Change", "Status",  "Description"};
    return section >= 0 && section < ColumnCount ? QVariant(QLatin1String(captions[section]))
                                                 : QVariant();
}
