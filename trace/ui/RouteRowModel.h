// The rows of the watched route's view: one per hop, TTL 1 upwards, their texts made from the
// hops' typed figures.
#pragma once

#include "trace/RouteStats.h"

#include <QAbstractTableModel>
#include <QString>

class RouteWatch;

// Numbers are right-aligned; every cell gives its typed value under SortRole, so that a sort
// by a column sorts numbers as numbers (a hop without answers after every other by its round
// trips). A hop without any answer shows "----" as its round trips, as a host without replies
// shows its time.
class RouteRowModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        HopColumn,
        NumberColumn, // every address seen, with its count when there are several
        NameColumn,
        SentColumn,
        ReceivedColumn,
        LossColumn,
        LastColumn,
        BestColumn,
        AverageColumn,
        WorstColumn,
        StdDevColumn,
        ColumnCount
    };
    static constexpr int SortRole = Qt::UserRole + 1;
    // The hop's time-to-live (an int) in every column.
    static constexpr int TtlRole = Qt::UserRole + 2;

    explicit RouteRowModel(QObject *parent = nullptr);

    // The rows follow the watch from now on: emptied at its start, grown, shrunk and changed
    // with each round, changed as names come. The watch must outlive the model.
    void follow(const RouteWatch &watch);
    // The rows of stats (a round was added): rows added or removed at the end, the rest
    // changed.
    void show(const RouteStats &stats);
    const RouteStats &stats() const { return m_stats; }

    // The texts of a hop's cells.
    static QString cellText(const HopStats &hop, int column);
    // Milliseconds with one decimal from microseconds; "----" for none (negative).
    static QString milliseconds(double us);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    static QVariant sortValue(const HopStats &hop, int column);
    void changeAll();

    RouteStats m_stats;
};
