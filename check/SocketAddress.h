// Where a connection check's request goes and what the system tells of a failed one: a host's
// socket address, resolved as the echo facility resolves names, and the router's answer that a
// socket with IP_RECVERR finds on its error queue.
#pragma once

#include "iplist/HostVisit.h"
#include "iplist/IpAddress.h"

#include <QString>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>

// The address of an IPv6 socket address, its zone the name of its interface (link-local).
IpAddress ipAddressOf(const sockaddr_in6 &address);

struct SocketAddress
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    IpAddress ip;

    int family() const { return storage.ss_family; }
    const sockaddr *address() const { return reinterpret_cast<const sockaddr *>(&storage); }
};

// The socket address of host at port: an IPv4 or IPv6 address as it is (an IPv6 one with its
// zone, a link-local one only with it), a name through the system's resolver: its first
// address of the preferred family, else its first of the other. Nothing when it has none.
std::optional<SocketAddress> resolveHost(const QString &host, int port, bool preferIPv6);

// A router's or the host's ICMP message about a connection: its outcome code (IcmpOutcome) and
// who sent it.
struct IcmpReport
{
    int outcome = 0;
    IpAddress from;
};

// Asks the kernel to keep the ICMP messages about the socket's connection on its error queue
// (IP_RECVERR, IPV6_RECVERR): without it a connection refused by a router's message tells only
// the errno. False when the system refuses.
bool keepIcmpReports(int fd, int family);
// The ICMP message that a message read from an error queue (MSG_ERRQUEUE) carries in its
// control data; nothing when it carries none of family's.
std::optional<IcmpReport> icmpReportIn(msghdr &message, int family);
// The last ICMP message of the socket's error queue, which is read to its end; nothing when it
// holds none.
std::optional<IcmpReport> takeIcmpReport(int fd, int family);

// The outcome code of a connection the system gave up on with this errno: refused, timed out,
// unreachable (network or host), or another failure.
int connectErrorOutcome(int error);
