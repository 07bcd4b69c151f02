// The system's resolver against the network lab's DNS server, from inside the lab's client
// namespace. The system makes no aliases of DNS answers (of several PTR records it keeps
// one), so the aliased host's line is in the namespace's hosts file.
#include "lookup/LookupRecorder.h"
#include "lookup/QStringPrinter.h"
#include "lookup/SystemResolverBackend.h"
#include "netlab/NetLab.h"
#include "support/RowName.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

class SystemResolverLabTest : public ::testing::Test
{
protected:
    void SetUp() override { VEXMAR_REQUIRE_LAB(); }

    TWSocket socket;
    LookupRecorder recorder{socket};
};

TEST_F(SystemResolverLabTest, NameWithSeveralAddressesGivesEachOnce)
{
    socket.DnsLookup(NetLab::value("NAME_TWIN"));
    ASSERT_TRUE(recorder.waitFor());
    EXPECT_EQ(recorder.codes(), QList<quint16>{0});
    // The system orders them by its own address selection rules, so only the set is known.
    const QStringList results = recorder.lastResults();
    const QStringList expected{NetLab::value("TWIN_A"), NetLab::value("TWIN_B")};
    EXPECT_EQ(results.size(), expected.size()) << results.join(u' ').toStdString();
    EXPECT_EQ(QSet<QString>(results.begin(), results.end()),
              QSet<QString>(expected.begin(), expected.end()));
}

// A name the lab's server denies, and one far longer than DNS carries (true), which the system
// refuses before it asks anybody.
class NotFoundName : public SystemResolverLabTest, public ::testing::WithParamInterface<bool>
{};

TEST_P(NotFoundName, IsNotFound)
{
    const QString tooLong = QString(10'000 - 8, u'a') + QStringLiteral(".invalid");
    socket.DnsLookup(GetParam() ? tooLong : NetLab::value("NAME_MISSING"));
    ASSERT_TRUE(recorder.waitFor());
    EXPECT_EQ(recorder.codes(), QList<quint16>{DnsError::HostNotFound});
    EXPECT_TRUE(recorder.lastResults().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(DeniedOrTooLong, NotFoundName, ::testing::Bool(), [](const auto &info) {
    return info.param ? "far_too_long" : "denied_by_the_server";
});

TEST_F(SystemResolverLabTest, ReverseGivesNameThenAliases)
{
    socket.ReverseDnsLookup(NetLab::value("ALIASED"));
    ASSERT_TRUE(recorder.waitFor());
    EXPECT_EQ(recorder.codes(), QList<quint16>{0});
    const QStringList expected = QStringList{NetLab::value("NAME_ALIASED")} +
                                 NetLab::value("ALIASES").split(u' ', Qt::SkipEmptyParts);
    EXPECT_EQ(recorder.lastResults(), expected);
}

// Which family's addresses a name gives: the asked one first, the other when it has none.
struct FamilyCase
{
    const char *name;
    const char *hostName; // keys of the lab variables
    bool preferIPv6;
    const char *address;
};

void PrintTo(const FamilyCase &c, std::ostream *os)
{
    *os << c.name;
}

class NameFamily : public SystemResolverLabTest, public ::testing::WithParamInterface<FamilyCase>
{};

TEST_P(NameFamily, GivesTheAddressOfTheFamilyItHas)
{
    socket.PreferIPv6 = GetParam().preferIPv6;
    socket.DnsLookup(NetLab::value(GetParam().hostName));
    ASSERT_TRUE(recorder.waitFor());
    EXPECT_EQ(recorder.codes(), QList<quint16>{0});
    EXPECT_EQ(recorder.lastResults(), QStringList{NetLab::value(GetParam().address)});
}

INSTANTIATE_TEST_SUITE_P(
    Lab, NameFamily,
    ::testing::Values(FamilyCase{"both_kinds_IPv4_first", "NAME_FAR", false, "FAR"},
                      FamilyCase{"both_kinds_IPv6_preferred", "NAME_FAR", true, "FAR_6"},
                      FamilyCase{"IPv6_only_name", "NAME_V6ONLY", false, "V6ONLY_6"},
                      FamilyCase{"IPv4_only_name_IPv6_preferred", "NAME_V4ONLY", true, "V4ONLY"}),
    TestSupport::NamedRow());

TEST_F(SystemResolverLabTest, ReverseOfIPv6AddressAsksUnderIp6Arpa)
{
    socket.ReverseDnsLookup(NetLab::value("FAR_6"));
    ASSERT_TRUE(recorder.waitFor());
    EXPECT_EQ(recorder.codes(), QList<quint16>{0});
    EXPECT_EQ(recorder.lastResults(), QStringList{NetLab::value("NAME_FAR")});
}

} // namespace
