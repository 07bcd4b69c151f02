// The rows of the Events pane: the events of host state changes, the newest first.
#pragma once

#include "events/HostEvent.h"

#include <QAbstractTableModel>
#include <vector>

// Keeps the newest MaxRows events in memory (the log keeps them all); a batch of events is one
// insertion at the top. Window thread only.
class EventTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int MaxRows = 100000;
    enum Column {
        TimeColumn,
        HostColumn,
        NumberColumn,
        ChangeColumn,
        StatusColumn,
        DescriptionColumn,
        ColumnCount
    };
    // The event's time in ms (qint64) in every column, for sorting.
    static constexpr int TimeRole = Qt::UserRole + 1;
    // The host's name and number (QString, a line each), for the pane's host filter.
    static constexpr int HostRole = Qt::UserRole + 2;

    explicit EventTableModel(QObject *parent = nullptr);

    // events newest first, as a log gives them; replaces the rows.
    void setEvents(const HostEvents &newestFirst);
    // One new event, or several in the order they came: they go on top.
    void add(const HostEvent &event);
    void add(const HostEvents &oldestFirst);
    const HostEvent &event(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    // Oldest first, so that new events are appended; row r is m_events[size - 1 - r].
    std::vector<HostEvent> m_events;
};
