// A report table's column set: its model follows it, its header keeps the widths and limits.
#include "common/ui/ColumnLayout.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// A limit of 0 stands for no limit: C below has a maximum of 0 and still keeps its width of 40.
ColumnInfo column(const char *caption, int width, int minWidth = 0, int maxWidth = 0)
{
    ColumnInfo info;
    info.Caption = QLatin1String(caption);
    info.Width = width;
    info.MinWidth = minWidth;
    info.MaxWidth = maxWidth;
    return info;
}

TEST(ColumnLayout, TheModelFollowsAndTheHeaderKeepsWidthsAndLimits)
{
    QTableView table;
    QStandardItemModel model(0, 5);
    table.setModel(&model);
    auto *layout = new ColumnLayout(&table);
    int handedOver = 0;
    // The count is set before the captions, since QStandardItemModel refuses header data for a
    // section beyond its column count.
    layout->setModelColumns([&](const ColumnSet &columns) {
        ++handedOver;
        model.setColumnCount(static_cast<int>(columns.size()));
        for (int i = 0; i < columns.size(); ++i)
            model.setHeaderData(i, Qt::Horizontal, columns[i].Caption);
    });
    EXPECT_EQ(handedOver, 0) << "nothing to hand over yet";

    layout->setColumns({column("A", 80, 30), column("B", 60, 0, 70), column("C", 40)});
    EXPECT_EQ(handedOver, 1);
    QHeaderView *header = table.horizontalHeader();
    ASSERT_EQ(header->count(), 3);
    EXPECT_EQ(header->sectionSize(0), 80);
    // 10 is under A's minimum of 30 and 200 is over B's maximum of 70, so the header settles on 30
    // and 70, and columns() reports those instead of the 80 and 60 given.
    header->resizeSection(0, 10);
    header->resizeSection(1, 200);
    EXPECT_EQ(layout->columns(),
              (ColumnSet{column("A", 30, 30), column("B", 70, 0, 70), column("C", 40)}));

    // A new model keeps the widths; one with another number of columns gets those given.
    QStandardItemModel same(0, 3);
    table.setModel(&same);
    EXPECT_EQ(header->sectionSize(0), 30);
    QStandardItemModel wider(0, 4);
    // Four columns no longer match the three held, so A goes from 30 back to its given 80. This
    // model has no captions, so Qt numbers its sections from 1 and index 1 reads "2".
    table.setModel(&wider);
    EXPECT_EQ(header->sectionSize(0), 80);
    EXPECT_EQ(header->sectionSize(2), 40);
    EXPECT_EQ(layout->columns()[1].Caption, QStringLiteral("2")) << "as the table shows it";
}

} // namespace
