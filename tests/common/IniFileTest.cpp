// The INI module: reading by the profile rules, the quote rule, the order of writing, the
// emptying of a section, whole-file writes and input that is no INI file.
#include "common/IniFile.h"

#include "TempFileTest.h"
#include "support/RowName.h"
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each line serves one or more rows of the table below. FormVersion stands twice, as 54 and 99,
// and TForm_Main has a second copy, to show that the first of each wins. One section ends its
// lines with a bare LF, the others with CR LF, so both must be taken in the same text.
const QString Sample = QStringLiteral("stray=before any section\r\n"
                                      "[TForm_Main]\r\n"
                                      "FormVersion=54\r\n"
                                      "  Spaced Key  =   padded value   \r\n"
                                      "Double=\"quoted\"\r\n"
                                      "Single='quoted'\r\n"
                                      "Mixed=\"quoted'\r\n"
                                      "Inner=a \"b\" c\r\n"
                                      "Empty=\r\n"
                                      "garbage line without equals\r\n"
                                      "=no key\r\n"
                                      "; comment=not a key\r\n"
                                      "FormVersion=99\r\n"
                                      "[tform_main.listview_columns]\n"
                                      "Item0_Width=120\n"
                                      "[TForm_Main]\r\n"
                                      "Later=only in the second copy\r\n"
                                      "[Broken\r\n"
                                      "AfterBroken=1\r\n");

struct ReadCase
{
    const char *name;
    const char *section;
    const char *key;
    // An empty string is a different expectation from nullptr: the key is there and its value is
    // empty, so the default must not be given.
    const char *expected; // nullptr: the default
};

void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.section << "/" << c.key;
}

class IniRead : public ::testing::TestWithParam<ReadCase>
{};

TEST_P(IniRead, FollowsTheProfileRules)
{
    IniFile ini;
    ini.parse(Sample);
    // The default is a text that the sample does not contain, so a missing key can be told from
    // one with an empty value.
    const QString value =
        ini.readString(QString::fromUtf8(GetParam().section), QString::fromUtf8(GetParam().key),
                       QStringLiteral("<default>"));
    EXPECT_EQ(value, GetParam().expected ? QString::fromUtf8(GetParam().expected)
                                         : QStringLiteral("<default>"));
}

// Quotes are dropped only as a pair of the same kind around the whole value: "quoted" and 'quoted'
// both read as quoted, while a value that opens with a double quote and closes with a single one
// keeps both.
INSTANTIATE_TEST_SUITE_P(
    Table, IniRead,
    ::testing::Values(
        ReadCase{"first of two copies of a key wins", "TForm_Main", "FormVersion", "54"},
        ReadCase{"section and key in any case", "TFORM_MAIN", "formversion", "54"},
        ReadCase{"blanks around key and value trimmed", "TForm_Main", "Spaced Key", "padded value"},
        ReadCase{"double quotes dropped", "TForm_Main", "Double", "quoted"},
        ReadCase{"single quotes dropped", "TForm_Main", "Single", "quoted"},
        ReadCase{"mismatched quotes kept", "TForm_Main", "Mixed", "\"quoted'"},
        ReadCase{"inner quotes kept", "TForm_Main", "Inner", "a \"b\" c"},
        ReadCase{"empty value", "TForm_Main", "Empty", ""},
        ReadCase{"missing key gives the default", "TForm_Main", "Missing", nullptr},
        ReadCase{"later copy of a section is not read", "TForm_Main", "Later", nullptr},
        ReadCase{"comment line is no key", "TForm_Main", "; comment", nullptr},
        ReadCase{"line before any section is no key", "TForm_Main", "stray", nullptr},
        ReadCase{"dotted section with lf line ends in any case", "TForm_Main.ListView_Columns",
                 "ITEM0_WIDTH", "120"},
        ReadCase{"missing section gives the default", "Missing", "FormVersion", nullptr},
        ReadCase{"key after a broken section header", "TForm_Main", "AfterBroken", nullptr}),
    TestSupport::NamedRow());

// A value that must survive being written and read again.
struct QuoteCase
{
    const char *name;
    QString value;
};

class QuoteRule : public ::testing::TestWithParam<QuoteCase>
{};

