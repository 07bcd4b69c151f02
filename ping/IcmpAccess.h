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
// One line for the Output tab saying how ICMP is sent here and, when it cannot be, the fix,
// naming the program file that needs the capability (the running program's when empty).
QString icmpAccessText(IcmpAccess access, const QString &programFile = QString());
// What the Ping and Trace tabs show when no echo could be opened: the reason, and the fix when
// this machine does not let the program send ICMP at all.
QString echoOpenFailureText(const QString &reason, const QString &programFile = QString());
