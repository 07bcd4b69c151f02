// The Ping view: a report table and an icon/list view over one model and one selection.
#include "iplist/ui/HostListView.h"

#include "common/ui/ClippedTextDelegate.h"

#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTableView>

namespace {

Qt::Alignment toQt(ColumnInfo::Align align)
{
    switch (align) {
    case ColumnInfo::Align::Right:
        return Qt::AlignRight;
    case ColumnInfo::Align::Center:
        return Qt::AlignHCenter;
    case ColumnInfo::Align::Left:
        break;
    }
    return Qt::AlignLeft;
}

// What both item views of the window share: whole rows, one at a time, nothing to edit.
void setUpRowView(QAbstractItemView *view)
{
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTabKeyNavigation(false);
    view->setIconSize(QSize(16, 16));
}

// Draws a row's picture when the model names it by index, and aligns a column's cells as
// the column says when the model does not align them itself. A cut text shows whole as the
// cell's tooltip.
class RowDelegate : public ClippedTextDelegate
{
public:
    explicit RowDelegate(HostListView *owner) : ClippedTextDelegate(owner), m_owner(owner) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        ClippedTextDelegate::initStyleOption(option, index);
        const QVariant state = index.data(HostListView::StateImageRole);
        const QVariant image = (state.typeId() == QMetaType::Int && state.toInt() >= 0)
                                   ? state
                                   : index.data(Qt::DecorationRole);
        if (image.typeId() == QMetaType::Int) {
            const bool big = m_owner->viewStyle() == HostListView::ViewStyle::Icon;
            option->icon = m_owner->imageFor(image, big);
            if (option->icon.isNull())
                option->features &= ~QStyleOptionViewItem::HasDecoration;
            else
                option->features |= QStyleOptionViewItem::HasDecoration;
        }
        const ColumnSet &columns = m_owner->columnLayout()->given();
        if (!index.data(Qt::TextAlignmentRole).isValid() && index.column() < columns.size())
            option->displayAlignment = toQt(columns[index.column()].Alignment) | Qt::AlignVCenter;
    }

private:
    HostListView *m_owner;
};

// Sorts by the sort role's values where the model gives them, by the shown text elsewhere; with
// no column to sort by, the rows stay in the model's order.
class SortFilter : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        const QVariant a = left.data(sortRole());
        const QVariant b = right.data(sortRole());
        if (!a.isValid() || !b.isValid())
            return QSortFilterProxyModel::lessThan(left, right);
        if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
            return a.toString().compare(b.toString(), Qt::CaseInsensitive) < 0;
        return QVariant::compare(a, b) == QPartialOrdering::Less;
    }
};

} // namespace

void HostListView::setUpReportView(QTableView *view)
{
    setUpRowView(view);
    view->setSortingEnabled(false);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setCornerButtonEnabled(false);
    // Fixed row heights keep a model of 65,536 rows cheap to lay out and scroll.
    QHeaderView *rows = view->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(qMax(16, view->fontMetrics().height()) + 4);
    QHeaderView *header = view->horizontalHeader();
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    // Each column keeps its own minimum (none unless given), not the style's.
    header->setMinimumSectionSize(0);
}

HostListView::HostListView(QWidget *parent)
    : QStackedWidget(parent), m_table(new QTableView(this)), m_list(new QListView(this)),
      m_proxy(new SortFilter(this)), m_columns(new ColumnLayout(m_table))
{
    m_table->setObjectName(QStringLiteral("ListView.Report"));
    m_list->setObjectName(QStringLiteral("ListView.Icons"));
    setUpReportView(m_table);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->setFilterKeyColumn(-1);
    // A click on a caption sorts up, a second one down, a third gives the list's order back.
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorClearable(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    m_table->setSortingEnabled(true);
    setUpRowView(m_list);
    auto *delegate = new RowDelegate(this);
    for (QAbstractItemView *view :
         {static_cast<QAbstractItemView *>(m_table), static_cast<QAbstractItemView *>(m_list)}) {
        view->setItemDelegate(delegate);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint &pos) { showPopup(view, pos); });
        addWidget(view);
    }

    m_list->setUniformItemSizes(true);
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(512);
    m_list->setResizeMode(QListView::Adjust);

    setFocusProxy(m_table);
    setCurrentWidget(m_table);
}

void HostListView::setModel(QAbstractItemModel *model)
{
    if (m_proxy->sourceModel())
        disconnect(m_proxy->sourceModel(), &QAbstractItemModel::dataChanged, this, nullptr);
    // A status such as "Destination host unreachable" is wider than its designed column.
    connect(model, &QAbstractItemModel::dataChanged, this, &HostListView::fitChangedTexts);
    m_proxy->setSourceModel(model);
    m_table->setModel(m_proxy);
    m_list->setModel(m_proxy);
    m_list->setSelectionModel(m_table->selectionModel());
    m_columns->apply();
}

QAbstractItemModel *HostListView::model() const
{
    return m_proxy->sourceModel();
}

void HostListView::setSortRole(int role)
{
    m_proxy->setSortRole(role);
}

void HostListView::setFilterText(const QString &text)
{
    m_proxy->setFilterFixedString(text);
}

QList<int> HostListView::rowsInViewOrder() const
{
    QList<int> rows;
    const int count = m_proxy->rowCount();
    rows.reserve(count);
    for (int row = 0; row < count; ++row)
        rows.append(m_proxy->mapToSource(m_proxy->index(row, 0)).row());
    return rows;
}

