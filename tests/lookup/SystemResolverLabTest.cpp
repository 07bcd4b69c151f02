// The system's resolver against the network lab's DNS server, from inside the lab's client
// namespace. The lab tells the names it serves through the environment:
//   VEXMAR_LAB_NAME_MULTI           a name with several A records
//   VEXMAR_LAB_NAME_MULTI_ADDRS     its addresses, separated by commas
//   VEXMAR_LAB_NAME_MISSING         a name of the lab's domain that the server denies
//   VEXMAR_LAB_ADDR_ALIASES         an address whose reverse answer has aliases (a line of
//                                   the namespace's hosts file: the system makes no aliases
//                                   of DNS answers, and of several PTR records it keeps one)
//   VEXMAR_LAB_ADDR_ALIASES_NAMES   that answer: the official name, then the aliases
//   VEXMAR_LAB_NAME_NODATA          (optional) a name with an AAAA record only
// Outside the lab none of them is set and the tests skip; no name is then looked up, since
// it would go to the machine's own DNS server.
#include "lookup/LookupRecorder.h"
#include "lookup/QStringPrinter.h"
#include "lookup/SystemResolverBackend.h"
#include "support/TestSupport.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

QString labValue(const char *name)
{
    return qEnvironmentVariable(name);
}

QStringList labList(const char *name)
{
    return labValue(name).split(u',', Qt::SkipEmptyParts);
}

class SystemResolverLabTest : public ::testing::Test
{
protected:
    // Skips (or fails, where the lab is required) unless the lab gives every named value.
    bool labGives(std::initializer_list<const char *> names)
    {
        for (const char *name : names)
            if (labValue(name).isEmpty()) {
                if (TestSupport::netlabRequired())
                    ADD_FAILURE() << name << " is not set by the network lab";
                return false;
            }
        return true;
    }

    TWSocket socket;
    LookupRecorder recorder{socket};
};

TEST_F(SystemResolverLabTest, NameWithSeveralAddressesGivesEachOnce)
{
    if (!labGives({"VEXMAR_LAB_NAME_MULTI", "VEXMAR_LAB_NAME_MULTI_ADDRS"}))
        GTEST_SKIP() << "no network lab";
    socket.DnsLookup(labValue("VEXMAR_LAB_NAME_MULTI"));
    ASSERT_TRUE(recorder.waitFor());
    EXPECT_EQ(recorder.codes(), QList<quint16>{0});
    // The system orders them by its own address selection rules, so only the set is known.
    const QStringList results = recorder.lastResults();
    const QStringList expected = labList("VEXMAR_LAB_NAME_MULTI_ADDRS");
    EXPECT_EQ(results.size(), expected.size()) << results.join(u' ').toStdString();
    EXPECT_EQ(QSet<QString>(results.begin(), results.end()),
              QSet<QString>(expected.begin(), expected.end()));
}

TEST_F(SystemResolverLabTest, DeniedNameIsNotFound)
{
    if (!labGives({"VEXMAR_LAB_NAME_MISSING"}))
        GTEST_SKIP() << "no network lab";
    socket.DnsLookup(labValue("VEXMAR_LAB_NAME_MISSING"));
    ASSERT_TRUE(recorder.waitFor());
    EXPECT_EQ(recorder.codes(), QList<quint16>{DnsError::HostNotFound});
    EXPECT_TRUE(recorder.lastResults().isEmpty());
}

TEST_F(SystemResolverLabTest, ReverseGivesNameThenAliases)
{
    if (!labGives({"VEXMAR_LAB_ADDR_ALIASES", "VEXMAR_LAB_ADDR_ALIASES_NAMES"}))
        GTEST_SKIP() << "no network lab";
    socket.ReverseDnsLookup(labValue("VEXMAR_LAB_ADDR_ALIASES"));
    ASSERT_TRUE(recorder.waitFor());
    EXPECT_EQ(recorder.codes(), QList<quint16>{0});
    EXPECT_EQ(recorder.lastResults(), labList("VEXMAR_LAB_ADDR_ALIASES_NAMES"));
}

TEST_F(SystemResolverLabTest, NameWithoutIPv4AddressHasNoData)
{
    if (labValue("VEXMAR_LAB_NAME_NODATA").isEmpty())
        GTEST_SKIP() << "the lab serves no name without an A record";
    const LookupAnswer answer =
        SystemResolverBackend::forwardLookup(labValue("VEXMAR_LAB_NAME_NODATA"));
    EXPECT_EQ(answer.ErrCode, DnsError::NoData);
}

} // namespace
