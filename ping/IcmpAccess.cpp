// How this machine lets the program send ICMP echo requests.
#include "ping/IcmpAccess.h"

#include "ping/LinuxIcmpEcho.h"

#include <unistd.h>

IcmpAccess probeIcmpAccess()
{
    // The same order as OpenEcho, so the line tells what the ping workers will use.
    for (const auto &[kind, access] : {std::pair{IcmpSocketKind::Datagram, IcmpAccess::Datagram},
                                       std::pair{IcmpSocketKind::Raw, IcmpAccess::Raw}}) {
        const int fd = openIcmpSocket(kind);
        if (fd >= 0) {
            close(fd);
            return access;
        }
    }
    return IcmpAccess::None;
}

QString icmpAccessText(IcmpAccess access)
{
    switch (access) {
    case IcmpAccess::Datagram:
        return QStringLiteral("ICMP: unprivileged datagram sockets");
    case IcmpAccess::Raw:
        return QStringLiteral("ICMP: raw sockets");
    case IcmpAccess::None:
        break;
    }
    return QStringLiteral(
        "ICMP: not permitted; run: sudo setcap cap_net_raw+ep <program file>, or sudo "
        "sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"");
}
