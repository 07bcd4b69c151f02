// The ICMP echo facility over Linux ICMP sockets.
#include "ping/LinuxIcmpEcho.h"

#include "ping/IcmpPacket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <iterator>
#include <linux/errqueue.h>
#include <linux/filter.h>
#include <linux/icmp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The largest echo data an IPv4 datagram can carry.
constexpr int MaxDataSize = 65535 - 20 - int(IcmpPacket::HeaderSize);
// Room for the IP header with options and an error message's copy of our request.
constexpr std::size_t PacketSlack = 128;
constexpr std::size_t MinPacketBuffer = 1024;

constexpr int GeneralFailure = 11050;

// Echo ids of raw sockets: the kernel picks them for datagram sockets, we pick them here.
// Starting from the process id keeps two programs on one host apart most of the time; the
// sequence number and the target address check do the rest.
std::uint16_t nextRawId()
{
    static std::atomic<unsigned> next{unsigned(getpid()) * 7919u};
    return static_cast<std::uint16_t>(next.fetch_add(1, std::memory_order_relaxed));
}

// Keeps the packets that concern echo id `id`: echo replies carrying it, and time-exceeded,
// unreachable and parameter-problem messages whose copy of the original datagram is an
// echo request carrying it. Offsets count from the IP header; a load beyond the end of the
// packet drops it.
bool attachIdFilter(int fd, std::uint16_t id)
{
    enum : std::uint8_t { Accept = 19, Drop = 20 };
    sock_filter code[] = {
        BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, 0),                   // 0: X = IP header length
        BPF_STMT(BPF_LD | BPF_B | BPF_IND, 0),                    // 1: ICMP type
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 6 - 3, 0),         // 2: echo reply
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 3, 8 - 4, 0),         // 3: unreachable
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 11, 8 - 5, 0),        // 4: time exceeded
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 12, 8 - 6, Drop - 6), // 5: parameter problem
        BPF_STMT(BPF_LD | BPF_H | BPF_IND, 4),                    // 6: reply's id
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, id, Accept - 8, Drop - 8),
        BPF_STMT(BPF_LD | BPF_B | BPF_IND, 8 + 9), // 8: copy's protocol
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, IPPROTO_ICMP, 0, Drop - 10),
        BPF_STMT(BPF_LD | BPF_B | BPF_IND, 8), // 10: copy's header length
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, 0x0F),
        BPF_STMT(BPF_ALU | BPF_LSH | BPF_K, 2),
        BPF_STMT(BPF_ALU | BPF_ADD | BPF_X, 0),
        BPF_STMT(BPF_MISC | BPF_TAX, 0),       // 14: X = both headers
        BPF_STMT(BPF_LD | BPF_B | BPF_IND, 8), // 15: copy's ICMP type
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, IcmpPacket::EchoRequestType, 0, Drop - 17),
        BPF_STMT(BPF_LD | BPF_H | BPF_IND, 8 + 4), // 17: copy's id
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, id, Accept - 19, Drop - 19),
        BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFF), // 19: keep it whole
        BPF_STMT(BPF_RET | BPF_K, 0),          // 20: not ours
    };
    static_assert(std::size(code) == Drop + 1);
    const sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
    return setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

// Every raw ICMP socket is offered every ICMP packet the host receives, a copy for each socket
// before its id filter runs; on a busy pass our own echo requests looping back, and all other
// types, would be copied once per worker for nothing. The kernel's type filter drops them
// before the copy: only echo replies and the error messages the id filter reads get through.
bool attachTypeFilter(int fd)
{
    icmp_filter types{};
    types.data = ~((1u << ICMP_ECHOREPLY) | (1u << ICMP_DEST_UNREACH) | (1u << ICMP_TIME_EXCEEDED) |
                   (1u << ICMP_PARAMETERPROB));
    return setsockopt(fd, SOL_RAW, ICMP_FILTER, &types, sizeof types) == 0;
}

// Outcome of a request that could not be sent.
int sendFailure(int error)
{
    switch (error) {
    case ENETUNREACH:
        return 11002;
    case EHOSTUNREACH:
        return 11003;
    case EMSGSIZE:
        return 11009;
    case ENOBUFS:
    case ENOMEM:
    case EAGAIN:
        return 11006;
    default:
        return GeneralFailure;
    }
}

bool interrupted()
{
    return errno == EINTR;
}

} // namespace

int openIcmpSocket(IcmpSocketKind kind)
{
    const int type = kind == IcmpSocketKind::Datagram ? SOCK_DGRAM : SOCK_RAW;
    return socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
}

LinuxIcmpEcho::LinuxIcmpEcho()
{
    if (!open(IcmpSocketKind::Datagram) && !open(IcmpSocketKind::Raw))
        throw TICMPException("Unable to get ping handle");
}

