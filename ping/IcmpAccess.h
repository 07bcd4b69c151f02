// How this machine lets the program send ICMP and ICMPv6 echo requests.
#pragma once

#include <QString>

enum class IcmpAccess {
    Datagram,   // unprivileged ICMP sockets (net.ipv4.ping_group_range admits our group)
    Raw,        // raw ICMP sockets (root or cap_net_raw)
    None,       // neither: pinging fails with "Unable to get ping handle"
    Unavailable // the system has no such protocol (IPv6 switched off)
};

// Tries to open each kind of ICMP socket once and closes it again.
IcmpAccess probeIcmpAccess();
// The same for ICMPv6.
IcmpAccess probeIcmp6Access();
// What the Output tab says of ICMP alone: how it is sent here and, when it cannot be, the fix,
// naming the program file that needs the capability (the running program's when empty).
QString icmpAccessText(IcmpAccess access, const QString &programFile = QString());
// The Output tab's third line: that of ICMP, then how ICMPv6 is sent here.
QString icmpAccessLine(IcmpAccess icmp, IcmpAccess icmp6, const QString &programFile = QString());
// What the Ping and Trace tabs show when no echo could be opened: the reason, and the fix when
// this machine does not let the program send ICMP at all.
QString echoOpenFailureText(const QString &reason, const QString &programFile = QString());
