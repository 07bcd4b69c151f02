// The ICMP echo facility over Linux ICMP and ICMPv6 sockets.
#include "ping/LinuxIcmpEcho.h"

#include "ping/IcmpPacket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <linux/errqueue.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The largest echo data an IPv4 datagram can carry.
constexpr int MaxDataSize = 65535 - 20 - int(IcmpPacket::HeaderSize);
// Room for the IP header with options and an error message's copy of our request.
constexpr std::size_t PacketSlack = 128;
// Floor for the receive buffer: 56 data bytes make a 64-byte request, and 64 + 128 = 192 is raised
// to 1024. The floor stops mattering once DataSize passes 888.
constexpr std::size_t MinPacketBuffer = 1024;

// The same code that errorOutcome and error6Outcome give for a type they don't know; here it also
// covers a bad DataSize, a refused TTL, a failed wait and a missing IPv6 socket.
constexpr int GeneralFailure = 11050;

// Outcome of a request that could not be sent.
int sendFailure(int error)
{
    switch (error) {
    // The unreachable and too-big cases share their codes with the matching ICMP errors in
    // errorOutcome, so a refusal by the local kernel reads like one from a router.
    case ENETUNREACH:
        return 11002;
    case EHOSTUNREACH:
        return 11003;
    case EMSGSIZE:
        return 11009;
    // The machine is short of memory or buffer space, so the request was never sent.
    case ENOBUFS:
    case ENOMEM:
    case EAGAIN:
        return 11006;
    default:
        return GeneralFailure;
    }
}

// Reads errno, so it must come straight after the failed call, before anything else can change
// errno.
bool interrupted()
{
    return errno == EINTR;
}

IcmpPacket::Address6 bytesOf(const in6_addr &address)
{
    IcmpPacket::Address6 bytes;
    std::memcpy(bytes.data(), &address, bytes.size());
    return bytes;
}

} // namespace

// Gives a descriptor that the caller must close, or -1 with errno set. SOCK_CLOEXEC keeps it from
// leaking into programs started later.
int openIcmpSocket(IcmpSocketKind kind, bool ipv6)
{
    const int type = kind == IcmpSocketKind::Datagram ? SOCK_DGRAM : SOCK_RAW;
    return ipv6 ? socket(AF_INET6, type | SOCK_CLOEXEC, IPPROTO_ICMPV6)
                : socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
}

namespace {

// The kernel checks leave (ping_group_range, CAP_NET_RAW) before it takes a descriptor, so any
// other reason means the program was let in and the machine ran short: that reason is the one
// to tell, not the advice on leave.
[[noreturn]] void throwOpenFailure(const std::array<int, 2> &errors)
{
    for (const int error : errors) {
        if (!echoOpenRefused(error))
            throw TICMPException(std::string("Unable to get ping handle: ") + std::strerror(error),
                                 error);
    }
    throw TICMPException("Unable to get ping handle", errors[0]);
}

} // namespace

LinuxIcmpEcho::LinuxIcmpEcho()
{
    m_v6.ipv6 = true;
    if (m_v4.open(IcmpSocketKind::Datagram))
        return;
    const int datagramError = errno;
    if (!m_v4.open(IcmpSocketKind::Raw))
        throwOpenFailure({datagramError, errno});
}

LinuxIcmpEcho::LinuxIcmpEcho(IcmpSocketKind kind) : m_anyKind(false)
{
    m_v6.ipv6 = true;
    if (!m_v4.open(kind))
        throwOpenFailure({errno, 0});
}

LinuxIcmpEcho::~LinuxIcmpEcho()
{
    m_v4.close();
    m_v6.close();
}