QItemSelectionModel *HostListView::selectionModel() const
{
    return m_table->selectionModel();
}

QAbstractItemView *HostListView::currentView() const
{
    if (m_style == ViewStyle::Report)
        return m_table;
    return m_list;
}

void HostListView::setViewStyle(ViewStyle style)
{
    const bool hadFocus = currentView()->hasFocus();
    m_style = style;
    if (style != ViewStyle::Report) {
        const int line = qMax(16, fontMetrics().height()) + 4;
        if (style == ViewStyle::Icon) {
            m_list->setViewMode(QListView::IconMode);
            m_list->setIconSize(QSize(32, 32));
            m_list->setWordWrap(true);
            m_list->setUniformItemSizes(false);
            m_list->setGridSize(QSize(96, 32 + 2 * fontMetrics().height() + 12));
        } else {
            m_list->setViewMode(QListView::ListMode);
            m_list->setIconSize(QSize(16, 16));
            m_list->setWordWrap(false);
            m_list->setUniformItemSizes(true);
            m_list->setFlow(style == ViewStyle::List ? QListView::TopToBottom
                                                     : QListView::LeftToRight);
            // Fixed cells: measuring every name of a long list would stall the window.
            m_list->setGridSize(QSize(160, line));
        }
        // The view mode resets these; items stay where the arrangement puts them.
        m_list->setMovement(QListView::Static);
        m_list->setWrapping(true);
        m_list->setResizeMode(QListView::Adjust);
    }
    QAbstractItemView *view = currentView();
    setFocusProxy(view);
    setCurrentWidget(view);
    if (hadFocus)
        view->setFocus();
}

void HostListView::setGridLines(bool on)
{
    m_table->setShowGrid(on);
}

bool HostListView::gridLines() const
{
    return m_table->showGrid();
}

int HostListView::selectedRow() const
{
    const QItemSelectionModel *selection = selectionModel();
    if (!selection)
        return -1;
    const QModelIndexList indexes = selection->selectedIndexes();
    return indexes.isEmpty() ? -1 : m_proxy->mapToSource(indexes.first()).row();
}

void HostListView::selectRow(int row)
{
    QAbstractItemModel *items = model();
    const QModelIndex shown = items && row >= 0 && row < items->rowCount()
                                  ? m_proxy->mapFromSource(items->index(row, 0))
                                  : QModelIndex();
    if (!shown.isValid()) {
        clearSelection();
        return;
    }
    selectionModel()->setCurrentIndex(shown, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
}

void HostListView::clearSelection()
{
    if (QItemSelectionModel *selection = selectionModel())
        selection->clearSelection();
}

void HostListView::setImageLists(const QList<QIcon> &small, const QList<QIcon> &big)
{
    m_small = small;
    m_big = big;
    m_table->viewport()->update();
    m_list->viewport()->update();
}

QIcon HostListView::imageFor(const QVariant &index, bool big) const
{
    const QList<QIcon> &images = big ? m_big : m_small;
    return images.value(index.toInt());
}

void HostListView::setPopupMenu(QMenu *menu)
{
    m_popup = menu;
}

void HostListView::showPopup(QAbstractItemView *view, const QPoint &viewportPos)
{
    if (m_popup)
        m_popup->popup(view->viewport()->mapToGlobal(viewportPos));
}

void HostListView::setColumns(const ColumnSet &columns)
{
    m_columns->setColumns(columns);
}

ColumnSet HostListView::columns() const
{
    return m_columns->columns();
}

void HostListView::applyColumnWidths(QTableView *view, const ColumnSet &columns)
{
    QHeaderView *header = view->horizontalHeader();
    for (int i = 0; i < header->count() && i < columns.size(); ++i)
        header->resizeSection(i, columns[i].Width);
}

void HostListView::fitChangedTexts(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (!m_fitChangedTexts || m_style != ViewStyle::Report || !m_table->isVisible())
        return;
    QHeaderView *header = m_table->horizontalHeader();
    int room = m_table->viewport()->width() - header->length();
    if (room <= 0)
        return;
    const QAbstractItemModel *model = topLeft.model();
    const QFontMetrics metrics = m_table->fontMetrics();
    // The cell's margins as the style draws them, and a little air.
    const int margins =
        2 * (m_table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_table) + 1) + 6;
    for (int column = topLeft.column(); column <= bottomRight.column() && room > 0; ++column) {
        if (column >= header->count() || header->isSectionHidden(column))
            continue;
        int needed = 0;
        // A step changes a row or a few; a reload is a reset, not a change of cells.
        const int last = qMin(bottomRight.row(), topLeft.row() + 63);
        for (int row = topLeft.row(); row <= last; ++row) {
            const QModelIndex cell = model->index(row, column);
            const int picture =
                cell.data(Qt::DecorationRole).isValid() ? m_table->iconSize().width() + 4 : 0;
            needed = qMax(
                needed, picture + metrics.horizontalAdvance(cell.data(Qt::DisplayRole).toString()));
        }
        const int size = header->sectionSize(column);
        if (needed + margins <= size)
            continue;
        const int grown = qMin(needed + margins, size + room);
        header->resizeSection(column, grown);
        room -= grown - size;
    }
}

ColumnSet HostListView::fittedToCaptions(const QTableView *view, ColumnSet columns)
{
    const QHeaderView *header = view->horizontalHeader();
    for (int i = 0; i < header->count() && i < columns.size(); ++i)
        columns[i].Width = qMax(columns[i].Width, header->sectionSizeHint(i));
    return columns;
}
