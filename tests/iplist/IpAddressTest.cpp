// Addresses as values: which texts are addresses, their one text form, equality as addresses.
#include "iplist/IpAddress.h"
#include "support/RowName.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// One row of the text table. A family of None marks a text that must be refused; written is then
// never compared, which is why those rows leave it empty.
struct TextCase
{
    const char *name;
    const char *text;
    IpAddress::Family family;
    const char *written; // text() of the address; unused for no address
};

// gtest finds this overload by argument-dependent lookup, so a failure shows the row's name
// instead of the raw bytes of the struct.
void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.name;
}

class IpAddressText : public ::testing::TestWithParam<TextCase>
{};

TEST_P(IpAddressText, ReadsAndWritesTheAddress)
{
    const TextCase &c = GetParam();
    const IpAddress address = IpAddress::fromText(QString::fromUtf8(c.text));
    // An assertion that ends the case: the branch below is chosen by the expected family, so its
    // checks mean nothing once the parsed family differs.
    ASSERT_EQ(address.family(), c.family) << c.text;
    // A refused text must give the null address, whose text is empty. The early return keeps such
    // rows away from the written form and the read-back, which apply to real addresses.
    if (c.family == IpAddress::Family::None) {
        EXPECT_TRUE(address.isNull());
        EXPECT_EQ(address.text(), QString());
        return;
    }
    EXPECT_EQ(address.text().toStdString(), c.written);
    // The written form is read back as the same address.
    EXPECT_EQ(IpAddress::fromText(address.text()), address);
}

using F = IpAddress::Family;
INSTANTIATE_TEST_SUITE_P(
    Texts, IpAddressText,
    ::testing::Values(
        TextCase{"IPv4", "198.18.1.10", F::IPv4, "198.18.1.10"},
        TextCase{"IPv4 zeros and top", "0.0.0.0", F::IPv4, "0.0.0.0"},
        TextCase{"IPv4 all ones", "255.255.255.255", F::IPv4, "255.255.255.255"},
        TextCase{"IPv4 leading zero refused", "127.0.0.01", F::None, ""},
        TextCase{"IPv4 past 255", "127.0.0.256", F::None, ""},
        TextCase{"IPv4 three parts", "127.0.1", F::None, ""},
        TextCase{"IPv4 with a blank", " 127.0.0.1", F::None, ""},
        TextCase{"IPv4 with a zone", "127.0.0.1%lo", F::None, ""},
        TextCase{"loopback", "::1", F::IPv6, "::1"}, TextCase{"unspecified", "::", F::IPv6, "::"},
        TextCase{"compressed", "2001:db8::1", F::IPv6, "2001:db8::1"},
        TextCase{"full with leading zeros", "2001:0DB8:0000:0000:0000:0000:0000:0001", F::IPv6,
                 "2001:db8::1"},
        TextCase{"upper case", "2001:DB8:0::A", F::IPv6, "2001:db8::a"},
        TextCase{"longest zero run wins", "2001:db8:0:0:1:0:0:0", F::IPv6, "2001:db8:0:0:1::"},
        TextCase{"first of equal runs", "2001:0:0:1:0:0:1:1", F::IPv6, "2001::1:0:0:1:1"},
        TextCase{"lone zero group stays", "2001:db8:0:1:1:1:1:1", F::IPv6, "2001:db8:0:1:1:1:1:1"},
        TextCase{"run at the end", "fe80::", F::IPv6, "fe80::"},
        TextCase{"mapped IPv4", "::ffff:198.18.1.10", F::IPv6, "::ffff:198.18.1.10"},
        TextCase{"mapped written in hex", "::FFFF:c612:10a", F::IPv6, "::ffff:198.18.1.10"},
        TextCase{"dotted tail of a full form", "1:2:3:4:5:6:1.2.3.4", F::IPv6,
                 "1:2:3:4:5:6:102:304"},
        TextCase{"link-local with a zone", "fe80::1%veth0", F::IPv6, "fe80::1%veth0"},
        TextCase{"numeric zone", "fe80::1%2", F::IPv6, "fe80::1%2"},
        TextCase{"empty zone", "fe80::1%", F::None, ""},
        TextCase{"zone with a blank", "fe80::1%a b", F::None, ""},
        TextCase{"two gaps", "2001::db8::1", F::None, ""},
        TextCase{"nine groups", "1:2:3:4:5:6:7:8:9", F::None, ""},
        TextCase{"seven groups without a gap", "1:2:3:4:5:6:7", F::None, ""},
        TextCase{"gap among eight groups", "1:2:3:4::5:6:7:8", F::None, ""},
        TextCase{"five hex digits", "2001:db8::12345", F::None, ""},
        TextCase{"not hex", "2001:db8::g", F::None, ""},
        TextCase{"single colon at the start", ":1::2", F::None, ""},
        TextCase{"single colon at the end", "1::2:", F::None, ""},
        TextCase{"dotted tail not last", "::1.2.3.4:1", F::None, ""},
        TextCase{"dotted head", "1.2.3.4::", F::None, ""},
        TextCase{"bracketed", "[::1]", F::None, ""}, TextCase{"name", "localhost", F::None, ""},
        TextCase{"empty", "", F::None, ""}),
    TestSupport::NamedRow());

