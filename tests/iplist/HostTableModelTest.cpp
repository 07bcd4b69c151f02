// The host list and the rows of the Ping view over it: one reset per new list, one change
// notice per write, identities kept over a reload, texts and pictures made from typed visits.
#include "iplist/HostTableModel.h"
#include "iplist/ListText.h"

#include <QSet>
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
                   hosts);
    }

    QVariant cell(int row, int column, int role = Qt::DisplayRole) const
    {
        return model.data(model.index(row, column), role);
    }

    HostList hosts;
    HostTableModel model{hosts};
};

HostVisit visited(HostVisit::Verdict verdict, HostVisit::Status status, int statusValue = 0,
                  int good = 0, qint64 sumMs = 0)
{
    HostVisit visit;
    visit.verdict = verdict;
    visit.status = status;
    visit.statusValue = statusValue;
    visit.requests = qMax(1, good);
    visit.good = good;
    visit.sumMs = sumMs;
    return visit;
}

TEST_F(HostRows, ANewListIsOneResetAndAnnouncesTheHostCount)
{
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy hostCount(&hosts, &HostList::hostCountChanged);
    QStringList lines{QStringLiteral(";c")};
    for (int i = 0; i < 65535; ++i)
        lines << QStringLiteral("h%1").arg(i);
    HostTable parsed;
    ParseInput(lines, parsed);
    EXPECT_EQ(model.rowCount(), 3) << "the parse alone leaves the rows";

    hosts.replace(std::move(parsed));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);
    ASSERT_EQ(model.rowCount(), 65536);
    EXPECT_EQ(model.rowImage(0), HostTableModel::NoImage);
    EXPECT_EQ(model.rowImage(65535), HostTableModel::NotVisitedImage);
    EXPECT_EQ(cell(65535, HostTableModel::IPNumberColumn).toString(), QStringLiteral("h65534"));
    ASSERT_EQ(hostCount.count(), 1);
    EXPECT_EQ(hostCount[0][0].toInt(), 65535);
    EXPECT_EQ(hosts.hostCount(), 65535);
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
    EXPECT_EQ(cell(2, 0, HostTableModel::EntryIdRole).value<quint64>(), hosts.entry(3).Id);
    EXPECT_EQ(model.rowStateImage(1), HostTableModel::NoImage);
    EXPECT_EQ(hosts.hostCount(), 2);
}

TEST_F(HostRows, EachWriteAnnouncesTheCellsItChangedOnce)
{
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy entries(&hosts, &HostList::entryChanged);
    hosts.setHeld(3, true);
    hosts.setHeld(3, true); // no change
    hosts.publishVisit(2, visited(HostVisit::Verdict::Good, HostVisit::Status::Ok, 0, 1, 3));
    hosts.setIPNumber(2, QStringLiteral("10.0.0.2"));
    hosts.setIPNumber(2, QStringLiteral("10.0.0.2")); // no change
    hosts.setIPName(3, QStringLiteral("bee"));
    hosts.setHeld(7, true);             // no such entry
    hosts.publishVisit(1, HostVisit{}); // a comment has no visits

    ASSERT_EQ(changed.count(), 4);
    auto check = [&](int i, int row, int first, int last, int role) {
        EXPECT_EQ(changed[i][0].toModelIndex(), model.index(row, first)) << i;
        EXPECT_EQ(changed[i][1].toModelIndex(), model.index(row, last)) << i;
        EXPECT_TRUE(changed[i][2].value<QList<int>>().contains(role)) << i;
    };
    check(0, 2, HostTableModel::IPNameColumn, HostTableModel::IPNameColumn, Qt::DecorationRole);
    check(1, 1, HostTableModel::IPNameColumn, HostTableModel::TimeColumn, Qt::DisplayRole);
    check(2, 1, HostTableModel::IPNumberColumn, HostTableModel::IPNumberColumn, Qt::DisplayRole);
    check(3, 2, HostTableModel::IPNameColumn, HostTableModel::IPNameColumn, Qt::DisplayRole);
    ASSERT_EQ(entries.count(), 4);
    EXPECT_EQ(entries[1][1].value<HostList::Change>(), HostList::Change::Visit);
    EXPECT_EQ(cell(1, HostTableModel::StatusColumn).toString(), QStringLiteral(" OK "));
    EXPECT_EQ(cell(1, HostTableModel::TimeColumn).toString(), QStringLiteral("3"));
    EXPECT_EQ(hosts.entry(2).Busy, 0) << "a published visit gives the host back";
}

