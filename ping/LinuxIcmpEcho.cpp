// The ICMP echo facility over Linux ICMP sockets.
#include "ping/LinuxIcmpEcho.h"

#include "ping/IcmpPacket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <linux/errqueue.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The largest echo data an IPv4 datagram can carry.
constexpr int MaxDataSize = 65535 - 20 - int(IcmpPacket::HeaderSize);
// Room for the IP header with options and an error message's copy of our request.
constexpr std::size_t PacketSlack = 128;
constexpr std::size_t MinPacketBuffer = 1024;

constexpr int GeneralFailure = 11050;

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
    if (m_fd >= 0 && !m_mailbox)
        close(m_fd);
}

bool LinuxIcmpEcho::open(IcmpSocketKind kind)
{
    if (kind == IcmpSocketKind::Raw) {
        m_mailbox = RawIcmpReceiver::openMailbox();
        if (!m_mailbox)
            return false;
        m_fd = m_mailbox->socket();
        m_id = m_mailbox->id();
        m_kind = kind;
        return true;
    }
    const int fd = openIcmpSocket(kind);
    if (fd < 0)
        return false;
    // Without IP_RECVERR the kernel drops every router answer to a datagram ICMP socket.
    // Binding makes the kernel pick the echo id now, so that we can read it.
    const int on = 1;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    socklen_t length = sizeof any;
    if (setsockopt(fd, SOL_IP, IP_RECVERR, &on, sizeof on) != 0 ||
        bind(fd, reinterpret_cast<sockaddr *>(&any), sizeof any) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&any), &length) != 0) {
        close(fd);
        return false;
    }
    m_id = ntohs(any.sin_port);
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
    const bool raw = m_kind == IcmpSocketKind::Raw;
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
        if (!raw)
            m_packet.resize(std::max(MinPacketBuffer, size + PacketSlack));
    }
    ++m_sequence;
    // The kernel puts its own id into a datagram socket's request and fills the checksum.
    IcmpPacket::writeEchoRequest(m_request.data(), m_id, m_sequence, std::size_t(DataSize));

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(m_address);
    if (raw)
        m_mailbox->expect(m_sequence, m_address);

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
    Match match;
    if (raw ? awaitRawAnswer(deadline, match) : awaitDatagramAnswer(deadline, match)) {
        m_reply.SourceAddress = match.source;
        m_reply.RoundTripMs = int(
            std::chrono::duration_cast<std::chrono::milliseconds>(match.received - start).count());
    }
    m_outcome = match.outcome;
}

// False with the outcome set when no answer came in time or the wait failed.
bool LinuxIcmpEcho::awaitDatagramAnswer(Clock::time_point deadline, Match &match)
{
    for (;;) {
        const auto left = std::max(Clock::duration::zero(), deadline - Clock::now());
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const timespec wait{seconds.count(), long((left - seconds).count())};
        pollfd watch{m_fd, POLLIN, 0};
        const int ready = ppoll(&watch, 1, &wait, nullptr);
        if (ready < 0 && !interrupted()) {
            match.outcome = GeneralFailure;
            return false;
        }
        if (ready > 0 && (((watch.revents & POLLERR) && readErrorQueue(match)) ||
                          ((watch.revents & POLLIN) && readReplies(match)))) {
            match.received = Clock::now();
            return true;
        }
        if (Clock::now() >= deadline) {
            match.outcome = EchoOutcome::TimedOut;
            return false;
        }
    }
}

bool LinuxIcmpEcho::awaitRawAnswer(Clock::time_point deadline, Match &match)
{
    RawIcmpReceiver::Delivery delivery;
    if (!m_mailbox->wait(deadline, delivery)) {
        match.outcome = EchoOutcome::TimedOut;
        return false;
    }
    const IcmpPacket::Answer &answer = delivery.answer;
    match.outcome = answer.kind == IcmpPacket::Answer::EchoReply
                        ? EchoOutcome::NoError
                        : IcmpPacket::errorOutcome(answer.type, answer.code);
    match.source = answer.source;
    match.received = delivery.received;
    return true;
}

// Reads queued replies until the answer to the current request or until none is left.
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
        if (takeDatagramReply(std::size_t(size), ntohl(from.sin_addr.s_addr), match))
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
    match.outcome = EchoOutcome::NoError;
    match.source = source;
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
            match.outcome = IcmpPacket::errorOutcome(error->ee_type, error->ee_code);
            match.source = ntohl(router->sin_addr.s_addr);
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