bool LinuxIcmpEcho::Channel::open(IcmpSocketKind wanted)
{
    // Set before the outcome is known, so that a failed IPv6 open is remembered and not repeated
    // for each echo.
    tried = true;
    if (wanted == IcmpSocketKind::Raw) {
        mailbox = RawIcmpReceiver::openMailbox(ipv6 ? RawIcmpReceiver::Family::IPv6
                                                    : RawIcmpReceiver::Family::IPv4);
        if (!mailbox)
            return false;
        // The descriptor is borrowed from the mailbox, which keeps owning it; close() relies on
        // that.
        fd = mailbox->socket();
        id = mailbox->id();
        kind = wanted;
        return true;
    }
    const int s = openIcmpSocket(wanted, ipv6);
    if (s < 0)
        return false;
    // Without IP_RECVERR the kernel drops every router answer to a datagram ICMP socket.
    // Binding makes the kernel pick the echo id now, so that we can read it.
    const int on = 1;
    // Address and port stay zero, which leaves the choice to the kernel. getsockname() then
    // overwrites the structure with what was chosen; for these sockets the port field holds the
    // echo id.
    sockaddr_in any{};
    any.sin_family = AF_INET;
    sockaddr_in6 any6{};
    any6.sin6_family = AF_INET6;
    auto *address = ipv6 ? reinterpret_cast<sockaddr *>(&any6) : reinterpret_cast<sockaddr *>(&any);
    socklen_t length = ipv6 ? sizeof any6 : sizeof any;
    const bool ready = ipv6 ? setsockopt(s, SOL_IPV6, IPV6_RECVERR, &on, sizeof on) == 0
                            : setsockopt(s, SOL_IP, IP_RECVERR, &on, sizeof on) == 0;
    // The socket is of use only if all three steps work, and the order counts: the id can be read
    // only after bind(). On failure fd, id and kind keep their former values.
    if (!ready || bind(s, address, length) != 0 || getsockname(s, address, &length) != 0) {
        ::close(s);
        return false;
    }
    // Host byte order, as the readers compare it: packet bytes 0x12 0x34 are joined to 0x1234.
    id = ntohs(ipv6 ? any6.sin6_port : any.sin_port);
    fd = s;
    kind = wanted;
    return true;
}

void LinuxIcmpEcho::Channel::close()
{
    // With a mailbox the descriptor is not ours to close; dropping the mailbox gives it up.
    // Setting fd to -1 makes a second call harmless.
    if (fd >= 0 && !mailbox)
        ::close(fd);
    mailbox.reset();
    fd = -1;
}

void LinuxIcmpEcho::SetTarget(const QString &target)
{
    // The same text keeps the address already found, so repeated echoes to a name go to one
    // address without a new lookup.
    if (target == m_target)
        return;
    m_target = target;
    m_resolved = false;
}

bool LinuxIcmpEcho::resolve()
{
    m_resolved = false;
    m_resolvedPreferIPv6 = PreferIPv6;
    // A name: its address of the family it prefers, else of the other.
    const std::optional<SocketAddress> address = resolveHost(m_target, 0, PreferIPv6);
    if (!address)
        return false;
    if (address->family() == AF_INET6) {
        setTarget6(reinterpret_cast<const sockaddr_in6 &>(address->storage));
        return true;
    }
    m_address = address->ip.toIPv4();
    m_targetIsIPv6 = false;
    m_targetAddress = address->ip;
    return m_resolved = true;
}

void LinuxIcmpEcho::setTarget6(const sockaddr_in6 &address)
{
    // The whole structure is kept, not just the address, because sendto() needs the scope to reach
    // a link-local target.
    m_address6 = address;
    m_targetIsIPv6 = true;
    m_targetAddress = ipAddressOf(address);
    m_resolved = true;
}

// Opens the IPv6 channel on first need, and only once. If that fails, each later echo to an IPv6
// target gets null here and ends as a general failure.
LinuxIcmpEcho::Channel *LinuxIcmpEcho::channelForTarget()
{
    if (!m_targetIsIPv6)
        return &m_v4;
    if (!m_v6.tried) {
        if (!m_anyKind)
            m_v6.open(m_v4.kind);
        else if (!m_v6.open(IcmpSocketKind::Datagram))
            m_v6.open(IcmpSocketKind::Raw);
    }
    return m_v6.isOpen() ? &m_v6 : nullptr;
}

