// The rows of the Ping view over the host list: one row per entry, its texts and pictures
// made from the entry's typed values.
#pragma once

#include "common/ColumnInfo.h"
#include "iplist/HostList.h"

#include <QAbstractTableModel>
#include <functional>

// A thin adapter: it keeps no copy of the entries. Each change the list announces becomes one
// dataChanged over the cells it touched; a replaced list is one model reset. Window thread
// only.
class HostTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Columns by position: the caption, then sub-items 0 to 3. A column beyond these (the
    // settings file may add some) shows the extra column its Tag names, or nothing.
    enum Column {
        IPNameColumn,
        IPNumberColumn,
        StatusColumn,
        TimeColumn,
        DescriptionColumn,
        TextColumns
    };

    // Row pictures and the state picture, as indices into the view's image lists; the model
    // gives them in Qt::DecorationRole (the state picture in place of the row's own while a
    // worker holds the host).
    enum Image {
        NoImage = -1,
        NotVisitedImage = 0,
        BadImage = 1,
        GoodImage = 2,
        HeldStateImage = 3
    };

    enum Role {
        ImageRole = Qt::UserRole + 1, // int: the row picture
        StateImageRole,               // int: the state picture
        EntryIdRole,                  // quint64: the host's identity
        SortRole                      // the cell's value to sort by (text or number)
    };

    // A column that another part of the program adds to the set it offers: its cells come
    // from data(entry index, role), for Qt::DisplayRole and SortRole.
    struct ExtraColumn
    {
        int tag = 0; // the column's Tag in a column set; above the design's 0
        ColumnInfo info;
        std::function<QVariant(int entryIndex, int role)> data;
    };

    // hosts must outlive the model.
    explicit HostTableModel(HostList &hosts, QObject *parent = nullptr);

    HostList &hosts() const { return m_hosts; }

    // The pictures and texts of row (0-based: entry row + 1); out of range gives NoImage and
    // empty texts.
    int rowImage(int row) const;
    int rowStateImage(int row) const;
    QString rowText(int row, int column) const;
    static int imageOf(const TIPadr &entry);
    static int stateImageOf(const TIPadr &entry);
    static QString textOf(const TIPadr &entry, int column);

    static ColumnSet defaultColumns();
    // Offers column; a set that holds a column with its tag shows it.
    void addExtraColumn(const ExtraColumn &column);
    const QList<ExtraColumn> &extraColumns() const { return m_extra; }
    // The cells of the extra columns of entry index have changed.
    void extraCellsChanged(int entryIndex);
    const ColumnSet &columns() const { return m_columns; }
    void setColumns(const ColumnSet &columns);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void entryChanged(int entryIndex, HostList::Change change);
    void cellsChanged(int row, int first, int last, const QList<int> &roles);
    QVariant alignment(int column) const;
    QVariant sortValue(const TIPadr &entry, int column) const;
    // The extra column a column of the set shows, or null.
    const ExtraColumn *extraAt(int column) const;
    void findExtraColumns();

    HostList &m_hosts;
    ColumnSet m_columns;
    QList<ExtraColumn> m_extra;
    QList<int> m_extraAt; // by column: the index into m_extra, or -1
};
