// The network lab as a test sees it: whether the test runs inside it, and its addresses
// and names (the VEXMAR_LAB_* variables that tests/netlab/lab.sh writes).
#pragma once

#include "support/TestSupport.h"

#include <QString>
#include <gtest/gtest.h>

namespace NetLab {
// Empty inside the lab; else why the lab is not there.
QString unavailableReason();
// VEXMAR_LAB_<key>; a missing key fails the test and gives an empty text.
QString value(const char *key);
// The address VEXMAR_LAB_<key> in host byte order.
quint32 address(const char *key);
// True in the client namespace where ICMP falls back to raw sockets.
bool rawClient();

// While it is on, the echo replies from the lab host VEXMAR_LAB_<key> (its IPv4 address) are
// dropped as they reach the client's namespace: to the client the host stops answering, and
// answers again once it is off. The rule lives in an nftables table of its own (named table),
// removed when it ends.
class ReplyDrop
{
public:
    ReplyDrop(const char *table, const char *key);
    ~ReplyDrop();
    ReplyDrop(const ReplyDrop &) = delete;
    ReplyDrop &operator=(const ReplyDrop &) = delete;
    bool on();
    bool off();

private:
    QByteArray m_table;
    const char *m_key;
    bool m_on = false;
};

// While it is on, router1 sends what goes to VEXMAR_LAB_SWAPPED_NET through router-y instead
// of router-x: the route to the swapped host changes at its second hop. Off (and at its end)
// the route is as the lab built it.
class RouteSwap
{
public:
    RouteSwap() = default;
    ~RouteSwap();
    RouteSwap(const RouteSwap &) = delete;
    RouteSwap &operator=(const RouteSwap &) = delete;
    bool on();
    bool off();

private:
    bool through(const char *routerKey);
    bool m_on = false;
};
} // namespace NetLab

// First statement of a lab test (or of its fixture's SetUp): skips the test outside the lab,
// or fails it when VEXMAR_REQUIRE_NETLAB asks for the lab.
#define VEXMAR_REQUIRE_LAB()                                                                       \
    do {                                                                                           \
        const QString labMissing_ = NetLab::unavailableReason();                                   \
        if (!labMissing_.isEmpty()) {                                                              \
            if (TestSupport::netlabRequired())                                                     \
                FAIL() << "network lab required but unavailable: " << labMissing_.toStdString();   \
            else                                                                                   \
                GTEST_SKIP() << "network lab unavailable: " << labMissing_.toStdString();          \
        }                                                                                          \
    } while (false)
