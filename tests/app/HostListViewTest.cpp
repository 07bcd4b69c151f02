// The Ping view: one selection over both views, the four styles, pictures by index, the
// columns and the context menu.
#include "iplist/ui/HostListView.h"
#include "support/ToolTips.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Style = HostListView::ViewStyle;

// The shared-selection and context-menu tests loop over this array, so a new style is covered by
// them once it is listed here. EachStyleShowsItsView keeps its own table and needs its own new
// row.
const Style AllStyles[] = {Style::Icon, Style::SmallIcon, Style::List, Style::Report};

// One flat colour makes a picture recognisable by exact pixel comparison, which is how drawsColour
// finds it in a grabbed image.
QIcon solid(const QColor &colour, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Five columns like the host list's; rows "alpha", a comment, "gamma".
QStandardItemModel *hostModel(QObject *parent)
{
    // The model belongs to parent. The tests pass the view, so a model goes with it and is never
    // deleted by hand. It starts with no rows because appendRow adds them below.
    auto *model = new QStandardItemModel(0, 5, parent);
    model->setHorizontalHeaderLabels({QStringLiteral("IP Name"), QStringLiteral("IP Number"),
                                      QStringLiteral("Status"), QStringLiteral("Time [ms]"),
                                      QStringLiteral("Description")});
    // Rows 0 and 2 serve as hosts. Row 1 has an empty number, which the tooltip test uses as its
    // empty cell.
    const char *const rows[][2] = {
        {"alpha", "127.0.0.1"}, {"; comment", ""}, {"gamma", "127.0.0.3"}};
    for (const auto &row : rows) {
        QList<QStandardItem *> items;
        items << new QStandardItem(QLatin1String(row[0]))
              << new QStandardItem(QLatin1String(row[1]));
        // The last three columns get empty items, because QStandardItemModel::item returns null
        // for a cell without one, and tests call setText directly on item(0, 2).
        for (int i = 2; i < 5; ++i)
            items << new QStandardItem;
        model->appendRow(items);
    }
    return model;
}

// Caption is left unset here, so the caption that the columns test reads back has to come from the
// model's header.
ColumnInfo column(int width, int minWidth)
{
    ColumnInfo info;
    info.Width = width;
    info.MinWidth = minWidth;
    return info;
}

// Shows a view over hostModel with two picture lists. The colour tells both list and index: red is
// small 0, blue small 1, green large 0, yellow large 1. A test can therefore tell from one pixel
// which picture was drawn.
class HostListViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.resize(600, 300);
        model = hostModel(&view);
        view.setModel(model);
        view.setImageLists({solid(Qt::red, 16), solid(Qt::blue, 16)},
                           {solid(Qt::green, 32), solid(Qt::yellow, 32)});
        view.show();
        // Clicks and grabs need a window that is laid out and on screen. A failed assertion here
        // keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Whether colour is drawn anywhere inside the item's rectangle.
    bool drawsColour(QAbstractItemView *items, int row, const QColor &colour)
    {
        // Column 0 is the one searched, since the tests set their pictures there. The rectangle is
        // in viewport coordinates, so the grab below is of the viewport and not of the whole view.
        const QRect rect = items->visualRect(view.viewModel()->index(row, 0));
        const QImage image = items->viewport()->grab().toImage();
        // QRect's bottom and right are the last row and column inside the rectangle, hence the
        // inclusive comparisons.
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (image.pixelColor(x, y) == colour)
                    return true;
        return false;
    }

    HostListView view;
    // Filled in SetUp and owned by the view. A test that sets another model, as the column test
    // does, leaves this pointer on the first one.
    QStandardItemModel *model = nullptr;
};

TEST_F(HostListViewTest, OneSelectionIsSharedByEveryStyle)
{
    // The row is chosen once, before the loop, so each style has to show a selection it did not
    // make itself.
    view.selectRow(2);
    for (Style style : AllStyles) {
        view.setViewStyle(style);
        EXPECT_EQ(view.selectedRow(), 2);
        EXPECT_TRUE(view.currentView()->selectionModel()->isRowSelected(2, QModelIndex()));
    }

    // A click in the list view selects the row for the report table as well.
    view.setViewStyle(Style::List);
    // The rectangle is asked for after the switch to List, because an item's place depends on the
    // layout of the style shown.
    const QRect item = view.listView()->visualRect(view.viewModel()->index(0, 0));
    QTest::mouseClick(view.listView()->viewport(), Qt::LeftButton, {}, item.center());
    view.setViewStyle(Style::Report);
    EXPECT_EQ(view.selectedRow(), 0);
    EXPECT_TRUE(view.tableView()->selectionModel()->isRowSelected(0, QModelIndex()));

    // With nothing selected selectedRow gives -1, which no row number can equal.
    view.clearSelection();
    EXPECT_EQ(view.selectedRow(), -1);
}