LinuxIcmpEcho::LinuxIcmpEcho(IcmpSocketKind kind)
{
    if (!open(kind))
        throw TICMPException("Unable to get ping handle");
}

LinuxIcmpEcho::~LinuxIcmpEcho()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool LinuxIcmpEcho::open(IcmpSocketKind kind)
{
    const int fd = openIcmpSocket(kind);
    if (fd < 0)
        return false;
    bool ready = false;
    if (kind == IcmpSocketKind::Datagram) {
        // Without IP_RECVERR the kernel drops every router answer to a datagram ICMP socket.
        // Binding makes the kernel pick the echo id now, so that we can read it.
        const int on = 1;
        sockaddr_in any{};
        any.sin_family = AF_INET;
        socklen_t length = sizeof any;
        ready = setsockopt(fd, SOL_IP, IP_RECVERR, &on, sizeof on) == 0 &&
                bind(fd, reinterpret_cast<sockaddr *>(&any), sizeof any) == 0 &&
                getsockname(fd, reinterpret_cast<sockaddr *>(&any), &length) == 0;
        m_id = ntohs(any.sin_port);
    } else {
        m_id = nextRawId();
        ready = attachTypeFilter(fd) && attachIdFilter(fd, m_id);
        // The filter holds only from now on: whatever was queued before is anyone's.
        std::uint8_t scrap[64];
        while (ready && recv(fd, scrap, sizeof scrap, MSG_DONTWAIT) >= 0) {
        }
    }
    if (!ready) {
        close(fd);
        return false;
    }
    m_fd = fd;
    m_kind = kind;
    return true;
}

void LinuxIcmpEcho::SetTarget(const QString &target)
{
    if (target == m_target)
        return;
    m_target = target;
    m_resolved = false;
}

bool LinuxIcmpEcho::resolve()
{
    const QByteArray text = m_target.toUtf8();
    if (text.isEmpty() || text.contains('\0'))
        return false;
    in_addr numeric{};
    if (inet_pton(AF_INET, text.constData(), &numeric) == 1) {
        m_address = ntohl(numeric.s_addr);
        return m_resolved = true;
    }
    // No AI_ADDRCONFIG: a host whose only IPv4 address is loopback must still resolve.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(text.constData(), nullptr, &hints, &found) != 0 || !found)
        return false;
    m_address = ntohl(reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return m_resolved = true;
}

void LinuxIcmpEcho::SendEcho()
{
    m_reply = {};
    if (!m_resolved && !resolve()) {
        m_outcome = EchoOutcome::BadDestination;
        return;
    }
    if (DataSize < 0 || DataSize > MaxDataSize) {
        m_outcome = GeneralFailure;
        return;
    }
    if (TTL != m_socketTtl) {
        const int ttl = TTL;
        if (setsockopt(m_fd, SOL_IP, IP_TTL, &ttl, sizeof ttl) != 0) {
            m_outcome = GeneralFailure;
            return;
        }
        m_socketTtl = ttl;
    }

    const std::size_t size = IcmpPacket::HeaderSize + std::size_t(DataSize);
    if (m_request.size() < size) {
        m_request.resize(size);
        m_packet.resize(std::max(MinPacketBuffer, size + PacketSlack));
    }
    ++m_sequence;
    // The kernel puts its own id into a datagram socket's request and fills the checksum.
    IcmpPacket::writeEchoRequest(m_request.data(), m_id, m_sequence, std::size_t(DataSize));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(m_address);

    const Clock::time_point start = Clock::now();
    ssize_t sent;
    do {
        sent = sendto(m_fd, m_request.data(), size, 0, reinterpret_cast<const sockaddr *>(&to),
                      sizeof to);
    } while (sent < 0 && interrupted());
    if (sent < 0) {
        m_outcome = sendFailure(errno);
        return;
    }

    const Clock::time_point deadline = start + std::chrono::milliseconds(std::max(0, TimeoutMs));
    for (;;) {
        const auto left = std::max(Clock::duration::zero(), deadline - Clock::now());
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const timespec wait{seconds.count(), long((left - seconds).count())};
        pollfd watch{m_fd, POLLIN, 0};
        const int ready = ppoll(&watch, 1, &wait, nullptr);
        if (ready < 0 && !interrupted()) {
            m_outcome = GeneralFailure;
            return;
        }
        Match match;
        const bool found = ready > 0 && (((watch.revents & POLLERR) && readErrorQueue(match)) ||
                                         ((watch.revents & POLLIN) && readReplies(match)));
        if (found) {
            m_outcome = match.outcome;
            m_reply.SourceAddress = match.source;
            m_reply.RoundTripMs =
                int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)
                        .count());
            return;
        }
        if (Clock::now() >= deadline) {
            m_outcome = EchoOutcome::TimedOut;
            return;
        }
    }
}