// A pair of texts and whether their addresses are equal. Both texts have to be ones that parse:
// two refused texts would each give the null address and so compare equal, whatever the row meant
// to show.
struct EqualCase
{
    const char *name;
    const char *a;
    const char *b;
    bool equal;
};

void PrintTo(const EqualCase &c, std::ostream *os)
{
    *os << c.name;
}

class IpAddressEquality : public ::testing::TestWithParam<EqualCase>
{};

// Only the parsed values meet in the comparison, so spelling drops out: upper case, leading zeros
// and the place of the gap make no difference, but family and zone do.
TEST_P(IpAddressEquality, ComparesAddressesNotTexts)
{
    const EqualCase &c = GetParam();
    EXPECT_EQ(IpAddress::fromText(QString::fromUtf8(c.a)) ==
                  IpAddress::fromText(QString::fromUtf8(c.b)),
              c.equal);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, IpAddressEquality,
    ::testing::Values(EqualCase{"case and zero groups", "2001:db8::1", "2001:DB8:0::1", true},
                      EqualCase{"full and compressed", "::1", "0:0:0:0:0:0:0:1", true},
                      EqualCase{"other host", "2001:db8::1", "2001:db8::2", false},
                      EqualCase{"zone counts", "fe80::1%veth0", "fe80::1", false},
                      EqualCase{"other zone", "fe80::1%veth0", "fe80::1%veth1", false},
                      EqualCase{"mapped is not IPv4", "::ffff:127.0.0.1", "127.0.0.1", false},
                      EqualCase{"IPv4", "127.0.0.1", "127.0.0.1", true}),
    TestSupport::NamedRow());

TEST(IpAddress, IPv4KeepsItsNumberAndNoAddressIsNone)
{
    // The number holds the first octet in its highest byte: 7F, 00, 00, 01 reads as 127.0.0.1.
    const IpAddress v4 = IpAddress::fromIPv4(0x7F000001);
    EXPECT_TRUE(v4.isIPv4());
    EXPECT_EQ(v4.toIPv4(), 0x7F000001u);
    EXPECT_EQ(v4.text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(v4, IpAddress::fromText(u"127.0.0.1"));
    EXPECT_NE(v4, IpAddress());
    EXPECT_EQ(IpAddress::fromText(u"::1").toIPv4(), 0u);
    EXPECT_TRUE(IpAddress().isNull());
    EXPECT_EQ(IpAddress(), IpAddress());
}

// The text form is the system formatter's, over addresses with every shape of zero runs.
TEST(IpAddress, WritesIPv6AsTheSystemFormatterDoes)
{
    // The fixed seed gives the same addresses on every run, so a mismatch can be reproduced.
    std::mt19937 random(22);
    for (int i = 0; i < 20000; ++i) {
        IpAddress::Bytes6 bytes{};
        for (std::size_t group = 0; group < 8; ++group) {
            // Mostly zero groups, so that runs of every length and place occur.
            const unsigned value = random() % 3 == 0 ? random() & 0xFFFF : 0;
            // Network order, high byte first, as inet_ntop expects: a group of 0x0DB8 is stored as
            // 0D, then B8.
            bytes[2 * group] = quint8(value >> 8);
            bytes[2 * group + 1] = quint8(value);
        }
        if (random() % 8 == 0) {
            // Bytes 10 and 11 are the sixth group. The five groups before it may already hold
            // random values, so they are cleared to complete the mapped prefix; the last four
            // bytes keep what the loop gave them and form the IPv4 part.
            bytes[10] = bytes[11] = 0xFF; // IPv4-mapped, now and then
            std::fill(bytes.begin(), bytes.begin() + 10, 0);
        }
        in6_addr raw;
        // Copies all 16 bytes of the system's structure, so Bytes6 must hold at least that many.
        std::memcpy(&raw, bytes.data(), sizeof raw);
        char expected[INET6_ADDRSTRLEN];
        // A null result would leave no usable text in expected, so the test stops before comparing
        // with it.
        ASSERT_NE(inet_ntop(AF_INET6, &raw, expected, sizeof expected), nullptr);
        const IpAddress address = IpAddress::fromIPv6(bytes);
        // Asserting instead of expecting ends the loop at the first difference; otherwise one
        // formatting mistake could report thousands of failures.
        ASSERT_EQ(address.text().toStdString(), expected);
        // Reads the system's own text back, so the parser is tested against a formatter other than
        // text().
        ASSERT_EQ(IpAddress::fromText(QString::fromLatin1(expected)), address) << expected;
    }
}

} // namespace