TEST_P(QuoteRule, EveryOneLineValueComesBackAsWritten)
{
    IniFile written;
    written.writeString(u"S", u"Key", GetParam().value);
    // A second object does the reading, so the value has to pass through the bytes and cannot come
    // from what the writer still holds in memory.
    IniFile read;
    read.parse(QString::fromUtf8(written.toBytes()));
    // The default differs from every row, so the empty value passes only if its key was really
    // written. A null QString compares equal to an empty one.
    EXPECT_EQ(read.readString(u"S", u"Key", QStringLiteral("<missing>")), GetParam().value);
}

// These values are at risk because reading trims blanks and drops one pair of matching quotes:
// without extra quotes, " lead" would lose its blank and 'x' would come back as x. The equals sign
// checks that a line is split at its first one only.
INSTANTIATE_TEST_SUITE_P(
    Table, QuoteRule,
    ::testing::Values(QuoteCase{"empty", QString()}, QuoteCase{"plain", QStringLiteral("plain")},
                      QuoteCase{"in double quotes", QStringLiteral("\"x\"")},
                      QuoteCase{"in single quotes", QStringLiteral("'x'")},
                      QuoteCase{"two double quotes", QStringLiteral("\"\"")},
                      QuoteCase{"two single quotes", QStringLiteral("''")},
                      QuoteCase{"one double quote", QStringLiteral("\"")},
                      QuoteCase{"mismatched quotes", QStringLiteral("\"a'")},
                      QuoteCase{"ends in a quote", QStringLiteral("a\"b\"")},
                      QuoteCase{"leading blank", QStringLiteral(" lead")},
                      QuoteCase{"trailing tab", QStringLiteral("trail\t")},
                      QuoteCase{"equals sign", QStringLiteral("a=b")},
                      QuoteCase{"non ascii letter", QStringLiteral(u"Kr\u00E1l")}),
    TestSupport::NamedRow());

TEST(IniFile, QuotesOnlyWhatTheRuleAsks)
{
    // Reading drops one outer pair, so a value already in quotes gets another pair around it: "x"
    // is written as ""x"" and comes back as "x".
    EXPECT_EQ(IniFile::quoteForWrite(QStringLiteral("\"x\"")), QStringLiteral("\"\"x\"\""));
    // Single quotes are dropped on reading too, so this value needs a pair of double quotes around
    // it.
    EXPECT_EQ(IniFile::quoteForWrite(QStringLiteral("'x'")), QStringLiteral("\"'x'\""));
    // A quote at one end only is no pair and is not dropped on reading, so nothing is added. The
    // same goes for a blank inside a value, as in the next line.
    EXPECT_EQ(IniFile::quoteForWrite(QStringLiteral("\"x")), QStringLiteral("\"x"));
    EXPECT_EQ(IniFile::quoteForWrite(QStringLiteral("C:/a b")), QStringLiteral("C:/a b"));
}

TEST(IniFile, WritesKeysInTheOrderFirstWrittenWithCrLf)
{
    IniFile ini;
    ini.writeString(u"TForm_Main", u"FormVersion", QStringLiteral("54"));
    ini.writeString(u"TForm_Main", u"Flags", QStringLiteral("0"));
    ini.writeString(u"TForm_Main.ListView_Columns", u"Item0_Width", QStringLiteral("120"));
    // Names match in any case, so this replaces the value 54 where it stands; the line keeps its
    // place and the spelling of the first write.
    ini.writeString(u"tform_main", u"FORMVERSION", QStringLiteral("55"));
    // A new key joins the end of its own section, ahead of the section that follows, and not the
    // end of the file.
    ini.writeString(u"TForm_Main", u"Visible", QStringLiteral("0"));
    EXPECT_EQ(ini.toBytes(), QByteArray("[TForm_Main]\r\nFormVersion=55\r\nFlags=0\r\nVisible=0\r\n"
                                        "[TForm_Main.ListView_Columns]\r\nItem0_Width=120\r\n"));
}

