// Raw ICMP for the whole process: one socket and one receiving thread per address family, a
// mailbox per instance.
#include "ping/RawIcmpReceiver.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <linux/futex.h>
#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace {

using Family = RawIcmpReceiver::Family;

// The types an echo instance reads.
constexpr std::uint32_t AnswerTypes = (1u << ICMP_ECHOREPLY) | (1u << ICMP_DEST_UNREACH) |
                                      (1u << ICMP_TIME_EXCEEDED) | (1u << ICMP_PARAMETERPROB);
constexpr std::uint8_t Answer6Types[] = {ICMP6_ECHO_REPLY, ICMP6_DST_UNREACH, ICMP6_PACKET_TOO_BIG,
                                         ICMP6_TIME_EXCEEDED, ICMP6_PARAM_PROB};

// The types that get a copy, all of them or none; the kernel drops the others (our own
// requests looping back among them) before it copies them.
bool attachTypeFilter(int fd, Family family, bool answers)
{
    if (family == Family::IPv4) {
        const icmp_filter filter{answers ? ~AnswerTypes : ~0u};
        return setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) == 0;
    }
    icmp6_filter filter;
    ICMP6_FILTER_SETBLOCKALL(&filter);
    if (answers)
        for (const std::uint8_t type : Answer6Types)
            ICMP6_FILTER_SETPASS(type, &filter);
    return setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter) == 0;
}

int openRawSocket(Family family)
{
    return family == Family::IPv4 ? socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP)
                                  : socket(AF_INET6, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMPV6);
}

// A raw socket that gets no copies, for sending only; -1 with errno when refused.
int openSendingSocket(Family family)
{
    const int fd = openRawSocket(family);
    if (fd >= 0 && !attachTypeFilter(fd, family, false)) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

std::uint32_t *futexWord(std::atomic<std::uint32_t> &word)
{
    return reinterpret_cast<std::uint32_t *>(&word);
}

// Room for the replies of every worker at once and then some, while the receiving thread
// waits for a processor. Without the privilege to force it the system's ceiling applies.
void enlargeReceiveBuffer(int fd)
{
    const int size = 2 << 20;
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

// Echo ids count on from a start that differs between processes, so that two programs on one
// host seldom share one; the sequence number and the target check tell the rest apart.
std::uint16_t nextEchoId()
{
    static std::atomic<unsigned> next{unsigned(getpid()) * 7919u};
    return static_cast<std::uint16_t>(next.fetch_add(1, std::memory_order_relaxed));
}

} // namespace

std::unique_ptr<RawIcmpReceiver::Mailbox> RawIcmpReceiver::openMailbox(Family family)
{
    std::shared_ptr<RawIcmpReceiver> receiver = running(family);
    if (!receiver)
        return nullptr;
    const int fd = openSendingSocket(family);
    if (fd < 0)
        return nullptr;
    RawIcmpReceiver &joined = *receiver;
    std::unique_ptr<Mailbox> mailbox(new Mailbox(std::move(receiver), fd));
    joined.join(*mailbox);
    return mailbox;
}

std::shared_ptr<RawIcmpReceiver> RawIcmpReceiver::running(Family family)
{
    // The first instance may open while the last one of an earlier pass closes, on other
    // threads. Never destroyed: instances still close on their threads while the program ends.
    struct Current
    {
        std::mutex mutex;
        std::weak_ptr<RawIcmpReceiver> receiver[2];
    };
    static Current *const current = new Current;

    std::lock_guard lock(current->mutex);
    std::weak_ptr<RawIcmpReceiver> &slot = current->receiver[family == Family::IPv4 ? 0 : 1];
    if (std::shared_ptr<RawIcmpReceiver> receiver = slot.lock())
        return receiver;
    const int fd = openRawSocket(family);
    if (fd < 0)
        return nullptr;
    const int wake = attachTypeFilter(fd, family, true) ? eventfd(0, EFD_CLOEXEC) : -1;
    if (wake < 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return nullptr;
    }
    enlargeReceiveBuffer(fd);
    std::shared_ptr<RawIcmpReceiver> receiver(new RawIcmpReceiver(family, fd, wake));
    try {
        receiver->m_thread = std::thread(&RawIcmpReceiver::receive, receiver.get());
    } catch (const std::system_error &e) {
        errno = e.code().value();
        return nullptr;
    }
    slot = receiver;
    return receiver;
}

RawIcmpReceiver::RawIcmpReceiver(Family family, int fd, int wake)
    : m_family(family), m_fd(fd), m_wake(wake)
{}

RawIcmpReceiver::~RawIcmpReceiver()
{
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        while (write(m_wake, &one, sizeof one) < 0 && errno == EINTR) {
        }
        m_thread.join();
    }
    close(m_wake);
    close(m_fd);
}

