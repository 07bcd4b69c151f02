// The Ping view: one model shown as a report table or as an icon, small-icon or list view,
// the two views sharing one selection, sorted by a column and filtered by a text in between.
#pragma once

#include "common/ColumnInfo.h"
#include "common/ui/ColumnLayout.h"

#include <QIcon>
#include <QList>
#include <QStackedWidget>

class QAbstractItemModel;
class QAbstractItemView;
class QItemSelectionModel;
class QListView;
class QMenu;
class QSortFilterProxyModel;
class QTableView;

class HostListView : public QStackedWidget
{
    Q_OBJECT
public:
    enum class ViewStyle { Icon, SmallIcon, List, Report };

    // A model may give a row's picture as an index into the image lists (an int in
    // Qt::DecorationRole) and, while the row is held by a worker, a state picture index in
    // this role; the state picture is shown in place of the row's own.
    static constexpr int StateImageRole = Qt::UserRole + 0x100;

    explicit HostListView(QWidget *parent = nullptr);

    // The model's rows are the list's order, and every row of this class's interface is a row
    // of the model: the sorting and the filter are the views' alone, mapped here at the edge,
    // so no command that acts on a row needs to know of them.
    void setModel(QAbstractItemModel *model);
    QAbstractItemModel *model() const;
    // What the views show: the model sorted and filtered. Its selection is the views'.
    QSortFilterProxyModel *viewModel() const { return m_proxy; }
    QItemSelectionModel *selectionModel() const;

    // The role that gives each cell's value to sort by (the shown text where it gives none).
    void setSortRole(int role);
    // Shows only the rows with a cell that holds text (any letter case); empty shows all.
    void setFilterText(const QString &text);
    // The model's rows that are shown, in the order they are shown.
    QList<int> rowsInViewOrder() const;

    void setViewStyle(ViewStyle style);
    ViewStyle viewStyle() const { return m_style; }
    void setGridLines(bool on);
    bool gridLines() const;

    // Row of the selected item, -1 when none is selected.
    int selectedRow() const;
    // Selects row; a row that the filter hides, or none, clears the selection.
    void selectRow(int row);
    void clearSelection();

    // Pictures by index: small ones (16 x 16) for every style but the big icons (32 x 32).
    void setImageLists(const QList<QIcon> &small, const QList<QIcon> &big);
    // Opened over either view by a right click or the menu key; the menu's aboutToShow runs
    // first, so a handler connected to it sees the row the click selected.
    void setPopupMenu(QMenu *menu);

    // The report columns, kept over a change of model; their owner is columnLayout(), which
    // also hands each new set to a model that keeps one (ColumnLayout::setModelColumns).
    void setColumns(const ColumnSet &columns);
    ColumnSet columns() const;
    ColumnLayout *columnLayout() const { return m_columns; }
    // The report style of this window's tables: whole rows, one selected, read-only,
    // unsorted, no row header, rows of one height, grid lines off. (This view's own table
    // then sorts by a click on a column's caption.)
    static void setUpReportView(QTableView *view);
    static void applyColumnWidths(QTableView *view, const ColumnSet &columns);
    // columns with each width grown where the view's header needs room for the caption.
    static ColumnSet fittedToCaptions(const QTableView *view, ColumnSet columns);
    // When on, a change of the model's cells widens the report columns whose texts they cut,
    // as far as the room the columns leave free in the view allows (never narrowing one); off
    // (the default), the columns keep their widths and a cut text shows whole as the tooltip.
    void setFitChangedTexts(bool on) { m_fitChangedTexts = on; }

    QTableView *tableView() const { return m_table; }
    QListView *listView() const { return m_list; }
    QAbstractItemView *currentView() const;

    QIcon imageFor(const QVariant &index, bool big) const;

private:
    void fitChangedTexts(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void showPopup(QAbstractItemView *view, const QPoint &viewportPos);

    QTableView *m_table;
    QListView *m_list;
    QSortFilterProxyModel *m_proxy;
    QMenu *m_popup = nullptr;
    ViewStyle m_style = ViewStyle::Report;
    bool m_fitChangedTexts = false;
    QList<QIcon> m_small;
    QList<QIcon> m_big;
    ColumnLayout *m_columns;
};
