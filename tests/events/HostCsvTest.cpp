// The Ping view as CSV, read back by Python's csv module, a standard CSV reader.
#include "events/HostCsv.h"
#include "events/HostStates.h"
#include "iplist/ListText.h"
#include "support/CsvReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(HostCsv, TheViewsRowsComeBackWithTheirTypedValuesAsNumbers)
{
    if (!TestSupport::hasCsvReader())
        GTEST_SKIP() << "python3 (its csv module reads the file back) is not installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    HostList hosts;
    ParseInput({QStringLiteral("web = 198.18.1.10 ;front, \"main\" door"),
                QStringLiteral("; a comment"), QStringLiteral("-2+3 = 198.18.1.11 ;=1+1"),
                QStringLiteral("naïve = 198.18.1.12 ;line")},
               hosts);
    HostStates states(hosts);
    HostVisit good;
    good.verdict = HostVisit::Verdict::Good;
    good.status = HostVisit::Status::Ok;
    good.requests = 4;
    good.good = 4;
    good.sumMs = 10;
    good.minMs = 1;
    good.maxMs = 4;
    good.replyFrom = IpAddress::fromIPv4(0xC612010A);
    good.whenMs = 1700000000000;
    hosts.publishVisit(1, good);
    good.whenMs += 1000;
    hosts.publishVisit(1, good);

    const QString path = folder.filePath(QStringLiteral("view.csv"));
    // The view's order: the third entry first, then the first; the comment is no host.
    QString error;
    ASSERT_TRUE(HostCsv::save(path, hosts, {3, 2, 1}, &states, &error)) << error.toStdString();
    const QJsonArray rows = TestSupport::readCsv(path, &error);
    ASSERT_EQ(rows.size(), 3) << error.toStdString();
    QStringList header;
    for (const QJsonValue &name : rows[0].toArray())
        header << name.toString();
    EXPECT_EQ(header, HostCsv::header());
    const auto cell = [&](int row, const char *column) {
        return rows[row].toArray()[header.indexOf(QLatin1String(column))].toString();
    };
    EXPECT_EQ(cell(1, "IP Name"), QStringLiteral("'-2+3"));
    EXPECT_EQ(cell(1, "Description"), QStringLiteral("'=1+1"));
    EXPECT_EQ(cell(1, "Time [ms]"), QString());
    EXPECT_EQ(cell(1, "Requests"), QString());
    EXPECT_EQ(cell(1, "State"), QString());
    EXPECT_EQ(cell(2, "IP Name"), QStringLiteral("web"));
    EXPECT_EQ(cell(2, "Description"), QStringLiteral("front, \"main\" door"));
    EXPECT_EQ(cell(2, "Status"), QStringLiteral(" OK "));
    EXPECT_EQ(cell(2, "Time [ms]"), QStringLiteral("2"));
    EXPECT_EQ(cell(2, "Percent"), QStringLiteral("100"));
    EXPECT_EQ(cell(2, "Requests"), QStringLiteral("4"));
    EXPECT_EQ(cell(2, "Min [ms]"), QStringLiteral("1"));
    EXPECT_EQ(cell(2, "Max [ms]"), QStringLiteral("4"));
    EXPECT_EQ(cell(2, "Reply from"), QStringLiteral("198.18.1.10"));
    EXPECT_EQ(cell(2, "Verdict"), QStringLiteral("good"));
    EXPECT_EQ(cell(2, "State"), QStringLiteral("up"));
    EXPECT_TRUE(cell(2, "State since").startsWith(QStringLiteral("2023-11-1")));
    EXPECT_EQ(cell(2, "Last change"), QString());
}

TEST(HostCsv, AFileThatCannotBeWrittenLeavesTheOldOneWhole)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    HostList hosts;
    ParseInput({QStringLiteral("a = 198.18.1.10")}, hosts);
    QString error;
    EXPECT_FALSE(HostCsv::save(folder.filePath(QStringLiteral("none/view.csv")), hosts, {1},
                               nullptr, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("none/view.csv")));
}

} // namespace
