// The system's resolver against the network lab's DNS server, from inside the lab's client
// namespace. The system makes no aliases of DNS answers (of several PTR records it keeps
// one), so the aliased host's line is in the namespace's hosts file.
#include "lookup/LookupRecorder.h"
#include "lookup/QStringPrinter.h"
#include "lookup/SystemResolverBackend.h"
#include "netlab/NetLab.h"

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

TEST_F(SystemResolverLabTest, DeniedNameIsNotFound)
{
    socket.DnsLookup(NetLab::value("NAME_MISSING"));
    ASSERT_TRUE(recorder.waitFor());
    EXPECT_EQ(recorder.codes(), QList<quint16>{DnsError::HostNotFound});
    EXPECT_TRUE(recorder.lastResults().isEmpty());
}

TEST_F(SystemResolverLabTest, ReverseGivesNameThenAliases)
{
    socket.ReverseDnsLookup(NetLab::value("ALIASED"));
    ASSERT_TRUE(recorder.waitFor());
    EXPECT_EQ(recorder.codes(), QList<quint16>{0});
    const QStringList expected = QStringList{NetLab::value("NAME_ALIASED")} +
                                 NetLab::value("ALIASES").split(u' ', Qt::SkipEmptyParts);
    EXPECT_EQ(recorder.lastResults(), expected);
}

} // namespace