TEST_F(HostRows, TheDecorationIsTheHeldImageWhileHeldElseTheRowImage)
{
    auto decoration = [&](int row, int column = 0) {
        return cell(row, column, Qt::DecorationRole);
    };
    EXPECT_FALSE(decoration(0).isValid()) << "a comment row has none";
    EXPECT_EQ(decoration(1).toInt(), HostTableModel::NotVisitedImage);
    hosts.publishVisit(2, visited(HostVisit::Verdict::Good, HostVisit::Status::Ok, 0, 1, 3));
    hosts.setHeld(2, true);
    EXPECT_EQ(decoration(1).toInt(), HostTableModel::HeldStateImage);
    EXPECT_EQ(model.rowImage(1), HostTableModel::GoodImage);
    EXPECT_FALSE(decoration(1, HostTableModel::StatusColumn).isValid());
    hosts.publishVisit(2, visited(HostVisit::Verdict::Bad, HostVisit::Status::Failure, 11010));
    EXPECT_EQ(decoration(1).toInt(), HostTableModel::BadImage);
    EXPECT_EQ(model.rowStateImage(1), HostTableModel::NoImage);
}

struct TextCase
{
    const char *name;
    HostVisit visit;
    const char *status;
    const char *time;
};

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.name;
}

class VisitTexts : public ::testing::TestWithParam<TextCase>
{};

TEST_P(VisitTexts, StatusAndTimeAreMadeFromTheVisit)
{
    const TextCase &c = GetParam();
    EXPECT_EQ(VisitText::status(c.visit).toStdString(), c.status);
    EXPECT_EQ(VisitText::time(c.visit).toStdString(), c.time);
}

using V = HostVisit::Verdict;
using S = HostVisit::Status;

INSTANTIATE_TEST_SUITE_P(
    Table, VisitTexts,
    ::testing::Values(TextCase{"not_visited", HostVisit{}, "", ""},
                      TextCase{"all_answered_the_integer_average",
                               visited(V::Good, S::Ok, 0, 4, 101), " OK ", "25"},
                      TextCase{"a_share", visited(V::Good, S::Share, 75, 3, 36), "75 %", "12"},
                      TextCase{"a_failure_without_a_reply", visited(V::Bad, S::Failure, 11003),
                               "Destination host unreachable", "----"},
                      TextCase{"an_unknown_outcome_code", visited(V::Bad, S::Failure, 4242),
                               "ICMP error #4242", "----"},
                      TextCase{"no_reply_from_the_host_keeps_an_empty_status",
                               visited(V::Bad, S::None), "", "----"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HostIdentity, AReloadKeepsTheIdentityOfEveryHostWhoseNameAndNumberStay)
{
    HostList hosts;
    ParseInput({QStringLiteral("a = 10.0.0.1"), QStringLiteral(";c"), QStringLiteral("b"),
                QStringLiteral("a = 10.0.0.1"), QStringLiteral("d = 10.0.0.4")},
               hosts);
    const quint64 a1 = hosts.entry(1).Id, b = hosts.entry(3).Id, a2 = hosts.entry(4).Id;
    const quint64 d = hosts.entry(5).Id;
    EXPECT_NE(a1, a2) << "the same line twice is two hosts";
    EXPECT_EQ(hosts.indexOf(b), 3);
    HostVisit good;
    good.verdict = HostVisit::Verdict::Good;
    hosts.publishVisit(3, good);

    // b moves up, d's number changed, a new host, one "a" less.
    ParseInput({QStringLiteral("b ; now described"), QStringLiteral("a = 10.0.0.1"),
                QStringLiteral("d = 10.0.0.5"), QStringLiteral("e")},
               hosts);
    EXPECT_EQ(hosts.entry(1).Id, b);
    EXPECT_EQ(hosts.entry(2).Id, a1) << "the first of a kind takes the first identity";
    EXPECT_NE(hosts.entry(3).Id, d) << "another number is another host";
    EXPECT_EQ(hosts.indexOf(a2), 0) << "a host that left the list is gone";
    const QList<quint64> ids{hosts.entry(1).Id, hosts.entry(2).Id, hosts.entry(3).Id,
                             hosts.entry(4).Id};
    EXPECT_EQ(QSet<quint64>(ids.begin(), ids.end()).size(), 4);
    EXPECT_FALSE(hosts.entry(1).Visit.visited()) << "a new list shows no visit yet";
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
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setColumns(model.columns().mid(0, 3));
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(removed.count(), 1);
    // A visit still reaches the list while its Time column is hidden; the notice stays within
    // the shown columns.
    hosts.publishVisit(2, visited(HostVisit::Verdict::Good, HostVisit::Status::Ok, 0, 1, 5));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][1].toModelIndex(), model.index(1, 2));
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