void LinuxIcmpEcho::SendEcho()
{
    m_reply = {};
    if ((!m_resolved || m_resolvedPreferIPv6 != PreferIPv6) && !resolve()) {
        m_outcome = EchoOutcome::BadDestination;
        return;
    }
    Channel *const channel = channelForTarget();
    if (!channel || DataSize < 0 || DataSize > MaxDataSize) {
        m_outcome = GeneralFailure;
        return;
    }
    const bool raw = channel->raw();
    const bool ipv6 = channel->ipv6;
    if (TTL != channel->socketTtl) {
        const int ttl = TTL;
        if ((ipv6 ? setsockopt(channel->fd, SOL_IPV6, IPV6_UNICAST_HOPS, &ttl, sizeof ttl)
                  : setsockopt(channel->fd, SOL_IP, IP_TTL, &ttl, sizeof ttl)) != 0) {
            m_outcome = GeneralFailure;
            return;
        }
        channel->socketTtl = ttl;
    }

    const std::size_t size = IcmpPacket::HeaderSize + std::size_t(DataSize);
    if (m_request.size() < size) {
        m_request.resize(size);
        m_packet.resize(std::max(MinPacketBuffer, size + PacketSlack));
    }
    ++m_sequence;
    // The kernel puts its own id into a datagram socket's request and fills the checksum.
    if (ipv6)
        IcmpPacket::writeEcho6Request(m_request.data(), channel->id, m_sequence,
                                      std::size_t(DataSize));
    else
        IcmpPacket::writeEchoRequest(m_request.data(), channel->id, m_sequence,
                                     std::size_t(DataSize));

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(m_address);
    const auto *destination = ipv6 ? reinterpret_cast<const sockaddr *>(&m_address6)
                                   : reinterpret_cast<const sockaddr *>(&to);
    const socklen_t destinationSize = ipv6 ? sizeof m_address6 : sizeof to;
    if (raw && ipv6)
        channel->mailbox->expect(m_sequence, bytesOf(m_address6.sin6_addr));
    else if (raw)
        channel->mailbox->expect(m_sequence, m_address);

    const Clock::time_point start = Clock::now();
    ssize_t sent;
    do {
        sent = sendto(channel->fd, m_request.data(), size, 0, destination, destinationSize);
    } while (sent < 0 && interrupted());
    if (sent < 0) {
        m_outcome = sendFailure(errno);
        return;
    }

    const Clock::time_point deadline = start + std::chrono::milliseconds(std::max(0, TimeoutMs));
    Match match;
    if (raw ? awaitRawAnswer(*channel, deadline, match)
            : awaitDatagramAnswer(*channel, deadline, match)) {
        m_reply.SourceAddress = match.source;
        const auto roundTrip = match.received - start;
        m_reply.RoundTripMs =
            int(std::chrono::duration_cast<std::chrono::milliseconds>(roundTrip).count());
        m_reply.RoundTripUs =
            int(std::chrono::duration_cast<std::chrono::microseconds>(roundTrip).count());
    }
    m_outcome = match.outcome;
}

// False with the outcome set when no answer came in time or the wait failed.
bool LinuxIcmpEcho::awaitDatagramAnswer(Channel &channel, Clock::time_point deadline, Match &match)
{
    for (;;) {
        // Worked out anew on each pass, so that signals and packets meant for others don't extend
        // the wait.
        const auto left = std::max(Clock::duration::zero(), deadline - Clock::now());
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        // Relies on a Clock that counts in nanoseconds: 1.5 s left becomes 1 second and 500000000
        // nanoseconds.
        const timespec wait{seconds.count(), long((left - seconds).count())};
        pollfd watch{channel.fd, POLLIN, 0};
        const int ready = ppoll(&watch, 1, &wait, nullptr);
        if (ready < 0 && !interrupted()) {
            match.outcome = GeneralFailure;
            return false;
        }
        // POLLERR is reported without being asked for. Both queues may hold only answers to
        // earlier requests; then neither reader succeeds and the loop goes on to the deadline
        // check.
        if (ready > 0 && (((watch.revents & POLLERR) && readErrorQueue(channel, match)) ||
                          ((watch.revents & POLLIN) && readReplies(channel, match)))) {
            match.received = Clock::now();
            return true;
        }
        // Checked after reading, so an answer already queued still counts when the time is up.
        if (Clock::now() >= deadline) {
            match.outcome = EchoOutcome::TimedOut;
            return false;
        }
    }
}

bool LinuxIcmpEcho::awaitRawAnswer(Channel &channel, Clock::time_point deadline, Match &match)
{
    RawIcmpReceiver::Delivery delivery;
    if (!channel.mailbox->wait(deadline, delivery)) {
        match.outcome = EchoOutcome::TimedOut;
        return false;
    }
    const IcmpPacket::Answer &answer = delivery.answer;
    if (answer.kind == IcmpPacket::Answer::EchoReply)
        match.outcome = EchoOutcome::NoError;
    else
        match.outcome = channel.ipv6 ? IcmpPacket::error6Outcome(answer.type, answer.code)
                                     : IcmpPacket::errorOutcome(answer.type, answer.code);
    if (channel.ipv6) {
        // Only the address and scope are filled in, as ipAddressOf() reads nothing else.
        sockaddr_in6 source{};
        std::memcpy(&source.sin6_addr, answer.source6.data(), answer.source6.size());
        source.sin6_scope_id = answer.scope6;
        match.source = ipAddressOf(source);
    } else {
        match.source = IpAddress::fromIPv4(answer.source);
    }
    // Uses the time noted with the delivery rather than the time this thread wakes up.
    match.received = delivery.received;
    return true;
}

