// The caption for the current file and the reserved example, under the ASCII-only folding.
#include "documents/DocumentNames.h"

#include "support/RowName.h"
#include <QDir>
#include <gtest/gtest.h>

namespace {

// The trailing slash is part of the folder: "/opt/Vexmar2/Example.IP" shares the eleven characters
// of "/opt/Vexmar" and fails only at the twelfth, where it has a 2 instead of the slash.
const QString AppDir = QStringLiteral("/opt/Vexmar/");

struct NameCase
{
    const char *name;
    QString fileName;
    QString captionTail; // the caption less its prefix
    bool reserved;
};

// googletest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// NameCase; a failure then shows the case's name instead of the raw bytes of the struct.
void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.name;
}

class DocumentNamesTable : public ::testing::TestWithParam<NameCase>
{};

TEST_P(DocumentNamesTable, CaptionAndReservedExample)
{
    // The prefix is spelled out here rather than taken from captionPrefix(), so a change to its
    // wording or its double blanks fails this test.
    EXPECT_EQ(DocumentNames::captionFor(AppDir, GetParam().fileName),
              QStringLiteral("OSTRAN Vexmar  v0.97  -  ") + GetParam().captionTail);
    EXPECT_EQ(DocumentNames::isReservedExample(AppDir, GetParam().fileName), GetParam().reserved);
}

// The folder is matched without regard to case, but the tail is cut from the name as given:
// "/opt/VEXMAR/Lists/Office.IP" loses its first twelve characters and keeps "Lists/Office.IP". The
// reserved check compares the whole path, so a bare "Example.IP" or one with a trailing blank is
// an ordinary name.
INSTANTIATE_TEST_SUITE_P(
    Table, DocumentNamesTable,
    ::testing::Values(
        NameCase{"the example", QStringLiteral("/opt/Vexmar/Example.IP"),
                 QStringLiteral("Example.IP"), true},
        NameCase{"example in another case", QStringLiteral("/OPT/vexmar/EXAMPLE.ip"),
                 QStringLiteral("EXAMPLE.ip"), true},
        NameCase{"a folder below keeps its own case", QStringLiteral("/opt/VEXMAR/Lists/Office.IP"),
                 QStringLiteral("Lists/Office.IP"), false},
        NameCase{"another folder", QStringLiteral("/home/u/Office.IP"),
                 QStringLiteral("/home/u/Office.IP"), false},
        NameCase{"a folder that only begins the same", QStringLiteral("/opt/Vexmar2/Example.IP"),
                 QStringLiteral("/opt/Vexmar2/Example.IP"), false},
        NameCase{"bare name", QStringLiteral("noname.IP"), QStringLiteral("noname.IP"), false},
        NameCase{"bare example", QStringLiteral("Example.IP"), QStringLiteral("Example.IP"), false},
        NameCase{"example with a trailing blank", QStringLiteral("/opt/Vexmar/Example.IP "),
                 QStringLiteral("Example.IP "), false}),
    TestSupport::NamedRow());

// Only a to z fold: accented letters must match exactly, while the ASCII around them folds.
TEST(DocumentNames, NonAsciiLettersAreComparedUnchanged)
{
    const QString appDir = QStringLiteral(u"/home/\u00E9va/Net/");
    EXPECT_EQ(DocumentNames::captionFor(appDir, QStringLiteral(u"/HOME/\u00E9VA/net/a.IP")),
              DocumentNames::captionPrefix() + QStringLiteral("a.IP"));
    // U+00C9 is the capital of U+00E9 but lies outside ASCII, so the folder doesn't match and the
    // caption keeps the full path.
    EXPECT_EQ(DocumentNames::captionFor(appDir, QStringLiteral(u"/home/\u00C9va/Net/a.IP")),
              DocumentNames::captionPrefix() + QStringLiteral(u"/home/\u00C9va/Net/a.IP"));
    EXPECT_TRUE(
        DocumentNames::isReservedExample(appDir, QStringLiteral(u"/HOME/\u00E9VA/NET/example.ip")));
    EXPECT_FALSE(
        DocumentNames::isReservedExample(appDir, QStringLiteral(u"/home/\u00C9va/Net/Example.IP")));
    EXPECT_EQ(DocumentNames::upperAscii(u"a\u00E9z\u0131{"), QStringLiteral(u"A\u00E9Z\u0131{"));
}

struct StartCase
{
    const char *name;
    QString fileName;
    QString expected; // "{TMP}" stands for a folder that is there
};

void PrintTo(const StartCase &c, std::ostream *os)
{
    *os << c.name;
}

class DialogStartTable : public ::testing::TestWithParam<StartCase>
{};

// The file dialogs start in the current list's folder, never in the program's through the
// example or the current folder through a bare name.
TEST_P(DialogStartTable, StartsInTheListsFolderElseHome)
{
    // The placeholder is filled in at run time because the temporary folder differs between
    // machines, and the first case needs a folder that really exists.
    const QString tmp = QDir::tempPath();
    QString fileName = GetParam().fileName;
    QString expected = GetParam().expected;
    fileName.replace(QStringLiteral("{TMP}"), tmp);
    expected.replace(QStringLiteral("{TMP}"), tmp);
    // Home is passed without a trailing slash, and the expected paths have exactly one before the
    // file name. When the folder is refused, the file name survives: "/no/such/folder/a.IP"
    // becomes "/home/u/a.IP".
    EXPECT_EQ(DocumentNames::dialogStartPath(fileName, AppDir + QStringLiteral("Example.IP"),
                                             QStringLiteral("/home/u")),
              expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DialogStartTable,
    ::testing::Values(
        StartCase{"a list of the user's", QStringLiteral("{TMP}/office.IP"),
                  QStringLiteral("{TMP}/office.IP")},
        StartCase{"a new list", QStringLiteral("noname.IP"), QStringLiteral("/home/u/noname.IP")},
        StartCase{"the example beside the program", QStringLiteral("/opt/Vexmar/Example.IP"),
                  QStringLiteral("/home/u/Example.IP")},
        StartCase{"the example in another case", QStringLiteral("/OPT/vexmar/example.ip"),
                  QStringLiteral("/home/u/example.ip")},
        StartCase{"a list whose folder is gone", QStringLiteral("/no/such/folder/a.IP"),
                  QStringLiteral("/home/u/a.IP")}),
    TestSupport::NamedRow());

TEST(DocumentNames, ThePrefixIsTwentyFiveCharacters)
{
    // Counted out: "OSTRAN " is 7, "Vexmar" makes 13, two blanks 15, "v0.97" 20, two blanks 22,
    // the dash 23 and the last two blanks 25.
    EXPECT_EQ(DocumentNames::captionPrefix().size(), 25);
    EXPECT_EQ(DocumentNames::reservedExamplePath(AppDir), QStringLiteral("/opt/Vexmar/Example.IP"));
}

} // namespace
