// The value forms of the settings file, written and read.
#include "common/SettingsValues.h"

#include "support/RowName.h"
#include <gtest/gtest.h>
#include <limits>

namespace {

namespace SV = SettingsValues;

// Checks the conversions between setting values and their text, in both directions, by calling
// free functions that share no state here. Plain tests cover booleans, enumerations, clamping and
// trimming. Integers, numbers and window positions run from tables, each row becoming a named
// test. The functions fail in different ways: most reads answer nothing for bad text, readInteger
// answers zero, and readPosition falls back to a default item by item.
TEST(SettingsValues, BooleanReadsEitherWordInAnyCaseAndNothingElse)
{
    EXPECT_EQ(SV::writeBoolean(true), QStringLiteral("True"));
    EXPECT_EQ(SV::writeBoolean(false), QStringLiteral("False"));
    EXPECT_EQ(SV::readBoolean(u"tRUE"), true);
    EXPECT_EQ(SV::readBoolean(u"FALSE"), false);
    // The whole text has to be the word: "Truex" starts with a valid word and is still refused,
    // and so are the digits 1 and 0.
    for (const char16_t *text : {u"1", u"0", u"yes", u"", u"Truex"})
        EXPECT_EQ(SV::readBoolean(text), std::nullopt);
}

TEST(SettingsValues, EnumerationMatchesNamesWithoutRegardToCase)
{
    const QStringList styles = {"vsIcon", "vsSmallIcon", "vsList", "vsReport"};
    // The number is the index into the list of names, counted from zero, so 3 gives the last of
    // the four.
    EXPECT_EQ(SV::writeEnumeration(styles, 3), QStringLiteral("vsReport"));
    EXPECT_EQ(SV::readEnumeration(u"VSLIST", styles), 2);
    EXPECT_EQ(SV::readEnumeration(u"vsicon", styles), 0);
    EXPECT_EQ(SV::readEnumeration(u"vsDetail", styles), std::nullopt);
}

struct IntegerCase
{
    const char *name;
    const char16_t *text;
    int expected;
};

class ReadInteger : public ::testing::TestWithParam<IntegerCase>
{};

TEST_P(ReadInteger, DecimalOrHexElseZero)
{
    // A zero from readInteger can mean a stored "0" or unusable text. Code that must tell the two
    // apart needs parseInteger, which answers nothing for bad text.
    EXPECT_EQ(SV::readInteger(GetParam().text), GetParam().expected);
}

// The limits differ by base. Hex may fill all 32 bits and is then taken as a bit pattern, so
// $FFFFFFFF becomes -1, while decimal stops at 2147483647 and one more gives 0. A sign goes before
// the hex mark, as in -$10 for -16.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadInteger,
    ::testing::Values(
        IntegerCase{"decimal", u"70", 70}, IntegerCase{"negative", u"-1", -1},
        IntegerCase{"plus sign", u"+5", 5}, IntegerCase{"blanks around", u" 12 ", 12},
        IntegerCase{"dollar hex", u"$1F", 31}, IntegerCase{"0x hex in lower case", u"0x1f", 31},
        IntegerCase{"0X hex in upper case", u"0X10", 16},
        IntegerCase{"negative dollar hex", u"-$10", -16},
        IntegerCase{"hex of all 32 bits wraps to negative", u"$FFFFFFFF", -1},
        IntegerCase{"largest int", u"2147483647", 2147483647},
        IntegerCase{"smallest int", u"-2147483648", std::numeric_limits<int>::min()},
        IntegerCase{"above the largest int gives zero", u"2147483648", 0},
        IntegerCase{"hex above 32 bits gives zero", u"$100000000", 0},
        IntegerCase{"word gives zero", u"word", 0}, IntegerCase{"fraction gives zero", u"12.6", 0},
        IntegerCase{"empty gives zero", u"", 0}, IntegerCase{"dollar alone gives zero", u"$", 0},
        IntegerCase{"0x alone gives zero", u"0x", 0},
        IntegerCase{"inner blank gives zero", u"1 2", 0},
        IntegerCase{"double minus gives zero", u"--1", 0}),
    TestSupport::NamedRow());

TEST(SettingsValues, WholeNumbersWithoutHexRejectHexForms)
{
    // With the flag false, blanks around the number and a minus sign are still accepted; only the
    // two hex prefixes are refused.
    EXPECT_EQ(SV::parseInteger(u" 255 ", false), 255);
    EXPECT_EQ(SV::parseInteger(u"-1", false), -1);
    EXPECT_EQ(SV::parseInteger(u"$FF", false), std::nullopt);
    EXPECT_EQ(SV::parseInteger(u"0xFF", false), std::nullopt);
}

struct NumberCase
{
    const char *name;
    double value;
    const char *text;
};

class WriteNumber : public ::testing::TestWithParam<NumberCase>
{};

