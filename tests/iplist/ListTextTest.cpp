// The list text in both directions: the line forms, the table's growth, the written lines.
#include "iplist/ListText.h"
#include "iplist/HostList.h"

#include "support/RowName.h"
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Builds an expected host entry. Fields not set here keep the defaults of TIPadr, so comparing
// whole entries also shows that parsing left them alone. A description is passed with its leading
// blank, because parsing keeps everything after the semicolon.
TIPadr host(const QString &name, const QString &number, const QString &description = {})
{
    TIPadr entry;
    entry.IPName = name;
    entry.IPNumber = number;
    entry.Description = description;
    return entry;
}

// Builds an expected comment entry: the text after the semicolon sits in IPName, the number stays
// empty, and both Busy and Comment are set.
TIPadr comment(const QString &text)
{
    TIPadr entry;
    entry.IPName = text;
    entry.Busy = 1;
    entry.Comment = true;
    return entry;
}

// The entry that parsing appends twice when the lines give fewer than two entries.
const TIPadr Localhost = host(QStringLiteral("localhost"), QStringLiteral("127.0.0.1"));

// Entries count from 1, so slot 0 is skipped, and the unused slots after IPCount are cut off.
QList<TIPadr> entries(const HostTable &table)
{
    return table.IPList.mid(1, table.IPCount);
}

QStringList numbered(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("host%1 = 10.0.%2.%3").arg(i).arg(i / 256).arg(i % 256);
    return lines;
}

// Blanks go from inside the text as well as from its ends. Tabs are kept, which is why names and
// addresses in the list may contain them.
TEST(StripBlanks, RemovesBlanksAndSemicolonsOnly)
{
    EXPECT_EQ(StripBlanks(QStringLiteral(" a b;c ; ")), QStringLiteral("abc"));
    EXPECT_EQ(StripBlanks(QStringLiteral("\ta\tb\t")), QStringLiteral("\ta\tb\t"));
    EXPECT_EQ(StripBlanks(QStringLiteral("x=y")), QStringLiteral("x=y"));
    EXPECT_EQ(StripBlanks(QString()), QString());
}

// Lines to parse, the entries they must give in order, localhost fill-up included, and how many of
// those entries are comments.
struct ParseCase
{
    const char *name;
    QStringList lines;
    QList<TIPadr> expected;
    int comments;
};

void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

class ParseLines : public ::testing::TestWithParam<ParseCase>
{};

TEST_P(ParseLines, GiveTheseEntries)
{
    HostTable table;
    ParseInput(GetParam().lines, table);
    EXPECT_EQ(entries(table), GetParam().expected);
    EXPECT_EQ(table.IPCount, GetParam().expected.size());
    EXPECT_EQ(table.CommentCount, GetParam().comments);
    // Strictly greater, because slot 0 takes a place too: n entries need at least n + 1 slots.
    EXPECT_GT(table.IPList.size(), table.IPCount);
}

