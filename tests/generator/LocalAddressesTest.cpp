// Local IP: the reading of the machine's addresses into the fields, piece by piece.
#include "generator/LocalAddresses.h"

#include "support/RowName.h"
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using Fields = std::array<std::optional<int>, 6>;
// Stands for a field that the reading did not set, as distinct from one set to 0.
constexpr std::nullopt_t none = std::nullopt;

struct LocalCase
{
    const char *name;
    QStringList addresses;
    // The addresses expected in the pane, without the two lines that Local IP writes ahead of
    // them.
    QStringList lines;
    // In the order of the six fields; the last two repeat the third and fourth octets.
    Fields fields;
    QString error;
};

void PrintTo(const LocalCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReadLocalAddresses : public ::testing::TestWithParam<LocalCase>
{};

// Calls the reading by itself, without widgets, so the outcome shows which fields were set and
// which were left alone.
TEST_P(ReadLocalAddresses, PieceByPieceAsWritten)
{
    const Generator::LocalIpOutcome outcome = Generator::readLocalAddresses(GetParam().addresses);
    EXPECT_EQ(outcome.lines, GetParam().lines);
    EXPECT_EQ(outcome.fields, GetParam().fields);
    EXPECT_EQ(outcome.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadLocalAddresses,
    ::testing::Values(
        LocalCase{"none", {}, {}, {none, none, none, none, none, none}, {}},
        LocalCase{"one", {"192.168.1.5"}, {"192.168.1.5"}, {192, 168, 1, 5, 1, 5}, {}},
        LocalCase{"loopback last is read but not listed",
                  {"10.0.0.7", "127.0.0.1"},
                  {"10.0.0.7"},
                  {127, 0, 0, 1, 0, 1},
                  {}},
        LocalCase{"no dot passed over",
                  {"10.1.2.3", "nodots"},
                  {"10.1.2.3", "nodots"},
                  {10, 1, 2, 3, 2, 3},
                  {}},
        LocalCase{"leading dot passed over",
                  {".1.2.3"},
                  {".1.2.3"},
                  {none, none, none, none, none, none},
                  {}},
        LocalCase{"stopped early keeps what it set",
                  {"10.1.2.3", "172.16..9"},
                  {"10.1.2.3", "172.16..9"},
                  {172, 16, 2, 3, 2, 3},
                  {}},
        LocalCase{
            "three pieces only", {"10.20.30"}, {"10.20.30"}, {10, 20, none, none, none, none}, {}},
        LocalCase{
            "clamped as the field clamps", {"300.2.3.4"}, {"300.2.3.4"}, {255, 2, 3, 4, 3, 4}, {}},
        LocalCase{"a piece that is no number ends it",
                  {"10.x.1.1", "1.2.3.4"},
                  {"10.x.1.1"},
                  {10, none, none, none, none, none},
                  "'x' is not a valid integer value"},
        LocalCase{"an empty fourth piece",
                  {"1.2.3."},
                  {"1.2.3."},
                  {1, 2, 3, none, 3, none},
                  "'' is not a valid integer value"},
        LocalCase{"a fifth piece",
                  {"1.2.3.4.5"},
                  {"1.2.3.4.5"},
                  {1, 2, 3, none, 3, none},
                  "'4.5' is not a valid integer value"}),
    TestSupport::NamedRow());

// Asking the resolver is only safe where the host name is answered from the hosts file;
// elsewhere the question could leave the machine.
TEST(LocalAddressList, GivesTheHostNamesAddressesOnceEachAsDottedText)
{
    char name[256] = {};
    // One byte less than the buffer is offered, so the zero at the end survives even a name that
    // fills the rest.
    ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
    QFile hosts(QStringLiteral("/etc/hosts"));
    if (!hosts.open(QIODevice::ReadOnly) ||
        !QString::fromUtf8(hosts.readAll())
             .contains(QRegularExpression(QStringLiteral("\\s") +
                                          QRegularExpression::escape(QString::fromUtf8(name)) +
                                          QStringLiteral("(\\s|$)"))))
        GTEST_SKIP() << "the host name is not in /etc/hosts";
    const QStringList addresses = Generator::LocalAddressList();
    // An empty list would pass the loop below without a single check.
    ASSERT_FALSE(addresses.isEmpty());
    // Checks the form only, not that each number is at most 255; IPv6 text does not match.
    const QRegularExpression dotted(QStringLiteral("^\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
    for (const QString &address : addresses) {
        EXPECT_TRUE(dotted.match(address).hasMatch()) << address.toStdString();
        EXPECT_EQ(addresses.count(address), 1);
    }
}

} // namespace