TEST(IniFile, AnEmptiedSectionIsWrittenAfreshAtTheEnd)
{
    IniFile ini;
    // Cols stands twice, in different case and with B in between, so erasing has to find both
    // copies.
    ini.parse(
        QStringLiteral("[A]\nx=1\n[Cols]\nItem0_Width=1\nItem1_Width=2\n[B]\ny=2\n[cols]\nz=3\n"));
    ini.eraseSection(u"COLS");
    EXPECT_EQ(ini.readString(u"Cols", u"Item1_Width", QStringLiteral("gone")),
              QStringLiteral("gone"));
    // If only the first copy were erased, the second would become the one that is read, and z
    // would turn up with the value 3.
    EXPECT_EQ(ini.readString(u"Cols", u"z", QStringLiteral("gone")), QStringLiteral("gone"));
    ini.writeString(u"Cols", u"Item0_Width", QStringLiteral("7"));
    // The section comes after B instead of in its old place, and holds just the key written since.
    EXPECT_EQ(ini.sections(), QStringList({"A", "B", "Cols"}));
    EXPECT_EQ(ini.keys(u"cols"), QStringList({"Item0_Width"}));
    EXPECT_EQ(ini.readString(u"B", u"y", QString()), QStringLiteral("2"));
}

TEST(IniFile, KeepsLinesItDoesNotUnderstand)
{
    IniFile ini;
    ini.parse(QStringLiteral("; made by hand\r\n[A]\r\n; note\r\nx=1\r\nnonsense\r\n"));
    // Only the line of x may change; the comments and the line without an equals sign keep their
    // text and their places.
    ini.writeString(u"A", u"x", QStringLiteral("2"));
    EXPECT_EQ(ini.toBytes(), QByteArray("; made by hand\r\n[A]\r\n; note\r\nx=2\r\nnonsense\r\n"));
}

TEST(IniFile, ALineBreakInAValueCannotMakeASecondLine)
{
    IniFile ini;
    // Written as it is, this value would end its line and open a section B. Each CR and each LF
    // becomes one blank instead, so CR LF leaves two blanks after the 1 and the lone LF leaves one
    // before the y.
    ini.writeString(u"A", u"x", QStringLiteral("1\r\n[B]\ny=2"));
    IniFile read;
    read.parse(QString::fromUtf8(ini.toBytes()));
    EXPECT_EQ(read.sections(), QStringList({"A"}));
    EXPECT_EQ(read.readString(u"A", u"x", QString()), QStringLiteral("1  [B] y=2"));
}

TEST(IniFile, GarbageAndHugeInputReadWithoutHarm)
{
    // The fixed seed gives the same texts in each run, so a round that fails can be repeated.
    QRandomGenerator random(20240601);
    for (int round = 0; round < 200; ++round) {
        QString text;
        const int size = random.bounded(400);
        for (int i = 0; i < size; ++i) {
            static const char16_t pieces[] = u"[]=;\"' \r\nab\t";
            // Two characters in three come from the twelve that matter to the format, to form
            // sections, keys and quotes often. The others stay below the surrogates, as half a
            // pair would not survive UTF-8, and start at 1, which leaves NUL out.
            text.append(random.bounded(3) == 0 ? QChar(char16_t(random.bounded(1, 0xD7FF)))
                                               : QChar(pieces[random.bounded(12)]));
        }
        IniFile ini;
        ini.parse(text);
        // The values are not checked here; reading every key of every section only has to come to
        // an end without a crash.
        for (const QString &section : ini.sections()) {
            for (const QString &key : ini.keys(section))
                (void)ini.readString(section, key, QString());
        }
        IniFile again;
        again.parse(QString::fromUtf8(ini.toBytes()));
        // Whatever sections were found in the garbage must be found again after writing, so the
        // output may neither add nor lose a header.
        EXPECT_EQ(again.sections(), ini.sections());
    }
    IniFile huge;
    // A single line of three million characters must come back whole.
    huge.parse(QString(QStringLiteral("[A]\r\nx=") + QString(3'000'000, u'v')));
    EXPECT_EQ(huge.readString(u"A", u"x", QString()).size(), 3'000'000);
}

using IniFiles = TempFileTest;

TEST_F(IniFiles, SavedFileLoadsBackInUtf8)
{
    IniFile ini;
    ini.writeString(u"TForm_Main", u"Edit_File_Text", QStringLiteral(u"/home/\u00E9/Example.IP"));
    ASSERT_TRUE(ini.save(path("Vexmar.INI"))) << ini.errorString().toStdString();
    // The bytes on disk are compared, not just the value read back: the accented letter must be
    // the two UTF-8 bytes C3 A9, and the lines must end in CR LF.
    EXPECT_EQ(get(path("Vexmar.INI")),
              QByteArray("[TForm_Main]\r\nEdit_File_Text=/home/\xC3\xA9/Example.IP\r\n"));
    IniFile loaded;
    ASSERT_TRUE(loaded.load(path("Vexmar.INI")));
    EXPECT_EQ(loaded.readString(u"tform_main", u"edit_file_text", QString()),
              QStringLiteral(u"/home/\u00E9/Example.IP"));
}

