// Raw ICMP for the whole process: one socket per address family that receives for every raw
// echo instance of that family, read by one thread that hands each answer to the instance it
// belongs to.
#pragma once

#include "ping/IcmpPacket.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

// The kernel offers every ICMP packet of the host to every raw ICMP socket, a copy for each;
// with a socket per echo instance each reply was copied once per worker. Here the process has
// one receiving raw socket while any raw instance is open (one for ICMP, one for ICMPv6, each
// with its own thread and its own mailboxes): its kernel type filter lets in
// only echo replies and the error messages that can concern a request, and its receiving
// thread reads them in batches and hands each to the mailbox registered under the echo id it
// carries (the reply's own, or the one in an error's copy of the request), when it answers
// the request that mailbox waits for. Each mailbox sends on a raw socket of its own whose
// type filter lets nothing in, so that no copy reaches it either: on loopback the whole
// answer is made while the sender holds its socket's lock, and one socket for all senders
// would have them queue for it.
//
// Threading contract: a Mailbox belongs to one echo instance and is used by its owner's thread
// only; many owners send and wait at once, each on its own socket. The receiving thread
// touches the receiving socket, the registry of mailboxes and, under a mailbox's lock, what
// that mailbox waits for and was handed; nothing else. The first mailbox opened starts the
// receiver, the last one closed stops it and joins its thread, on whichever thread that
// happens.
class RawIcmpReceiver
{
public:
    using Clock = std::chrono::steady_clock;

    // What a mailbox is handed: the answer to its request and when it was read.
    struct Delivery
    {
        IcmpPacket::Answer answer;
        Clock::time_point received;
    };

    class Mailbox;

    enum class Family { IPv4, IPv6 };

    // A mailbox with its sending socket, under an echo id no open mailbox of this process has,
    // on the running receiver of the family (started now if none runs); null with errno set
    // when a socket or the thread cannot be had.
    static std::unique_ptr<Mailbox> openMailbox(Family family = Family::IPv4);

    ~RawIcmpReceiver();
    RawIcmpReceiver(const RawIcmpReceiver &) = delete;
    RawIcmpReceiver &operator=(const RawIcmpReceiver &) = delete;

private:
    RawIcmpReceiver(Family family, int fd, int wake);
    static std::shared_ptr<RawIcmpReceiver> running(Family family);
    void receive();
    void hand(const IcmpPacket::Answer &answer, Clock::time_point received);
    void join(Mailbox &mailbox);
    void leave(Mailbox &mailbox);

    const Family m_family;
    int m_fd;
    int m_wake; // an event that ends the receiving thread
    std::thread m_thread;

    // The receiving thread looks ids up while instances on other threads join and leave. It
    // hands over with the lock held, so a mailbox never leaves during a delivery to it.
    std::mutex m_registryMutex;
    std::unordered_map<std::uint16_t, Mailbox *> m_mailboxes;
};

class RawIcmpReceiver::Mailbox
{
public:
    ~Mailbox();
    Mailbox(const Mailbox &) = delete;
    Mailbox &operator=(const Mailbox &) = delete;

    // The echo id of this instance's requests.
    std::uint16_t id() const { return m_id; }
    // The socket this instance sends on (the mailbox's own; it receives nothing).
    int socket() const { return m_fd; }

    // From now on the mailbox waits for the answer to the request with this sequence number
    // going to address (host byte order), which is sent next: an echo reply with this id and
    // sequence, or an error whose copy of the request carries both and was going to address.
    // Answers to earlier requests are dropped. Called before the request goes out: on
    // loopback the answer comes before the send returns.
    void expect(std::uint16_t sequence, std::uint32_t address);
    // The same for an ICMPv6 mailbox.
    void expect(std::uint16_t sequence, const IcmpPacket::Address6 &address);
    // Blocks until the answer expected has come, or until deadline.
    bool wait(Clock::time_point deadline, Delivery &delivery);

private:
    friend class RawIcmpReceiver;
    Mailbox(std::shared_ptr<RawIcmpReceiver> receiver, int fd);
    // On the receiving thread: takes answer if it is the one awaited.
    bool offer(const IcmpPacket::Answer &answer, Clock::time_point received);
    void wake();

    std::shared_ptr<RawIcmpReceiver> m_receiver;
    int m_fd; // the sending socket
    std::uint16_t m_id = 0;

    // What the owner waits for and what the receiving thread hands it pass between the two
    // threads under this lock.
    std::mutex m_mutex;
    bool m_expecting = false;
    std::uint16_t m_sequence = 0;
    std::uint32_t m_target = 0;
    IcmpPacket::Address6 m_target6{};
    bool m_answered = false;
    Delivery m_delivery;
    // Counts the deliveries; the owner sleeps on it (a futex) and the receiving thread wakes
    // it. A condition variable would cost the owner a second system call each time: the lock
    // it takes back on waking counts as contended and its release wakes nobody.
    std::atomic<std::uint32_t> m_deliveries{0};
};