// Reads queued replies until the answer to the current request or until none is left.
// Answers to earlier requests are read and dropped on the way.
bool LinuxIcmpEcho::readReplies(Channel &channel, Match &match)
{
    bool failedBefore = false;
    for (;;) {
        sockaddr_in6 from{}; // large enough for either family
        socklen_t fromLength = sizeof from;
        // MSG_TRUNC gives the packet's real size: one larger than the buffer is not ours.
        const ssize_t size =
            recvfrom(channel.fd, m_packet.data(), m_packet.size(), MSG_DONTWAIT | MSG_TRUNC,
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
        // A datagram ICMP socket hands over the ICMP message alone, without the IP header.
        const std::uint8_t *p = m_packet.data();
        const std::uint8_t replyType =
            channel.ipv6 ? IcmpPacket::Echo6ReplyType : IcmpPacket::EchoReplyType;
        // The size tests must come first: they ensure that the header bytes compared after them
        // were really received. With a 1024-byte buffer, a packet reported as 2000 bytes is passed
        // over.
        if (std::size_t(size) > m_packet.size() || std::size_t(size) < IcmpPacket::HeaderSize ||
            p[0] != replyType || (p[4] << 8 | p[5]) != channel.id ||
            (p[6] << 8 | p[7]) != m_sequence)
            continue;
        match.outcome = EchoOutcome::NoError;
        match.source =
            channel.ipv6 ? ipAddressOf(from)
                         : IpAddress::fromIPv4(
                               ntohl(reinterpret_cast<const sockaddr_in &>(from).sin_addr.s_addr));
        return true;
    }
}

// Reads 8 bytes, so the caller must have checked the length. The id matches because the kernel
// puts the id chosen at bind() into each request.
bool LinuxIcmpEcho::isOurRequest(const Channel &channel, const std::uint8_t *request) const
{
    const std::uint8_t requestType =
        channel.ipv6 ? IcmpPacket::Echo6RequestType : IcmpPacket::EchoRequestType;
    return request[0] == requestType && (request[4] << 8 | request[5]) == channel.id &&
           (request[6] << 8 | request[7]) == m_sequence;
}

// Router answers to a datagram socket: the error queue holds, per message, the start of our
// request, its destination, the ICMP type and code, and the router that sent it. The queue
// is read to its end (or to our answer): an entry left there keeps poll reporting it.
bool LinuxIcmpEcho::readErrorQueue(Channel &channel, Match &match)
{
    const socklen_t addressSize = channel.ipv6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    for (;;) {
        std::uint8_t request[IcmpPacket::HeaderSize];
        alignas(cmsghdr) char control[256];
        sockaddr_in6 destination{}; // large enough for either family
        iovec data{request, sizeof request};
        msghdr message{};
        message.msg_name = &destination;
        message.msg_namelen = sizeof destination;
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t size = recvmsg(channel.fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT);
        if (size < 0) {
            if (interrupted())
                continue;
            // An empty queue with the error flag still up would keep waking poll.
            int pending = 0;
            socklen_t length = sizeof pending;
            getsockopt(channel.fd, SOL_SOCKET, SO_ERROR, &pending, &length);
            return false;
        }
        const bool toTarget =
            message.msg_namelen >= addressSize &&
            (channel.ipv6
                 ? std::memcmp(&destination.sin6_addr, &m_address6.sin6_addr,
                               sizeof destination.sin6_addr) == 0
                 : ntohl(reinterpret_cast<const sockaddr_in &>(destination).sin_addr.s_addr) ==
                       m_address);
        if (std::size_t(size) < sizeof request || !isOurRequest(channel, request) || !toTarget)
            continue;
        if (const std::optional<IcmpReport> report =
                icmpReportIn(message, channel.ipv6 ? AF_INET6 : AF_INET)) {
            match.outcome = report->outcome;
            match.source = report->from;
            return true;
        }
    }
}

// Each call of the opener makes an instance with its own sockets; a TICMPException from the
// constructor passes through to the caller.
EchoOpener systemEchoOpener()
{
    return [] { return std::unique_ptr<IcmpEcho>(new LinuxIcmpEcho()); };
}

EchoOpener echoOpener(IcmpSocketKind kind)
{
    // The kind is captured by value, because the opener outlives this call.
    return [kind] { return std::unique_ptr<IcmpEcho>(new LinuxIcmpEcho(kind)); };
}