TEST_P(WriteNumber, ShortestExactTextWithADot)
{
    const QString text = SV::writeNumber(GetParam().value);
    EXPECT_EQ(text, QString::fromLatin1(GetParam().text));
    // The comparison is exact, with no tolerance: however short the text is, it must lead back to
    // the very same double, as "0.1" does for 0.1.
    EXPECT_EQ(SV::readNumber(text), GetParam().value);
}

// Sizes that settings plausibly hold must come out in plain digits, so 2e9 is written as
// 2000000000, while 1e20 may take an exponent.
INSTANTIATE_TEST_SUITE_P(
    Table, WriteNumber,
    ::testing::Values(NumberCase{"whole", 32, "32"},
                      NumberCase{"million without exponent", 1000000, "1000000"},
                      NumberCase{"negative", -15, "-15"}, NumberCase{"fraction", 12.6, "12.6"},
                      NumberCase{"tenth in its shortest form", 0.1, "0.1"},
                      NumberCase{"two billion without exponent", 2e9, "2000000000"},
                      NumberCase{"large with exponent", 1e20, "1e+20"},
                      NumberCase{"small with exponent", 1.5e-7, "1.5e-07"},
                      NumberCase{"zero", 0.0, "0"}),
    TestSupport::NamedRow());

TEST(SettingsValues, NumberReadsWithADotAndGivesNothingForNoNumber)
{
    EXPECT_EQ(SV::readNumber(u"12.6"), 12.6);
    EXPECT_EQ(SV::readNumber(u" 500 "), 500.0);
    EXPECT_EQ(SV::readNumber(u"-.5"), -0.5);
    EXPECT_EQ(SV::readNumber(u"1E3"), 1000.0);
    // "12,6" shows that a comma is no decimal sign, whatever the locale, and "1e999" that a number
    // too large for a double counts as no number instead of infinity.
    for (const char16_t *text :
         {u"word", u"12,6", u"", u"1e999", u"nan", u"inf", u"0x10", u"1.2.3"})
        EXPECT_EQ(SV::readNumber(text), std::nullopt);
}

TEST(SettingsValues, SpinValuesAreClampedAndRounded)
{
    EXPECT_EQ(SV::clampAndRound(500, 8, 128), 128);
    EXPECT_EQ(SV::clampAndRound(12.6, 8, 128), 13);
    // A half goes up: 12.5 gives 13, where rounding to the even neighbour would give 12. In the
    // next check -1e300 lies far outside the range of int, so it has to be clamped before it can
    // become a whole number.
    EXPECT_EQ(SV::clampAndRound(12.5, 8, 128), 13);
    EXPECT_EQ(SV::clampAndRound(-1e300, 0, 60), 0);
}

TEST(SettingsValues, TextIsTrimmedBothWays)
{
    EXPECT_EQ(SV::writeText(u" /home/a b/x.IP\t"), QStringLiteral("/home/a b/x.IP"));
    // Control characters are trimmed like blanks. The x after \x01 is no hex digit, so it ends the
    // escape and stays a letter of its own.
    EXPECT_EQ(SV::readText(u"\x01x\x1F"), QStringLiteral("x"));
}

struct PositionCase
{
    const char *name;
    const char16_t *text;
    SV::Position expected;
};

class ReadPosition : public ::testing::TestWithParam<PositionCase>
{};

TEST_P(ReadPosition, FourItemsEachWithItsDefault)
{
    // The defaults 1, 2, 3, 4 all differ, so each result shows which places were filled from them.
    EXPECT_EQ(SV::readPosition(GetParam().text, {1, 2, 3, 4}), GetParam().expected);
}

// An item that is no number uses up its place, so "x,20,y,40" gives 1, 20, 3, 40. An empty item
// between two commas does not: in "10,,30" the 30 moves into the second place and the last two
// take their defaults.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadPosition,
    ::testing::Values(
        PositionCase{"four items", u"10,20,630,470", {10, 20, 630, 470}},
        PositionCase{"negative items", u"-1,-1,-1,-1", {-1, -1, -1, -1}},
        PositionCase{"blanks separate", u"10 20  30,40", {10, 20, 30, 40}},
        PositionCase{"comma and blank separate", u"10, 20, 30, 40", {10, 20, 30, 40}},
        PositionCase{
            "two commas are one separator and missing items default", u"10,,30", {10, 30, 3, 4}},
        PositionCase{"empty gives all defaults", u"", {1, 2, 3, 4}},
        PositionCase{"items that are no number default", u"x,20,y,40", {1, 20, 3, 40}},
        PositionCase{"fifth item ignored", u"5,6,7,8,9", {5, 6, 7, 8}}),
    TestSupport::NamedRow());

TEST(SettingsValues, PositionIsWrittenWithCommas)
{
    EXPECT_EQ(SV::writePosition({-1, 0, 1024, 768}), QStringLiteral("-1,0,1024,768"));
}

} // namespace
