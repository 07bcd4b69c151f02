// The generator's arithmetic: the rectangle of addresses with its subnet breaks, checked
// against a plain expansion, the widening to a subnet and the mask text.
#include "generator/AddressRange.h"

#include "support/RowName.h"
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

using Generator::GenRange;

const quint32 Mask24 = 0xFFFFFF00u;
const quint32 Mask23 = 0xFFFFFE00u;
const quint32 Mask26 = 0xFFFFFFC0u;
const quint32 Mask28 = 0xFFFFFFF0u;

// The same lines from another angle: every (third, fourth) pair in order, kept when both lie
// between the ends, with a ";" where the address is a multiple of the subnet's size.
QStringList naiveLines(const GenRange &r, int prefix)
{
    const quint64 block = quint64(1) << (32 - prefix);
    QStringList lines{QStringLiteral(";")};
    for (int x3 = 0; x3 < 256; ++x3) {
        for (int x4 = 0; x4 < 256; ++x4) {
            if (x3 < std::min(r.c, r.c2) || x3 > std::max(r.c, r.c2) || x4 < std::min(r.d, r.d2) ||
                x4 > std::max(r.d, r.d2))
                continue;
            const quint64 v =
                quint64(r.a) * 16777216 + quint64(r.b) * 65536 + quint64(x3) * 256 + x4;
            if (v % block == 0)
                lines.append(QStringLiteral(";"));
            lines.append(QStringLiteral("%1.%2.%3.%4").arg(r.a).arg(r.b).arg(x3).arg(x4));
        }
    }
    return lines;
}

quint32 prefixMask(int prefix)
{
    return prefix == 0 ? 0u : ~quint32(0) << (32 - prefix);
}

TEST(AddressRange, MatchesAPlainExpansionOverManyRangesAndMasks)
{
    QRandomGenerator random(7);
    const std::vector<GenRange> fixed = {{192, 168, 0, 0, 0, 0},    {10, 0, 0, 0, 1, 255},
                                         {192, 168, 1, 200, 2, 10}, {172, 16, 5, 255, 3, 0},
                                         {0, 0, 0, 0, 0, 0},        {255, 255, 255, 255, 255, 255}};
    for (int prefix : {0, 8, 16, 20, 22, 23, 24, 25, 26, 27, 28, 30, 31, 32}) {
        std::vector<GenRange> ranges = fixed;
        for (int i = 0; i < 4; ++i) {
            ranges.push_back(GenRange::fromFields(random.bounded(256), random.bounded(256),
                                                  random.bounded(256), random.bounded(256),
                                                  random.bounded(256), random.bounded(256)));
        }
        for (const GenRange &range : ranges) {
            EXPECT_EQ(Generator::generateLines(range, prefixMask(prefix)),
                      naiveLines(range, prefix))
                << "/" << prefix << " " << range.a << "." << range.b << "." << range.c << "."
                << range.d << " to " << range.c2 << "." << range.d2;
        }
    }
}

TEST(AddressRange, TheLayoutValuesGiveTwoSemicolonsAndOneAddress)
{
    EXPECT_EQ(Generator::generateLines({192, 168, 0, 0, 0, 0}, Generator::DefaultGenMask),
              QStringList({";", ";", "192.168.0.0"}));
}

TEST(AddressRange, TwoSubnetsUnderSlash24)
{
    const QStringList lines = Generator::generateLines({10, 0, 0, 0, 1, 255}, Mask24);
    ASSERT_EQ(lines.size(), 515);
    EXPECT_EQ(lines.mid(0, 3), QStringList({";", ";", "10.0.0.0"}));
    EXPECT_EQ(lines[257], QStringLiteral("10.0.0.255"));
    EXPECT_EQ(lines.mid(258, 2), QStringList({";", "10.0.1.0"}));
    EXPECT_EQ(lines.last(), QStringLiteral("10.0.1.255"));
}

TEST(AddressRange, ARectangleNotARun)
{
    const QStringList lines = Generator::generateLines({192, 168, 1, 200, 2, 10}, Mask24);
    EXPECT_EQ(lines.size(), 383);
    EXPECT_EQ(lines.mid(0, 3), QStringList({";", "192.168.1.10", "192.168.1.11"}));
    EXPECT_EQ(lines[191], QStringLiteral("192.168.1.200"));
    EXPECT_EQ(lines[192], QStringLiteral("192.168.2.10"));
    EXPECT_EQ(lines.last(), QStringLiteral("192.168.2.200"));
    EXPECT_EQ(Generator::generateLines({192, 168, 1, 200, 2, 10}, Mask28).size(), 407);
}

TEST(AddressRange, EndsGivenTheWrongWayRoundAreSwapped)
{
    EXPECT_EQ(Generator::generateLines({10, 1, 5, 9, 4, 8}, Mask24),
              QStringList({";", "10.1.4.8", "10.1.4.9", "10.1.5.8", "10.1.5.9"}));
}

TEST(AddressRange, TheWalkTakesTheMaskAfreshForEveryAddress)
{
    Generator::AddressRectangle walk({10, 0, 0, 14, 0, 17});
    EXPECT_EQ(walk.count(), 4);
    EXPECT_FALSE(walk.next(Mask24).beginsSubnet); // .14
    EXPECT_FALSE(walk.next(Mask24).beginsSubnet); // .15
    const auto step = walk.next(Mask28);          // .16 under the mask chosen meanwhile
    EXPECT_TRUE(step.beginsSubnet);
    EXPECT_EQ(step.address, QStringLiteral("10.0.0.16"));
    EXPECT_FALSE(walk.atEnd());
    EXPECT_EQ(walk.next(Mask28).address, QStringLiteral("10.0.0.17"));
    EXPECT_TRUE(walk.atEnd());
}

