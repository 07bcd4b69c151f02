// How this machine lets the program send ICMP echo requests.
#pragma once

#include <QString>

enum class IcmpAccess {
    Datagram, // unprivileged ICMP sockets (net.ipv4.ping_group_range admits our group)
    Raw,      // raw ICMP sockets (root or cap_net_raw)
    None      // neither: pinging fails with "Unable to get ping handle"
};

// Tries to open each kind of socket once and closes it again.
IcmpAccess probeIcmpAccess();
// One line for the Output tab saying how ICMP is sent here and, when it cannot be, the fix.
QString icmpAccessText(IcmpAccess access);