// Reads queued packets until the answer to the current request or until none is left.
// Answers to earlier requests are read and dropped on the way.
bool LinuxIcmpEcho::readReplies(Match &match)
{
    bool failedBefore = false;
    for (;;) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        // MSG_TRUNC gives the packet's real size: one larger than the buffer is not ours.
        const ssize_t size =
            recvfrom(m_fd, m_packet.data(), m_packet.size(), MSG_DONTWAIT | MSG_TRUNC,
                     reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (size < 0) {
            // Another failure is a pending socket error, which the call reports once and
            // clears; a second one in a row means there is nothing to read.
            if (errno == EAGAIN || errno == EWOULDBLOCK || failedBefore)
                return false;
            failedBefore = true;
            continue;
        }
        failedBefore = false;
        if (std::size_t(size) > m_packet.size())
            continue;
        const bool ours =
            m_kind == IcmpSocketKind::Datagram
                ? takeDatagramReply(std::size_t(size), ntohl(from.sin_addr.s_addr), match)
                : takeRawPacket(std::size_t(size), match);
        if (ours)
            return true;
    }
}

bool LinuxIcmpEcho::takeDatagramReply(std::size_t size, std::uint32_t source, Match &match) const
{
    // A datagram ICMP socket hands over the ICMP message alone, without the IP header.
    const std::uint8_t *p = m_packet.data();
    if (size < IcmpPacket::HeaderSize || p[0] != IcmpPacket::EchoReplyType ||
        (p[4] << 8 | p[5]) != m_id || (p[6] << 8 | p[7]) != m_sequence)
        return false;
    match = {EchoOutcome::NoError, source};
    return true;
}

bool LinuxIcmpEcho::takeRawPacket(std::size_t size, Match &match) const
{
    IcmpPacket::Answer answer;
    if (!IcmpPacket::parseIpPacket(m_packet.data(), size, answer) || answer.id != m_id ||
        answer.sequence != m_sequence)
        return false;
    if (answer.kind == IcmpPacket::Answer::EchoReply) {
        match = {EchoOutcome::NoError, answer.source};
        return true;
    }
    if (answer.target != m_address)
        return false;
    match = {IcmpPacket::errorOutcome(answer.type, answer.code), answer.source};
    return true;
}

// Router answers to a datagram socket: the error queue holds, per message, the start of our
// request, its destination, the ICMP type and code, and the router that sent it. The queue
// is read to its end (or to our answer): an entry left there keeps poll reporting it.
bool LinuxIcmpEcho::readErrorQueue(Match &match)
{
    for (;;) {
        std::uint8_t request[IcmpPacket::HeaderSize];
        alignas(cmsghdr) char control[256];
        sockaddr_in destination{};
        iovec data{request, sizeof request};
        msghdr message{};
        message.msg_name = &destination;
        message.msg_namelen = sizeof destination;
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t size = recvmsg(m_fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT);
        if (size < 0) {
            if (interrupted())
                continue;
            // An empty queue with the error flag still up would keep waking poll.
            int pending = 0;
            socklen_t length = sizeof pending;
            getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &pending, &length);
            return false;
        }
        if (std::size_t(size) < sizeof request || request[0] != IcmpPacket::EchoRequestType ||
            (request[4] << 8 | request[5]) != m_id ||
            (request[6] << 8 | request[7]) != m_sequence ||
            message.msg_namelen < sizeof destination ||
            ntohl(destination.sin_addr.s_addr) != m_address)
            continue;
        for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != SOL_IP || c->cmsg_type != IP_RECVERR ||
                c->cmsg_len < CMSG_LEN(sizeof(sock_extended_err) + sizeof(sockaddr_in)))
                continue;
            const auto *error = reinterpret_cast<const sock_extended_err *>(CMSG_DATA(c));
            const auto *router = reinterpret_cast<const sockaddr_in *>(SO_EE_OFFENDER(error));
            if (error->ee_origin != SO_EE_ORIGIN_ICMP || router->sin_family != AF_INET)
                continue;
            match = {IcmpPacket::errorOutcome(error->ee_type, error->ee_code),
                     ntohl(router->sin_addr.s_addr)};
            return true;
        }
    }
}

EchoOpener systemEchoOpener()
{
    return [] { return std::unique_ptr<IcmpEcho>(new LinuxIcmpEcho()); };
}

EchoOpener echoOpener(IcmpSocketKind kind)
{
    return [kind] { return std::unique_ptr<IcmpEcho>(new LinuxIcmpEcho(kind)); };
}
