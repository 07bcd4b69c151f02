// A connection check's socket address and the ICMP messages about its connection.
#include "check/SocketAddress.h"

#include "check/IcmpOutcome.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/errqueue.h>
#include <net/if.h>
#include <netdb.h>

namespace {

IpAddress::Bytes6 bytesOf(const in6_addr &address)
{
    IpAddress::Bytes6 bytes;
    std::memcpy(bytes.data(), &address, bytes.size());
    return bytes;
}

bool isLinkLocal(const IpAddress::Bytes6 &address)
{
    return address[0] == 0xFE && (address[1] & 0xC0) == 0x80;
}

SocketAddress fromIPv4(quint32 address, int port)
{
    SocketAddress result;
    auto &in = reinterpret_cast<sockaddr_in &>(result.storage);
    in.sin_family = AF_INET;
    in.sin_port = htons(quint16(port));
    in.sin_addr.s_addr = htonl(address);
    result.length = sizeof(sockaddr_in);
    result.ip = IpAddress::fromIPv4(address);
    return result;
}

SocketAddress fromIPv6(const sockaddr_in6 &address, int port)
{
    SocketAddress result;
    auto &in6 = reinterpret_cast<sockaddr_in6 &>(result.storage);
    in6 = address;
    in6.sin6_port = htons(quint16(port));
    result.length = sizeof(sockaddr_in6);
    result.ip = ipAddressOf(in6);
    return result;
}

// A name that has no address of the family asked may have one of the other.
bool noAddressOfFamily(int eaiCode)
{
    return eaiCode == EAI_NONAME || eaiCode == EAI_NODATA || eaiCode == EAI_ADDRFAMILY;
}

int resolveName(const QByteArray &name, bool ipv6, int port, SocketAddress &result)
{
    // No AI_ADDRCONFIG: a host whose only IPv4 address is loopback must still resolve.
    addrinfo hints{};
    hints.ai_family = ipv6 ? AF_INET6 : AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int rc = getaddrinfo(name.constData(), nullptr, &hints, &found);
    if (rc != 0)
        return rc;
    if (!found)
        return EAI_NONAME;
    if (ipv6)
        result = fromIPv6(*reinterpret_cast<const sockaddr_in6 *>(found->ai_addr), port);
    else
        result = fromIPv4(
            ntohl(reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr.s_addr), port);
    freeaddrinfo(found);
    return 0;
}

} // namespace

IpAddress ipAddressOf(const sockaddr_in6 &address)
{
    QString zone;
    if (address.sin6_scope_id != 0) {
        char name[IF_NAMESIZE] = {};
        zone = if_indextoname(address.sin6_scope_id, name) ? QString::fromLocal8Bit(name)
                                                           : QString::number(address.sin6_scope_id);
    }
    return IpAddress::fromIPv6(bytesOf(address.sin6_addr), zone);
}

std::optional<SocketAddress> resolveHost(const QString &host, int port, bool preferIPv6)
{
    const QByteArray text = host.toUtf8();
    if (text.isEmpty() || text.contains('\0'))
        return std::nullopt;
    if (const IpAddress literal = IpAddress::fromText(host); literal.isIPv4()) {
        return fromIPv4(literal.toIPv4(), port);
    } else if (literal.isIPv6()) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        std::memcpy(&address.sin6_addr, literal.toIPv6().data(), sizeof address.sin6_addr);
        if (!literal.zone().isEmpty()) {
            bool number = false;
            address.sin6_scope_id = literal.zone().toUInt(&number);
            if (!number)
                address.sin6_scope_id = if_nametoindex(literal.zone().toLocal8Bit().constData());
            if (address.sin6_scope_id == 0)
                return std::nullopt; // no such interface
        } else if (isLinkLocal(literal.toIPv6())) {
            return std::nullopt; // a link-local address means nothing without its interface
        }
        return fromIPv6(address, port);
    }
    SocketAddress result;
    const int rc = resolveName(text, preferIPv6, port, result);
    if (rc == 0 || (noAddressOfFamily(rc) && resolveName(text, !preferIPv6, port, result) == 0))
        return result;
    return std::nullopt;
}

bool keepIcmpReports(int fd, int family)
{
    const int on = 1;
    return family == AF_INET6 ? setsockopt(fd, SOL_IPV6, IPV6_RECVERR, &on, sizeof on) == 0
                              : setsockopt(fd, SOL_IP, IP_RECVERR, &on, sizeof on) == 0;
}

std::optional<IcmpReport> icmpReportIn(msghdr &message, int family)
{
    const bool ipv6 = family == AF_INET6;
    const int level = ipv6 ? SOL_IPV6 : SOL_IP;
    const int type = ipv6 ? IPV6_RECVERR : IP_RECVERR;
    const std::uint8_t origin = ipv6 ? SO_EE_ORIGIN_ICMP6 : SO_EE_ORIGIN_ICMP;
    const socklen_t addressSize = ipv6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != level || c->cmsg_type != type ||
            c->cmsg_len < CMSG_LEN(sizeof(sock_extended_err) + addressSize))
            continue;
        const auto *error = reinterpret_cast<const sock_extended_err *>(CMSG_DATA(c));
        const auto *sender = SO_EE_OFFENDER(error);
        if (error->ee_origin != origin || sender->sa_family != family)
            continue;
        IcmpReport report;
        if (ipv6) {
            report.outcome = IcmpOutcome::ofError6(error->ee_type, error->ee_code);
            report.from = ipAddressOf(*reinterpret_cast<const sockaddr_in6 *>(sender));
        } else {
            report.outcome = IcmpOutcome::ofError(error->ee_type, error->ee_code);
            report.from = IpAddress::fromIPv4(
                ntohl(reinterpret_cast<const sockaddr_in *>(sender)->sin_addr.s_addr));
        }
        return report;
    }
    return std::nullopt;
}

std::optional<IcmpReport> takeIcmpReport(int fd, int family)
{
    std::optional<IcmpReport> report;
    // Bounded: the queue holds what the kernel kept of one connection attempt.
    for (int message = 0; message < 64; ++message) {
        std::uint8_t data[64];
        alignas(cmsghdr) char control[256];
        iovec io{data, sizeof data};
        msghdr header{};
        header.msg_iov = &io;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        if (recvmsg(fd, &header, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (std::optional<IcmpReport> found = icmpReportIn(header, family))
            report = found;
    }
    return report;
}

int connectErrorOutcome(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return CheckOutcome::Refused;
    case ETIMEDOUT:
        return CheckOutcome::TimedOut;
    case ENETUNREACH:
        return CheckOutcome::NetUnreachable;
    case EHOSTUNREACH:
    case EHOSTDOWN:
        return CheckOutcome::HostUnreachable;
    case ECONNRESET:
        return CheckOutcome::Reset;
    default:
        return CheckOutcome::ConnectFailed;
    }
}