void RawIcmpReceiver::receive()
{
    constexpr int Batch = 16;
    constexpr std::size_t PacketSize = 65536; // the largest IPv4 datagram fits
    // Left uninitialised: only the bytes the packets fill are ever touched.
    const std::unique_ptr<std::uint8_t[]> buffers(new std::uint8_t[Batch * PacketSize]);
    std::array<iovec, Batch> parts;
    std::array<mmsghdr, Batch> messages{};
    // An ICMPv6 message comes without its IPv6 header: the sender is the socket's to tell.
    std::array<sockaddr_in6, Batch> senders{};
    const bool v6 = m_family == Family::IPv6;
    for (int i = 0; i < Batch; ++i) {
        parts[i] = {buffers.get() + std::size_t(i) * PacketSize, PacketSize};
        messages[i].msg_hdr.msg_iov = &parts[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    for (;;) {
        pollfd watch[]{{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
        if (poll(watch, 2, -1) < 0)
            continue; // interrupted, or short of memory for a moment
        if (watch[1].revents)
            return;
        for (;;) {
            if (v6)
                for (int i = 0; i < Batch; ++i) {
                    messages[i].msg_hdr.msg_name = &senders[i];
                    messages[i].msg_hdr.msg_namelen = sizeof senders[i];
                }
            const int count = recvmmsg(m_fd, messages.data(), Batch, MSG_DONTWAIT, nullptr);
            // Nothing left, or a pending socket error, which the call reports once and clears.
            if (count <= 0)
                break;
            const Clock::time_point received = Clock::now();
            std::lock_guard lock(m_registryMutex);
            for (int i = 0; i < count; ++i) {
                const msghdr &header = messages[i].msg_hdr;
                const auto *packet = static_cast<const std::uint8_t *>(parts[i].iov_base);
                IcmpPacket::Answer answer;
                if (header.msg_flags & MSG_TRUNC)
                    continue;
                if (!v6) {
                    if (IcmpPacket::parseIpPacket(packet, messages[i].msg_len, answer))
                        hand(answer, received);
                } else if (header.msg_namelen >= sizeof(sockaddr_in6) &&
                           IcmpPacket::parseIcmp6Message(packet, messages[i].msg_len, answer)) {
                    std::memcpy(answer.source6.data(), &senders[i].sin6_addr,
                                answer.source6.size());
                    answer.scope6 = senders[i].sin6_scope_id;
                    hand(answer, received);
                }
            }
            if (count < Batch)
                break;
        }
    }
}

void RawIcmpReceiver::hand(const IcmpPacket::Answer &answer, Clock::time_point received)
{
    // The registry's lock, held here, keeps the mailbox open until it has been woken.
    const auto found = m_mailboxes.find(answer.id);
    if (found != m_mailboxes.end() && found->second->offer(answer, received))
        found->second->wake();
}

void RawIcmpReceiver::join(Mailbox &mailbox)
{
    std::lock_guard lock(m_registryMutex);
    // An id still open (after the counter went round) is skipped; a process cannot hold the
    // sockets and threads for all of them.
    std::uint16_t id;
    do {
        id = nextEchoId();
    } while (m_mailboxes.count(id) != 0);
    mailbox.m_id = id;
    m_mailboxes.emplace(id, &mailbox);
}

void RawIcmpReceiver::leave(Mailbox &mailbox)
{
    std::lock_guard lock(m_registryMutex);
    m_mailboxes.erase(mailbox.m_id);
}

RawIcmpReceiver::Mailbox::Mailbox(std::shared_ptr<RawIcmpReceiver> receiver, int fd)
    : m_receiver(std::move(receiver)), m_fd(fd)
{}

RawIcmpReceiver::Mailbox::~Mailbox()
{
    m_receiver->leave(*this);
    close(m_fd);
}

void RawIcmpReceiver::Mailbox::expect(std::uint16_t sequence, std::uint32_t address)
{
    std::lock_guard lock(m_mutex);
    m_expecting = true;
    m_answered = false;
    m_sequence = sequence;
    m_target = address;
}

void RawIcmpReceiver::Mailbox::expect(std::uint16_t sequence, const IcmpPacket::Address6 &address)
{
    std::lock_guard lock(m_mutex);
    m_expecting = true;
    m_answered = false;
    m_sequence = sequence;
    m_target6 = address;
}

bool RawIcmpReceiver::Mailbox::wait(Clock::time_point deadline, Delivery &delivery)
{
    // The steady clock is CLOCK_MONOTONIC, which an absolute futex timeout counts in.
    const auto since = deadline.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const timespec until{seconds.count(), long((since - seconds).count())};
    for (;;) {
        // Read before the look, so that a delivery after the look changes it and the sleep
        // below returns at once.
        const std::uint32_t seen = m_deliveries.load();
        {
            std::lock_guard lock(m_mutex);
            if (m_answered || Clock::now() >= deadline) {
                m_expecting = false; // an answer later than this is stale
                const bool answered = std::exchange(m_answered, false);
                if (answered)
                    delivery = m_delivery;
                return answered;
            }
        }
        syscall(SYS_futex, futexWord(m_deliveries), FUTEX_WAIT_BITSET_PRIVATE, seen, &until,
                nullptr, FUTEX_BITSET_MATCH_ANY);
    }
}

bool RawIcmpReceiver::Mailbox::offer(const IcmpPacket::Answer &answer, Clock::time_point received)
{
    std::lock_guard lock(m_mutex);
    const bool otherTarget = m_receiver->m_family == Family::IPv4 ? answer.target != m_target
                                                                  : answer.target6 != m_target6;
    if (!m_expecting || answer.sequence != m_sequence ||
        (answer.kind == IcmpPacket::Answer::Error && otherTarget))
        return false;
    m_expecting = false;
    m_answered = true;
    m_delivery = {answer, received};
    return true;
}

void RawIcmpReceiver::Mailbox::wake()
{
    m_deliveries.fetch_add(1);
    syscall(SYS_futex, futexWord(m_deliveries), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}
