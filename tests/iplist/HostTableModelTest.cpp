// The rows of the Ping view: one reset per showing, one cell per change, the images.
#include "iplist/HostTableModel.h"
#include "iplist/ListText.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

class HostRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ParseInput({QStringLiteral("; the lab"), QStringLiteral("a = 10.0.0.1 ; first"),
                    QStringLiteral("b")},
                   model.table());
        model.ShowIPList();
    }

    QVariant cell(int row, int column, int role = Qt::DisplayRole) const
    {
        return model.data(model.index(row, column), role);
    }

    HostTableModel model;
};

TEST_F(HostRows, ShowIPListRebuildsTheRowsInOneResetAndAnnouncesTheHostCount)
{
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy hostCount(&model, &HostTableModel::hostCountChanged);
    QStringList lines{QStringLiteral(";c")};
    for (int i = 0; i < 65535; ++i)
        lines << QStringLiteral("h%1").arg(i);
    ParseInput(lines, model.table());
    EXPECT_EQ(model.rowCount(), 3) << "the parse alone leaves the rows";

    model.ShowIPList();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);
    ASSERT_EQ(model.rowCount(), 65536);
    EXPECT_EQ(model.rowImage(0), HostTableModel::NoImage);
    EXPECT_EQ(model.rowImage(65535), HostTableModel::NotVisitedImage);
    EXPECT_EQ(cell(65535, HostTableModel::IPNumberColumn).toString(), QStringLiteral("h65534"));
    ASSERT_EQ(hostCount.count(), 1);
    EXPECT_EQ(hostCount[0][0].toInt(), 65535);
    EXPECT_EQ(model.hostCount(), 65535);
}

TEST_F(HostRows, ARowShowsItsEntrysTextsAndImages)
{
    const QStringList row1{QStringLiteral("a"), QStringLiteral("10.0.0.1"), QString(), QString(),
                           QStringLiteral(" first")};
    for (int column = 0; column < HostTableModel::TextColumns; ++column)
        EXPECT_EQ(cell(1, column).toString(), row1[column]) << column;
    EXPECT_EQ(cell(0, HostTableModel::IPNameColumn).toString(), QStringLiteral(" the lab"));
    EXPECT_EQ(model.rowImage(0), HostTableModel::NoImage);
    EXPECT_EQ(model.rowImage(1), HostTableModel::NotVisitedImage);
    EXPECT_EQ(model.rowImage(3), HostTableModel::NoImage) << "no such row";
    EXPECT_EQ(cell(2, 0, HostTableModel::ImageRole).toInt(), HostTableModel::NotVisitedImage);
    EXPECT_EQ(cell(2, 0, HostTableModel::StateImageRole).toInt(), HostTableModel::NoImage);
    EXPECT_EQ(model.rowStateImage(1), HostTableModel::NoImage);
    EXPECT_EQ(model.hostCount(), 2);
}

TEST_F(HostRows, EachSetterAnnouncesOnlyTheCellItChanged)
{
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setRowText(1, HostTableModel::StatusColumn, QStringLiteral(" OK "));
    model.setRowText(1, HostTableModel::StatusColumn, QStringLiteral(" OK ")); // no change
    model.setRowImage(2, HostTableModel::GoodImage);
    model.setRowStateImage(2, HostTableModel::HeldStateImage);
    model.setRowText(7, HostTableModel::StatusColumn, QStringLiteral("x")); // no such row
    model.setRowImage(-1, HostTableModel::GoodImage);

    ASSERT_EQ(changed.count(), 3);
    auto check = [&](int i, int row, int column, int role) {
        EXPECT_EQ(changed[i][0].toModelIndex(), model.index(row, column));
        EXPECT_EQ(changed[i][1].toModelIndex(), model.index(row, column));
        EXPECT_TRUE(changed[i][2].value<QList<int>>().contains(role));
    };
    check(0, 1, HostTableModel::StatusColumn, Qt::DisplayRole);
    check(1, 2, HostTableModel::IPNameColumn, Qt::DecorationRole);
    check(2, 2, HostTableModel::IPNameColumn, Qt::DecorationRole);
    EXPECT_EQ(cell(1, HostTableModel::StatusColumn).toString(), QStringLiteral(" OK "));
    EXPECT_EQ(model.rowText(1, HostTableModel::StatusColumn), QStringLiteral(" OK "));
    EXPECT_EQ(model.table().IPList[2].Status, QString()) << "a row setter leaves the entry";
}

TEST_F(HostRows, TheDecorationIsTheHeldImageWhileHeldElseTheRowImage)
{
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setImages({QStringLiteral("not visited"), QStringLiteral("bad"), QStringLiteral("good"),
                     QStringLiteral("held")});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][1].toModelIndex(), model.index(2, 0));

    auto decoration = [&](int row, int column = 0) {
        return cell(row, column, Qt::DecorationRole);
    };
    EXPECT_FALSE(decoration(0).isValid()) << "a comment row has none";
    EXPECT_EQ(decoration(1).toString(), QStringLiteral("not visited"));
    model.setRowImage(1, HostTableModel::GoodImage);
    model.setRowStateImage(1, HostTableModel::HeldStateImage);
    EXPECT_EQ(decoration(1).toString(), QStringLiteral("held"));
    EXPECT_FALSE(decoration(1, HostTableModel::StatusColumn).isValid());
    model.setRowStateImage(1, HostTableModel::NoImage);
    EXPECT_EQ(decoration(1).toString(), QStringLiteral("good"));
    model.setImages({QStringLiteral("only one")});
    EXPECT_FALSE(decoration(1).isValid());
}

TEST_F(HostRows, ColumnsComeFromAReplaceableSet)
{
    ASSERT_EQ(model.columnCount(), 5);
    const QStringList captions{QStringLiteral("IP Name"), QStringLiteral("IP Number"),
                               QStringLiteral("Status"), QStringLiteral("Time [ms]"),
                               QStringLiteral("Description")};
    const QList<int> widths{120, 100, 45, 60, 100};
    const QList<int> minimums{20, 20, 20, 20, 10};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), captions[c]);
        EXPECT_EQ(model.columns()[c].Width, widths[c]);
        EXPECT_EQ(model.columns()[c].MinWidth, minimums[c]);
    }
    const auto right = Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(cell(1, HostTableModel::TimeColumn, Qt::TextAlignmentRole).value<Qt::Alignment>(),
              right);
    EXPECT_EQ(model.headerData(HostTableModel::TimeColumn, Qt::Horizontal, Qt::TextAlignmentRole)
                  .value<Qt::Alignment>(),
              right);

    QSignalSpy removed(&model, &QAbstractItemModel::columnsRemoved);
    model.setColumns(model.columns().mid(0, 3));
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(removed.count(), 1);
    model.setRowText(1, HostTableModel::TimeColumn,
                     QStringLiteral("5")); // a hidden column is still kept
    EXPECT_EQ(model.rowText(1, HostTableModel::TimeColumn), QStringLiteral("5"));

    ColumnSet seven = HostTableModel::defaultColumns();
    seven << ColumnInfo{} << ColumnInfo{};
    model.setColumns(seven);
    EXPECT_EQ(model.columnCount(), 7);
    EXPECT_EQ(cell(1, HostTableModel::TimeColumn).toString(), QStringLiteral("5"));
    EXPECT_FALSE(cell(1, 6).isValid()) << "an extra column shows nothing";
    EXPECT_EQ(model.headerData(6, Qt::Horizontal).toString(), QString());
}

} // namespace
