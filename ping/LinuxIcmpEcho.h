// The ICMP echo facility over Linux ICMP sockets.
#pragma once

#include "ping/IcmpEcho.h"
#include "ping/RawIcmpReceiver.h"

#include <cstdint>
#include <memory>
#include <vector>

enum class IcmpSocketKind {
    Datagram, // socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP): unprivileged where allowed
    Raw       // socket(AF_INET, SOCK_RAW, IPPROTO_ICMP): root or cap_net_raw
};

// Opens an ICMP socket of this kind (close-on-exec); -1 with errno when the system refuses.
int openIcmpSocket(IcmpSocketKind kind);

// One instance per thread. The datagram kind lets the kernel pick the echo id and hand over
// only this socket's replies, and router answers arrive on its error queue. The raw kind
// sends on a raw socket of its own that receives nothing; its mailbox on the process's one
// receiving raw socket is handed the echo reply or the router's error message that answers
// the request (RawIcmpReceiver), and the wait for it blocks this instance's thread alone.
class LinuxIcmpEcho final : public IcmpEcho
{
public:
    // OpenEcho: a datagram socket, else a raw one; throws TICMPException.
    LinuxIcmpEcho();
    // Only this kind of socket; throws TICMPException when it cannot be had.
    explicit LinuxIcmpEcho(IcmpSocketKind kind);
    ~LinuxIcmpEcho() override;
    LinuxIcmpEcho(const LinuxIcmpEcho &) = delete;
    LinuxIcmpEcho &operator=(const LinuxIcmpEcho &) = delete;

    IcmpSocketKind kind() const { return m_kind; }

    void SetTarget(const QString &target) override;
    void SendEcho() override;
    int Outcome() const override { return m_outcome; }
    EchoReply LastReply() const override { return m_reply; }
    quint32 TargetAddress() const override { return m_resolved ? m_address : 0; }

private:
    using Clock = RawIcmpReceiver::Clock;

    struct Match
    {
        int outcome = 0;
        std::uint32_t source = 0;
        Clock::time_point received;
    };

    bool open(IcmpSocketKind kind);
    bool resolve();
    bool awaitDatagramAnswer(Clock::time_point deadline, Match &match);
    bool awaitRawAnswer(Clock::time_point deadline, Match &match);
    bool readReplies(Match &match);
    bool readErrorQueue(Match &match);
    bool takeDatagramReply(std::size_t size, std::uint32_t source, Match &match) const;

    int m_fd = -1;                                       // the datagram kind's own socket
    std::unique_ptr<RawIcmpReceiver::Mailbox> m_mailbox; // the raw kind's
    IcmpSocketKind m_kind = IcmpSocketKind::Datagram;
    std::uint16_t m_id = 0;
    std::uint16_t m_sequence = 0;
    int m_socketTtl = -1; // the TTL last set on the socket; -1 before the first request

    QString m_target;
    bool m_resolved = false;
    std::uint32_t m_address = 0; // host byte order

    int m_outcome = EchoOutcome::NoError;
    EchoReply m_reply;

    // Kept between requests, so that a request allocates nothing.
    std::vector<std::uint8_t> m_request;
    std::vector<std::uint8_t> m_packet; // the datagram kind's
};

// OpenEcho as the program does it: datagram socket first, raw socket as the fallback.
EchoOpener systemEchoOpener();
// OpenEcho with one kind of socket only.
EchoOpener echoOpener(IcmpSocketKind kind);
