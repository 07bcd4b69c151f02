// How this machine lets the program send ICMP echo requests.
#include "ping/IcmpAccess.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

IcmpAccess probeIcmpAccess()
{
    for (const auto &[type, access] : {std::pair{SOCK_DGRAM, IcmpAccess::Datagram},
                                       std::pair{SOCK_RAW, IcmpAccess::Raw}}) {
        const int fd = socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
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
    return QStringLiteral("ICMP: not permitted; run: sudo setcap cap_net_raw+ep <program file>, or sudo "
                          "sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"");
}
