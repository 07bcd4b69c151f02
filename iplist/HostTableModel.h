// The rows of the Ping view over the host table: one row per entry, with its images.
#pragma once

#include "common/ColumnInfo.h"
#include "iplist/HostTable.h"

#include <QAbstractTableModel>
#include <QVariantList>
#include <array>

// The model owns the host table and keeps the rows apart from it, as the view's own copy:
// the parse rebuilds the table without touching the rows, and ShowIPList then rebuilds the
// rows from the table in one model reset. The ping and lookup steps write an entry and its
// row by separate calls; every row setter emits dataChanged for the one cell it changed.
// Window thread only.
class HostTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Columns by position: the caption, then sub-items 0 to 3. Columns beyond these (the
    // settings file may add some) show nothing.
    enum Column {
        IPNameColumn,
        IPNumberColumn,
        StatusColumn,
        TimeColumn,
        DescriptionColumn,
        TextColumns
    };

    // Row images and the state image, as indices into the list setImages() hands in.
    enum Image {
        NoImage = -1,
        NotVisitedImage = 0,
        BadImage = 1,
        GoodImage = 2,
        HeldStateImage = 3
    };

    enum Role {
        ImageRole = Qt::UserRole + 1, // int: the row image
        StateImageRole                // int: the state image
    };

    explicit HostTableModel(QObject *parent = nullptr);

    HostTable &table() { return m_table; }
    const HostTable &table() const { return m_table; }

    // Rebuilds every row from the table in one reset and announces the host count.
    void ShowIPList();
    // IPCount - CommentCount as of the last ShowIPList.
    int hostCount() const { return m_hostCount; }

    // Out-of-range rows read as NoImage / empty and are ignored by the setters.
    int rowImage(int row) const;
    int rowStateImage(int row) const;
    QString rowText(int row, int column) const;
    void setRowImage(int row, int image);
    void setRowStateImage(int row, int image);
    void setRowText(int row, int column, const QString &text);

    // The pictures for the image indices, created by the window (QIcon); opaque here.
    void setImages(const QVariantList &images);

    static ColumnSet defaultColumns();
    const ColumnSet &columns() const { return m_columns; }
    void setColumns(const ColumnSet &columns);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    void hostCountChanged(int count);

private:
    struct Row
    {
        std::array<QString, TextColumns> text;
        qint8 image = NotVisitedImage;
        qint8 stateImage = NoImage;
    };

    bool validRow(int row) const { return row >= 0 && row < m_rows.size(); }
    void setImageOf(int row, qint8 Row::*which, int image, int role);
    QVariant alignment(int column) const;

    HostTable m_table;
    QList<Row> m_rows;
    int m_hostCount = 0;
    QVariantList m_images;
    ColumnSet m_columns;
};