TEST(AddressRange, FieldsCountWithTheirLowEightBits)
{
    EXPECT_EQ(GenRange::fromFields(300, -1, 256, 255, 511, 0), GenRange({44, 255, 0, 255, 255, 0}));
}

struct SetCase
{
    const char *name;
    GenRange fields;
    quint32 mask;
    GenRange expected;
    int lines; // lines Generate then writes under the same mask
};

class SetToSubnet : public ::testing::TestWithParam<SetCase>
{};

TEST_P(SetToSubnet, SpansTheSubnetAroundTheStartAddress)
{
    const GenRange set = Generator::setToSubnet(GetParam().fields, GetParam().mask);
    EXPECT_EQ(set, GetParam().expected);
    EXPECT_EQ(Generator::generateLines(set, GetParam().mask).size(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SetToSubnet,
    ::testing::Values(
        SetCase{"a slash 26 around the start",
                {192, 168, 1, 77, 9, 9},
                Mask26,
                {192, 168, 1, 64, 1, 127},
                66},
        SetCase{"a slash 23 spans two third fields",
                {192, 168, 3, 5, 0, 0},
                Mask23,
                {192, 168, 2, 0, 3, 255},
                514},
        SetCase{"a slash 24", {10, 20, 30, 40, 0, 0}, Mask24, {10, 20, 30, 0, 30, 255}, 258},
        // The first two fields stay whatever the mask; the rest follow it.
        SetCase{"a slash 8 keeps the first two fields",
                {10, 20, 30, 40, 0, 0},
                0xFF000000u,
                {10, 20, 0, 0, 255, 255},
                65537},
        SetCase{"a slash 32 is the start alone",
                {10, 20, 30, 40, 0, 0},
                0xFFFFFFFFu,
                {10, 20, 30, 40, 30, 40},
                3}),
    TestSupport::NamedRow());

TEST(AddressRange, ASlash23RunHasItsSemicolonsOnlyFirst)
{
    const QStringList lines = Generator::generateLines({192, 168, 2, 0, 3, 255}, Mask23);
    EXPECT_EQ(lines.count(QStringLiteral(";")), 2);
    EXPECT_EQ(lines.mid(0, 3), QStringList({";", ";", "192.168.2.0"}));
}

TEST(AddressRange, TheComboHoldsTheSevenMaskLines)
{
    EXPECT_EQ(Generator::maskLines(),
              QStringList({"255.255.255.240  /  28 (16 IP)", "255.255.255.224  /  27 (32 IP)",
                           "255.255.255.192  /  26 (64 IP)", "255.255.255.128  /  25 (128 IP)",
                           "255.255.255.0    /  24 (256 IP)", "255.255.254.0    /  23 (512 IP)",
                           "255.255.252.0    /  22 (1024 IP)"}));
    const std::vector<quint32> masks = {0xFFFFFFF0, 0xFFFFFFE0, 0xFFFFFFC0, 0xFFFFFF80,
                                        0xFFFFFF00, 0xFFFFFE00, 0xFFFFFC00};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Generator::readMaskText(Generator::maskLines()[i]), masks[i]);
}

struct MaskCase
{
    const char *name;
    const char16_t *text;
    std::optional<quint32> expected;
};

class ReadMaskText : public ::testing::TestWithParam<MaskCase>
{};

TEST_P(ReadMaskText, FourDottedWholeNumbersBeforeTheSlash)
{
    EXPECT_EQ(Generator::readMaskText(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadMaskText,
    ::testing::Values(
        MaskCase{"dotted mask", u"255.255.255.0", 0xFFFFFF00u},
        MaskCase{"blanks around", u"  255.255.255.0\t", 0xFFFFFF00u},
        MaskCase{"anything after the slash", u"255.255.255.0/anything", 0xFFFFFF00u},
        MaskCase{"a combo line and a second slash", u"255.255.255.0  /  24 / 2", 0xFFFFFF00u},
        MaskCase{"blanks around the dots", u"255 . 255 . 255 . 0", 0xFFFFFF00u},
        MaskCase{"need not be contiguous", u"0.255.0.255", 0x00FF00FFu},
        MaskCase{"low 8 bits of each field", u"511.255.255.-1", 0xFFFFFFFFu},
        MaskCase{"plus sign", u"+255.255.255.192", 0xFFFFFFC0u},
        MaskCase{"three fields", u"255.255.255", std::nullopt},
        MaskCase{"two fields", u"255.255", std::nullopt}, MaskCase{"empty", u"", std::nullopt},
        MaskCase{"slash alone", u"/24", std::nullopt},
        MaskCase{"empty last field", u"255.255.255.", std::nullopt},
        MaskCase{"empty first field", u".255.255.0", std::nullopt},
        MaskCase{"empty inner field", u"255..255.0", std::nullopt},
        MaskCase{"five fields", u"255.255.255.0.0", std::nullopt},
        MaskCase{"word field", u"255.255.255.x", std::nullopt},
        MaskCase{"hex field", u"255.255.255.$F0", std::nullopt},
        MaskCase{"field beyond any number", u"255.255.255.99999999999", std::nullopt}),
    TestSupport::NamedRow());

} // namespace