// Only a semicolon in the first column makes a comment; after leading blanks the name is empty and
// the line is dropped. The first semicolon splits off the description before '=' is looked for, so
// "a ; b = c" is host a with the description " b = c". The first '=' then ends the name: "p = q =
// r" gives p and, without blanks, "q=r". The fill-up counts comments as entries and adds two at
// once, so a single entry becomes three, while two entries of either kind get none.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseLines,
    ::testing::Values(
        ParseCase{"empty input gets two localhost entries", {}, {Localhost, Localhost}, 0},
        ParseCase{"a comment keeps its leading blank",
                  {QStringLiteral("; delimiter info")},
                  {comment(QStringLiteral(" delimiter info")), Localhost, Localhost},
                  1},
        ParseCase{"a lone semicolon is an empty comment",
                  {QStringLiteral(";")},
                  {comment({}), Localhost, Localhost},
                  1},
        ParseCase{"name, address and description with its blank",
                  {QStringLiteral("localhost = 127.0.0.1 ; this local computer description")},
                  {host(QStringLiteral("localhost"), QStringLiteral("127.0.0.1"),
                        QStringLiteral(" this local computer description")),
                   Localhost, Localhost},
                  0},
        ParseCase{
            "a name alone is also the address",
            {QStringLiteral("localhost")},
            {host(QStringLiteral("localhost"), QStringLiteral("localhost")), Localhost, Localhost},
            0},
        ParseCase{
            "an address alone is also the name",
            {QStringLiteral("127.0.0.1")},
            {host(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1")), Localhost, Localhost},
            0},
        ParseCase{"blanks vanish from name and address, tabs stay",
                  {QStringLiteral(" my host = 10. 0.0.1 "), QStringLiteral("a\tb = c\td")},
                  {host(QStringLiteral("myhost"), QStringLiteral("10.0.0.1")),
                   host(QStringLiteral("a\tb"), QStringLiteral("c\td"))},
                  0},
        ParseCase{"lines without a name give no entry",
                  {QStringLiteral("   ; blanks before the semicolon"), QStringLiteral("= 10.0.0.1"),
                   QString(), QStringLiteral("  =  ; x"), QStringLiteral("b")},
                  {host(QStringLiteral("b"), QStringLiteral("b")), Localhost, Localhost},
                  0},
        ParseCase{"a semicolon before any '=' makes the rest a description",
                  {QStringLiteral("a ; b = c"), QStringLiteral("x;y")},
                  {host(QStringLiteral("a"), QStringLiteral("a"), QStringLiteral(" b = c")),
                   host(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("y"))},
                  0},
        ParseCase{"an empty address takes the name; a second '=' stays in the address",
                  {QStringLiteral("a = ; d"), QStringLiteral("p = q = r")},
                  {host(QStringLiteral("a"), QStringLiteral("a"), QStringLiteral(" d")),
                   host(QStringLiteral("p"), QStringLiteral("q=r"))},
                  0},
        ParseCase{"one host and a comment are two entries: no localhost",
                  {QStringLiteral("a"), QStringLiteral("; c")},
                  {host(QStringLiteral("a"), QStringLiteral("a")), comment(QStringLiteral(" c"))},
                  1},
        ParseCase{"two comments are two entries: no localhost",
                  {QStringLiteral(";one"), QStringLiteral(";two")},
                  {comment(QStringLiteral("one")), comment(QStringLiteral("two"))},
                  2}),
    TestSupport::NamedRow());

// A number of host lines and the slot count, slot 0 included, that the table must have after
// parsing them.
struct GrowthCase
{
    const char *name;
    int lines;
    int length;
};

// Prints the line count instead of the name, since the count is what tells these rows apart in a
// failure.
void PrintTo(const GrowthCase &c, std::ostream *os)
{
    *os << c.lines << " lines";
}

class TableGrowth : public ::testing::TestWithParam<GrowthCase>
{};

TEST_P(TableGrowth, GrowsByAHundredAtEveryHundredthEntry)
{
    HostTable table;
    ParseInput(numbered(GetParam().lines), table);
    const int lines = GetParam().lines;
    // No line gives 2 entries and one line gives 3, as the fill-up adds two at once; from two
    // lines on the counts agree.
    EXPECT_EQ(table.IPCount, lines < 2 ? lines + 2 : lines); // the localhost fill-up
    EXPECT_EQ(table.IPList.size(), GetParam().length);
}

// The steps lie at exact hundreds because of slot 0. 99 entries and slot 0 just fill 100 slots;
// the hundredth entry brings the table to 200, and the two hundredth to 300. The rows stand on
// both sides of each step.
INSTANTIATE_TEST_SUITE_P(
    Table, TableGrowth,
    ::testing::Values(GrowthCase{"empty", 0, 100}, GrowthCase{"one short of a hundred", 99, 100},
                      GrowthCase{"a hundred", 100, 200},
                      GrowthCase{"one short of two hundred", 199, 200},
                      GrowthCase{"two hundred", 200, 300},
                      GrowthCase{"between two hundred and three hundred", 250, 300}),
    TestSupport::NamedRow());

TEST(ParseInput, ReplacesTheWholeTable)
{
    HostTable table;
    ParseInput(numbered(250), table);
    // A host and a comment make two entries, so no localhost is added and slot 3 is the first
    // unused one.
    ParseInput({QStringLiteral("a"), QStringLiteral(";c")}, table);
    EXPECT_EQ(table.IPCount, 2);
    EXPECT_EQ(table.CommentCount, 1);
    EXPECT_EQ(table.IPList.size(), 100);
    // Slot 3 held host3 after the first parse. An empty entry there shows that old contents are
    // gone, not merely hidden behind a smaller IPCount.
    EXPECT_EQ(table.IPList[3], TIPadr());
}

TEST(ListLine, WritesTheThreeForms)
{
    const TIPadr described =
        host(QStringLiteral("a"), QStringLiteral("1.2.3.4"), QStringLiteral(" d e"));
    EXPECT_EQ(ListLine(comment(QStringLiteral(" c"))), QStringLiteral("; c"));
    EXPECT_EQ(ListLine(host(QStringLiteral("a"), QStringLiteral("a"))), QStringLiteral("a = a"));
    // The two blanks after the semicolon have different sources: the first belongs to the
    // separator " ; ", the second is the description's own leading blank.
    EXPECT_EQ(ListLine(described), QStringLiteral("a = 1.2.3.4 ;  d e"));
    // Busy alone makes no comment: a host that a worker holds is written as a host.
    TIPadr held = host(QStringLiteral("c"), QStringLiteral("c"));
    held.Busy = 1;
    EXPECT_EQ(ListLine(held), QStringLiteral("c = c"));
}

// One pass through both directions: parses the lines into hosts and returns what is written from
// it. Parsing replaces the whole table, so the same list can serve several passes.
QStringList writeBack(const QStringList &lines, HostList &hosts)
{
    ParseInput(lines, hosts);
    QStringList written;
    IPListToInput(hosts, [&](const QString &line) { written << line; });
    return written;
}

TEST(IPListToInput, RoundTripAddsOneBlankBeforeEachDescription)
{
    HostList model;
    const QStringList first =
        writeBack({QStringLiteral("; delimiter info"),
                   QStringLiteral("localhost = 127.0.0.1 ; this local computer description"),
                   QStringLiteral("localhost"), QStringLiteral("127.0.0.1"),
                   QStringLiteral(" my host=10.0.0.1"), QStringLiteral("   ; dropped")},
                  model);
    // The line with blanks before its semicolon has no name and so is missing here. A name or
    // address standing alone comes back as "x = x", because parsing filled both fields with it.
    EXPECT_EQ(first,
              (QStringList{
                  QStringLiteral("; delimiter info"),
                  QStringLiteral("localhost = 127.0.0.1 ;  this local computer description"),
                  QStringLiteral("localhost = localhost"), QStringLiteral("127.0.0.1 = 127.0.0.1"),
                  QStringLiteral("myhost = 10.0.0.1")}));
    // The separator's blank is read back as part of the description, so each pass adds one: one
    // blank in the first input, two in first, three in second. The other lines are stable after
    // the first pass.
    const QStringList second = writeBack(first, model);
    EXPECT_EQ(second[1],
              QStringLiteral("localhost = 127.0.0.1 ;   this local computer description"));
    EXPECT_EQ(second[0], first[0]);
    EXPECT_EQ(second.mid(2), first.mid(2));
}

// IPv6 numbers in each of their text forms stay exactly as written, zone and letter case
// included; a line with only an IPv6 address takes it as name and number.
TEST(IPListToInput, IPv6NumbersRoundTripAsWritten)
{
    HostList hosts;
    const QStringList lines{QStringLiteral("; IPv6"),
                            QStringLiteral("v6 = 2001:DB8:0::1 ; upper case, a zero group"),
                            QStringLiteral("full = 2001:0db8:0000:0000:0000:0000:0000:0001"),
                            QStringLiteral("link = fe80::1%veth0"),
                            QStringLiteral("mapped = ::ffff:198.18.1.10"),
                            QStringLiteral("::1")};
    const QStringList written = writeBack(lines, hosts);
    // Entries count from 1 and the comment takes the first place, so the full form is entry 3, the
    // zone 4 and the lone address 6.
    EXPECT_EQ(hosts.entry(3).IPNumber, QStringLiteral("2001:0db8:0000:0000:0000:0000:0000:0001"));
    EXPECT_EQ(hosts.entry(4).IPNumber, QStringLiteral("fe80::1%veth0"));
    EXPECT_EQ(hosts.entry(6).IPName, QStringLiteral("::1"));
    EXPECT_EQ(
        written,
        (QStringList{QStringLiteral("; IPv6"),
                     QStringLiteral("v6 = 2001:DB8:0::1 ;  upper case, a zero group"),
                     QStringLiteral("full = 2001:0db8:0000:0000:0000:0000:0000:0001"),
                     QStringLiteral("link = fe80::1%veth0"),
                     QStringLiteral("mapped = ::ffff:198.18.1.10"), QStringLiteral("::1 = ::1")}));
    // Skips the comment and the v6 line; the latter has a description, which gains a blank with
    // each pass.
    EXPECT_EQ(writeBack(written, hosts).mid(2), written.mid(2));
}

TEST(IPListToInput, AHeldHostIsWrittenAsAHostAndStatusIsLeftOut)
{
    HostList hosts;
    ParseInput({QStringLiteral("a = 10.0.0.1"), QStringLiteral(";c")}, hosts);
    HostVisit visit;
    visit.verdict = HostVisit::Verdict::Good;
    visit.status = HostVisit::Status::Ok;
    visit.requests = visit.good = 1;
    visit.sumMs = 3;
    // Gives entry 1 a finished visit, so that there is a status which could show up in the written
    // line.
    hosts.publishVisit(1, visit);
    // Held is the state most easily mistaken for a comment, as comment entries are busy too. The
    // expected line has neither a leading semicolon nor any trace of the visit.
    hosts.setHeld(1, true); // a worker holds it
    QStringList written;
    IPListToInput(hosts, [&](const QString &line) { written << line; });
    EXPECT_EQ(written, (QStringList{QStringLiteral("a = 10.0.0.1"), QStringLiteral(";c")}));
}

TEST(IPListToInput, PumpsAfterEachLine)
{
    HostList hosts;
    ParseInput(numbered(3), hosts);
    QStringList written;
    // Stays at -1 if no events are processed during the write, which sets that failure apart from
    // a pump before the first line.
    qsizetype linesWhenPumped = -1;
    // A queued call runs only when events are processed, so it has to be posted before the write
    // starts. It runs once, at the first pump, and finding exactly one line shows that this pump
    // comes after the first line and before the second. The lambda refers to locals of this test,
    // so it must have run before the test returns.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { linesWhenPumped = written.size(); },
        Qt::QueuedConnection);
    IPListToInput(hosts, [&](const QString &line) { written << line; });
    EXPECT_EQ(linesWhenPumped, 1);
    EXPECT_EQ(written.size(), 3);
}

} // namespace
