// The rows of the trace view: one per answering hop, in the order of the attempts, their texts
// made from the typed hops.
#pragma once

#include "common/ColumnInfo.h"
#include "trace/TraceHop.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariant>

class TraceEngine;

// Column 0 shows a row's caption (the hop number), column i its sub-item i - 1, as a report
// list view maps its columns; columns beyond the four sub-items stay empty. A row's sub-items
// are its hop's name (its address until the name is found), address, round trip and echo
// outcome, and its picture says whether the name was found. The pictures are whatever the
// window hands in (icons), kept as opaque values so that the model needs no GUI; a row names
// its picture by index.
class TraceRowModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The row's picture index (an int) under this role.
    static constexpr int ImageIndexRole = Qt::UserRole + 1;

    // Picture indexes of the rows.
    static constexpr int ImageNone = -1;     // the name lookup failed or found nothing
    static constexpr int ImageNotYet = 0;    // added, not named yet
    static constexpr int ImageNameFound = 4; // named by its reverse lookup

    // The words for a row's picture, read by screen readers as the description of its first
    // cell.
    static QString pictureText(int image);

    // Sub-items of a row.
    static constexpr int SubIPName = 0;
    static constexpr int SubIPNumber = 1;
    static constexpr int SubTime = 2;
    static constexpr int SubResult = 3;

    explicit TraceRowModel(QObject *parent = nullptr);

    // The rows follow the engine's hops from now on: cleared with them, one added with each,
    // changed as each is named.
    void follow(const TraceEngine &engine);

    // "HOP" 50, "IP Name" 120, "IP Number" 120, "Time [ms]" 60 right-aligned, "Result" 50.
    static ColumnSet designColumns();

    // The columns as shown; the header's captions and the cells' alignment follow them.
    const ColumnSet &columns() const { return m_columns; }
    // Replaces the columns (a restored layout); emits columnsChanged so the view takes the
    // widths.
    void setColumns(const ColumnSet &columns);
    // Keeps a width the user gave a column by hand, without a columnsChanged.
    void noteColumnWidth(int column, int width);

    // Pictures by index, as the window's image list holds them.
    void setImageList(const QList<QVariant> &images);

    // Removes every row in one change.
    void clearRows();
    void appendHop(const TraceHop &hop);
    void setHop(int row, const TraceHop &hop);
    // Whether a row's name was found, as its picture shows.
    void setNaming(int row, TraceHop::Naming naming);
    const TraceHop &hop(int row) const;
    // The texts and the picture of a row, as the view shows them.
    QString subItem(int row, int index) const;
    int image(int row) const;
    static int imageOf(TraceHop::Naming naming);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void columnsChanged();

private:
    QVariant alignment(int column) const;

    static QString cellText(const TraceHop &hop, int column);

    ColumnSet m_columns;
    QList<TraceHop> m_rows;
    QList<QVariant> m_images;
};
