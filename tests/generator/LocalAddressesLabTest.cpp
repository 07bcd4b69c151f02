// The machine's IPv6 addresses as Local IP lists them, inside a client namespace of the
// network lab, whose interfaces are known: its lab address and the link-local one of its
// link, never loopback.
#include "generator/LocalAddresses.h"
#include "netlab/NetLab.h"

#include <gtest/gtest.h>

namespace {

TEST(LocalIPv6AddressList, GivesTheLabAddressAndTheLinkLocalOneWithItsZone)
{
    VEXMAR_REQUIRE_LAB();
    const QStringList addresses = Generator::LocalIPv6AddressList();
    const QString own = NetLab::value(NetLab::rawClient() ? "CLIENT_RAW_6" : "CLIENT_DGRAM_6");
    EXPECT_EQ(addresses.count(own), 1) << addresses.join(u' ').toStdString();
    EXPECT_FALSE(addresses.contains(QStringLiteral("::1")));
    int linkLocal = 0;
    for (const QString &address : addresses) {
        if (address.startsWith(QStringLiteral("fe80:"))) {
            ++linkLocal;
            EXPECT_TRUE(address.endsWith(QStringLiteral("%eth0"))) << address.toStdString();
        }
        EXPECT_EQ(addresses.count(address), 1) << address.toStdString();
    }
    EXPECT_EQ(linkLocal, 1) << addresses.join(u' ').toStdString();
}

} // namespace
