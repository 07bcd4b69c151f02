// The one CSV field writer, by a table of texts: what it writes, what a standard reader
// (Python's csv module) reads back, and that every exporter writes its fields so.
#include "export/CsvField.h"
#include "cli/HostRecords.h"
#include "cli/Records.h"
#include "events/HostCsv.h"
#include "iplist/HostList.h"
#include "iplist/ListText.h"
#include "support/CsvReader.h"
#include "support/RowName.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct FieldCase
{
    const char *name;
    QString text;
    Csv::Text kind;
    QString written; // the field as the writer writes it
    QString read;    // what a CSV reader reads back
};

void PrintTo(const FieldCase &c, std::ostream *out)
{
    *out << c.name;
}

constexpr Csv::Text Own = Csv::Text::Own;
constexpr Csv::Text Foreign = Csv::Text::Foreign;

const QList<FieldCase> Cases{
    {"plain", QStringLiteral("target"), Foreign, QStringLiteral("target"),
     QStringLiteral("target")},
    {"empty", QString(), Foreign, QString(), QString()},
    {"comma", QStringLiteral("a,b"), Foreign, QStringLiteral("\"a,b\""), QStringLiteral("a,b")},
    {"quote doubled", QStringLiteral("say \"hi\""), Foreign, QStringLiteral("\"say \"\"hi\"\"\""),
     QStringLiteral("say \"hi\"")},
    {"blanks at the ends kept", QStringLiteral(" OK "), Own, QStringLiteral("\" OK \""),
     QStringLiteral(" OK ")},
    {"a blank at the start", QStringLiteral(" web"), Foreign, QStringLiteral("\" web\""),
     QStringLiteral(" web")},
    {"blanks inside only", QStringLiteral("front door"), Foreign, QStringLiteral("front door"),
     QStringLiteral("front door")},
    {"line break", QStringLiteral("a\nb"), Foreign, QStringLiteral("\"a\nb\""),
     QStringLiteral("a\nb")},
    {"carriage return", QStringLiteral("a\rb"), Foreign, QStringLiteral("\"a\rb\""),
     QStringLiteral("a\rb")},
    {"CR LF", QStringLiteral("a\r\nb"), Foreign, QStringLiteral("\"a\r\nb\""),
     QStringLiteral("a\r\nb")},
    {"formula equals", QStringLiteral("=1+1"), Foreign, QStringLiteral("\"'=1+1\""),
     QStringLiteral("'=1+1")},
    {"formula plus", QStringLiteral("+41 22"), Foreign, QStringLiteral("\"'+41 22\""),
     QStringLiteral("'+41 22")},
    {"formula minus", QStringLiteral("-2+3"), Foreign, QStringLiteral("\"'-2+3\""),
     QStringLiteral("'-2+3")},
    {"formula at", QStringLiteral("@SUM(A1)"), Foreign, QStringLiteral("\"'@SUM(A1)\""),
     QStringLiteral("'@SUM(A1)")},
    {"formula tab", QStringLiteral("\t=cmd"), Foreign, QStringLiteral("\"'\t=cmd\""),
     QStringLiteral("'\t=cmd")},
    {"formula CR", QStringLiteral("\r=cmd"), Foreign, QStringLiteral("\"'\r=cmd\""),
     QStringLiteral("'\r=cmd")},
    {"formula with a quote", QStringLiteral("=HYPERLINK(\"x\")"), Foreign,
     QStringLiteral("\"'=HYPERLINK(\"\"x\"\")\""), QStringLiteral("'=HYPERLINK(\"x\")")},
    {"own negative number", QStringLiteral("-1"), Own, QStringLiteral("-1"), QStringLiteral("-1")},
    {"own dashes", QStringLiteral("----"), Own, QStringLiteral("----"), QStringLiteral("----")},
    {"formula start inside", QStringLiteral("a=b"), Foreign, QStringLiteral("a=b"),
     QStringLiteral("a=b")},
    {"non-ASCII", QStringLiteral("naïve Zürich 東京 🙂"), Foreign,
     QStringLiteral("naïve Zürich 東京 🙂"), QStringLiteral("naïve Zürich 東京 🙂")},
    {"non-ASCII blank at the end", QStringLiteral("Ärger\u00A0"), Foreign,
     QStringLiteral("\"Ärger\u00A0\""), QStringLiteral("Ärger\u00A0")},
};

class CsvWriter : public ::testing::TestWithParam<FieldCase>
{};

TEST_P(CsvWriter, WritesTheFieldAsAReaderNeedsIt)
{
    const FieldCase &c = GetParam();
    EXPECT_EQ(Csv::field(c.text, c.kind).toStdString(), c.written.toStdString());
    QString appended = QStringLiteral("x,");
    Csv::appendField(appended, c.text, c.kind);
    EXPECT_EQ(appended, QStringLiteral("x,") + c.written);
}

// vexmar-cli's rows, the Ping view's export and a host's history all write through it: a
// foreign text lands in the file exactly as the writer writes it.
TEST_P(CsvWriter, IsWhatEveryExporterWrites)
{
    const FieldCase &c = GetParam();
    const bool foreign = c.kind == Foreign;
    Cli::Records records({{QStringLiteral("value"), QStringLiteral("Value"),
                           foreign ? Cli::Column::FreeText : Cli::Column::Text}});
    records.append({c.text});
    EXPECT_EQ(records.csvRows(), (c.written + Csv::LineEnd).toUtf8()) << "vexmar-cli";

    if (!foreign)
        return;
    HostList hosts;
    ParseInput({QStringLiteral("web = 198.18.1.10 ;x")}, hosts);
    TIPadr entry = hosts.entry(1);
    HostTable table;
    entry.Description = c.text;
    table.IPList = {TIPadr(), entry, TIPadr()};
    table.IPCount = 1;
    hosts.replace(table);
    const QStringList row = HostCsv::row(hosts, 1, nullptr);
    EXPECT_EQ(row.value(HostCsv::header().indexOf(QStringLiteral("Description"))), c.written)
        << "the Ping view's export";
}

INSTANTIATE_TEST_SUITE_P(Table, CsvWriter, ::testing::ValuesIn(Cases), TestSupport::NamedRow());

// The whole table as one file, read back by a standard reader: every field comes back as the
// table says, the defused formulas as text with their apostrophe.
TEST(CsvWriterFile, ReadsBackFieldForField)
{
    if (!TestSupport::hasCsvReader())
        GTEST_SKIP() << "python3 (its csv module reads the file back) is not installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString text;
    for (const FieldCase &c : Cases) {
        text += QStringLiteral("row,");
        Csv::appendField(text, c.text, c.kind);
        text += Csv::LineEnd;
    }
    QFile file(folder.filePath(QStringLiteral("fields.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    QString error;
    const QJsonArray rows = TestSupport::readCsv(file.fileName(), &error);
    ASSERT_EQ(rows.size(), Cases.size()) << error.toStdString();
    for (qsizetype i = 0; i < Cases.size(); ++i) {
        SCOPED_TRACE(Cases[i].name);
        const QJsonArray row = rows[i].toArray();
        ASSERT_EQ(row.size(), 2);
        EXPECT_EQ(row[1].toString().toStdString(), Cases[i].read.toStdString());
    }
}

} // namespace