TEST_F(HostListViewTest, HoldsOneSelectedRowAtMostAndEditsNothing)
{
    QTableView *table = view.tableView();
    // The clicks land in columns 1 and 3, away from the name, so the test also shows that a click
    // in another column selects the row.
    const QPoint first = table->visualRect(view.viewModel()->index(0, 1)).center();
    const QPoint last = table->visualRect(view.viewModel()->index(2, 3)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, first);
    // Control would add a row and Shift would extend a range if the table allowed several rows.
    // Here each click just moves the selection: row 0, then 2, then 0 again.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, last);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier, first);
    const QModelIndexList selected = table->selectionModel()->selectedIndexes();
    // One row of five columns gives 5 indexes; two selected rows would give 10.
    ASSERT_EQ(selected.size(), 5); // the whole row
    for (const QModelIndex &index : selected)
        EXPECT_EQ(index.row(), 0);

    // A double click and F2 are the usual ways into a cell editor. If one opened, it would hold
    // the focus, so the typed x and Return go to the focus widget and would change the model's
    // text.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, first);
    QTest::keyClick(table, Qt::Key_F2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(model->item(0, 1)->text(), QStringLiteral("127.0.0.1"));
}

TEST_F(HostListViewTest, EachStyleShowsItsView)
{
    // mode and flow are compared for the list styles alone; the report row carries values just to
    // fill the struct.
    struct Case
    {
        Style style;
        bool report;
        QListView::ViewMode mode;
        QListView::Flow flow;
        int iconSize;
    };
    // Icon and SmallIcon both flow left to right and differ in mode and picture size. SmallIcon
    // and List share mode and size and differ in flow, so the fields together tell the three list
    // styles apart.
    const Case cases[] = {
        {Style::Icon, false, QListView::IconMode, QListView::LeftToRight, 32},
        {Style::SmallIcon, false, QListView::ListMode, QListView::LeftToRight, 16},
        {Style::List, false, QListView::ListMode, QListView::TopToBottom, 16},
        {Style::Report, true, QListView::ListMode, QListView::TopToBottom, 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        view.setViewStyle(c.style);
        EXPECT_EQ(view.viewStyle(), c.style);
        EXPECT_EQ(view.currentWidget() == view.tableView(), c.report);
        EXPECT_EQ(view.currentView()->isVisible(), true);
        EXPECT_EQ(view.currentView()->iconSize(), QSize(c.iconSize, c.iconSize));
        if (!c.report) {
            EXPECT_EQ(view.listView()->viewMode(), c.mode);
            EXPECT_EQ(view.listView()->flow(), c.flow);
            // Qt's icon mode lets items be dragged about by default, so Static has to hold after
            // the switch to that mode too.
            EXPECT_EQ(view.listView()->movement(), QListView::Static);
        }
    }
}

TEST_F(HostListViewTest, GridLinesSwitchOnAndOff)
{
    // Read before anything is set, so this pins the default. The later checks ask the table
    // itself, which shows that the setter reaches the widget.
    EXPECT_FALSE(view.gridLines());
    view.setGridLines(true);
    EXPECT_TRUE(view.tableView()->showGrid());
    view.setGridLines(false);
    EXPECT_FALSE(view.tableView()->showGrid());
}

TEST_F(HostListViewTest, PicturesGivenByIndexAreDrawnAndTheStatePictureTakesTheirPlace)
{
    // The decoration is a number, an index into the image lists, and not an icon as Qt's own
    // delegate would expect.
    model->item(0, 0)->setData(0, Qt::DecorationRole);
    model->item(2, 0)->setData(0, Qt::DecorationRole);
    // Row 2 now has decoration 0 and state 1. The state picture replaces the other, so blue is
    // found in it and red is not.
    model->item(2, 0)->setData(1, HostListView::StateImageRole);
    // An index of -1 means no picture, so row 1 must not fall back to the first one.
    model->item(1, 0)->setData(-1, Qt::DecorationRole);
    QTableView *table = view.tableView();
    EXPECT_TRUE(drawsColour(table, 0, Qt::red));
    EXPECT_FALSE(drawsColour(table, 2, Qt::red));
    EXPECT_TRUE(drawsColour(table, 2, Qt::blue));
    EXPECT_FALSE(drawsColour(table, 1, Qt::red));

    // Taking the state back to -1 brings the decoration's index 0 into force again. In the Icon
    // style that index is looked up in the large list, so both rows show green.
    model->item(2, 0)->setData(-1, HostListView::StateImageRole);
    view.setViewStyle(Style::Icon);
    EXPECT_TRUE(drawsColour(view.listView(), 0, Qt::green));
    EXPECT_TRUE(drawsColour(view.listView(), 2, Qt::green));
}

TEST_F(HostListViewTest, ColumnsKeepTheirWidthsOverANewModelAndTheirMinimum)
{
    view.setColumns(
        {column(120, 20), column(100, 20), column(45, 20), column(60, 20), column(100, 10)});
    QHeaderView *header = view.tableView()->horizontalHeader();
    EXPECT_EQ(header->sectionSize(0), 120);
    EXPECT_EQ(header->sectionSize(4), 100);

    // A width of 5 lies below both minimums and is raised to each column's own: 20 for column 0
    // and 10 for column 4.
    header->resizeSection(0, 5);
    header->resizeSection(4, 5);
    EXPECT_EQ(header->sectionSize(0), 20);
    EXPECT_EQ(header->sectionSize(4), 10);

    // A width of 77 set on the header does not outlive the new model: column 1 returns to the 100
    // given to setColumns.
    header->resizeSection(1, 77);
    QStandardItemModel *other = hostModel(&view);
    view.setModel(other);
    EXPECT_EQ(header->sectionSize(0), 120);
    EXPECT_EQ(header->sectionSize(1), 100);
    // Qt gives a view a fresh selection model whenever its model is set, so the two views have to
    // be joined again after each setModel.
    EXPECT_EQ(view.listView()->selectionModel(), view.tableView()->selectionModel());

    const ColumnSet columns = view.columns();
    ASSERT_EQ(columns.size(), 5);
    EXPECT_EQ(columns[3].Caption, QStringLiteral("Time [ms]"));
    EXPECT_EQ(columns[3].Width, 60);
    EXPECT_EQ(columns[4].MinWidth, 10);
}

// The columns keep their widths; a cell whose text they cut shows it whole as its tooltip, in
// the report table and in the list styles, and a cell whose text fits shows none.
TEST_F(HostListViewTest, ACutTextShowsWholeAsTheCellsTooltip)
{
    // Status is 45 pixels wide, too narrow for the outcome text but enough for Ok, so one column
    // supplies both a cut and an uncut case.
    view.setColumns(
        {column(120, 20), column(100, 20), column(45, 20), column(60, 20), column(100, 10)});
    const QString longName = QStringLiteral("a-host-with-a-long-name.branch-office.example");
    const QString outcome = QStringLiteral("Destination host unreachable");
    model->item(0, 0)->setText(longName);
    model->item(0, 2)->setText(outcome);
    model->item(2, 2)->setText(QStringLiteral("Ok"));

    // An empty tip means that the cell must show no tooltip.
    struct Case
    {
        const char *name;
        Style style;
        int row, column;
        QString tip;
    };
    const Case cases[] = {
        {"a long name in the report", Style::Report, 0, 0, longName},
        {"an outcome cut by Status", Style::Report, 0, 2, outcome},
        {"a short name", Style::Report, 2, 0, QString()},
        {"a short status", Style::Report, 2, 2, QString()},
        {"an empty cell", Style::Report, 1, 1, QString()},
        {"a long name in the list", Style::List, 0, 0, longName},
        {"a short name in the list", Style::List, 2, 0, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view.setViewStyle(c.style);
        EXPECT_EQ(
            TestSupport::toolTipOf(view.currentView(), view.viewModel()->index(c.row, c.column)),
            c.tip);
    }
    // Checked after all the tooltips, so a view that widened a column to fit its text would fail
    // here.
    EXPECT_EQ(view.tableView()->horizontalHeader()->sectionSize(2), 45) << "widths are kept";
}

TEST(HostListView, WithoutAModelHasNoRowsAndNoColumns)
{
    // Made without the fixture, whose SetUp would give it a model. Selecting a row and changing
    // the style must both be harmless and leave the selection at -1.
    HostListView bare;
    bare.selectRow(0);
    EXPECT_EQ(bare.selectedRow(), -1);
    EXPECT_TRUE(bare.columns().isEmpty());
    bare.setViewStyle(HostListView::ViewStyle::Icon);
    EXPECT_EQ(bare.selectedRow(), -1);
}

// The context menu opens over the view of every style, after a right click has selected
// the row under the mouse, and its aboutToShow runs before it shows.
TEST_F(HostListViewTest, TheMenuOpensOverEitherViewAfterTheRowIsSelected)
{
    QMenu menu;
    menu.addAction(QStringLiteral("item"));
    view.setPopupMenu(&menu);
    // Neither a row number nor the -1 of an empty selection, so a value still at -2 shows that
    // aboutToShow did not run.
    int rowSeen = -2;
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&] { rowSeen = view.selectedRow(); });

    for (Style style : AllStyles) {
        SCOPED_TRACE(static_cast<int>(style));
        view.setViewStyle(style);
        // Cleared for each style, so that the row seen by the menu comes from this round's right
        // click and not from the last one.
        view.clearSelection();
        QAbstractItemView *items = view.currentView();
        const QPoint pos = items->visualRect(view.viewModel()->index(2, 0)).center();
        QTest::mouseClick(items->viewport(), Qt::RightButton, {}, pos);
        // The click above sends the mouse press and release; the menu request is a separate event
        // and is sent by hand. It goes to the viewport, with the position in the viewport's
        // coordinates.
        QContextMenuEvent click(QContextMenuEvent::Mouse, pos, items->viewport()->mapToGlobal(pos));
        QCoreApplication::sendEvent(items->viewport(), &click);
        EXPECT_TRUE(menu.isVisible());
        EXPECT_EQ(rowSeen, 2);
        menu.hide();

        rowSeen = -2;
        // A menu key's event goes to the view itself. Its position is near the corner and not on
        // row 2, yet the menu must still find row 2 selected.
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(2, 2),
                              items->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(items, &key);
        EXPECT_TRUE(menu.isVisible());
        EXPECT_EQ(rowSeen, 2);
        menu.hide();
    }
}

} // namespace