TEST_F(IniFiles, AWindowsFileLoadsWithItsAccents)
{
    // The byte E1 followed by a plain l is not valid UTF-8, so the loader has to take the text as
    // a single-byte Windows one, where E1 is the letter U+00E1.
    put(path("w.INI"), "[TForm_Main]\r\nEdit_File_Text=C:\\Listy\\Kr\xE1l.IP\r\n");
    IniFile ini;
    ASSERT_TRUE(ini.load(path("w.INI")));
    EXPECT_EQ(ini.readString(u"TForm_Main", u"Edit_File_Text", QString()),
              QStringLiteral(u"C:\\Listy\\Kr\u00E1l.IP"));
}

TEST_F(IniFiles, WhatCannotBeReadGivesAnEmptyFile)
{
    // The length is given because the text ends in a NUL, which a plain C string would lose: eight
    // characters and the NUL make nine bytes.
    put(path("bin.INI"), QByteArray("[A]\r\nx=1\0", 9));
    // The seven bytes in front of the value take the file just over the limit.
    put(path("big.INI"), "[A]\r\nx=" + QByteArray(IniFile::MaxFileBytes, 'v'));
    for (const QString &file : {path("missing.INI"), path("bin.INI"), path("big.INI")}) {
        IniFile ini;
        // Something is held before the load, so that a failed load is seen to clear it and not
        // merely to leave an empty object empty.
        ini.writeString(u"A", u"x", QStringLiteral("before"));
        EXPECT_FALSE(ini.load(file)) << file.toStdString();
        EXPECT_TRUE(ini.sections().isEmpty());
        EXPECT_FALSE(ini.errorString().isEmpty());
    }
}

TEST_F(IniFiles, ANulInANameOrValueEndsItAndTheFileStaysReadable)
{
    IniFile ini;
    ini.writeString(u"TForm_Main", u"FormVersion", QStringLiteral("54"));
    // The lengths count the NULs, which would otherwise end the literals early. Section, key and
    // value are each cut at their NUL, giving A, x and kept, so the line break and the [B] behind
    // it never reach the file. A NUL in the file would make the load refuse all of it, FormVersion
    // included, as for bin.INI above.
    ini.writeString(QStringView(u"A\0hidden", 8), QStringView(u"x\0y", 3),
                    QStringView(u"kept\0lost\r\n[B]", 14).toString());
    ASSERT_TRUE(ini.save(path("nul.INI"))) << ini.errorString().toStdString();
    IniFile loaded;
    ASSERT_TRUE(loaded.load(path("nul.INI"))) << loaded.errorString().toStdString();
    EXPECT_EQ(loaded.sections(), QStringList({"TForm_Main", "A"}));
    EXPECT_EQ(loaded.readString(u"TForm_Main", u"FormVersion", QString()), QStringLiteral("54"));
    EXPECT_EQ(loaded.readString(u"A", u"x", QString()), QStringLiteral("kept"));
}

TEST_F(IniFiles, AFailedSaveNamesTheFile)
{
    // A folder that has the name of the file to be saved, so there is no file to replace.
    QDir(m_dir.path()).mkdir(QStringLiteral("dir.INI"));
    // Made read-only by its owner: kept whole, for root too.
    put(path("kept.INI"), "[A]\r\nx=old\r\n");
    ASSERT_TRUE(QFile::setPermissions(path("kept.INI"), QFile::ReadOwner | QFile::ReadGroup));
    IniFile ini;
    ini.writeString(u"A", u"x", QStringLiteral("new"));
    // Three ways to fail: the folder is missing, the target is itself a folder, and the target is
    // read-only. The message must hold the full path in each case.
    for (const QString &file : {path("missing/Vexmar.INI"), path("dir.INI"), path("kept.INI")}) {
        EXPECT_FALSE(ini.save(file));
        EXPECT_TRUE(ini.errorString().contains(file)) << ini.errorString().toStdString();
    }
    // The refused save must leave the old content whole, neither emptied nor partly written.
    EXPECT_EQ(get(path("kept.INI")), QByteArray("[A]\r\nx=old\r\n"));
    // Nor may a failed save leave a working file behind. The folder dir.INI is not listed, since
    // only files are asked for.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"kept.INI"});
}

} // namespace
