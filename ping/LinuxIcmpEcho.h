// The ICMP echo facility over Linux ICMP and ICMPv6 sockets.
#pragma once

#include "check/SocketAddress.h"
#include "ping/IcmpEcho.h"
#include "ping/RawIcmpReceiver.h"

#include <cstdint>
#include <memory>
#include <netinet/in.h>
#include <vector>

enum class IcmpSocketKind {
    Datagram, // socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP): unprivileged where allowed
    Raw       // socket(AF_INET, SOCK_RAW, IPPROTO_ICMP): root or cap_net_raw
};

// Opens an ICMP socket of this kind (close-on-exec), an ICMPv6 one when ipv6 is set; -1 with
// errno when the system refuses.
int openIcmpSocket(IcmpSocketKind kind, bool ipv6 = false);

// One instance per thread. The datagram kind lets the kernel pick the echo id and hand over
// only this socket's replies, and router answers arrive on its error queue. The raw kind
// sends on a raw socket of its own that receives nothing; its mailbox on the process's one
// receiving raw socket is handed the echo reply or the router's error message that answers
// the request (RawIcmpReceiver), and the wait for it blocks this instance's thread alone.
// Requests to IPv6 addresses go the same ways over ICMPv6 sockets, which the instance opens
// when its first IPv6 request goes out; the kind the instance was opened with holds for them
// too, and one that cannot be had fails those requests with "General failure".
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

    // The kind of the IPv4 sockets; that of the ICMPv6 ones once they are open.
    IcmpSocketKind kind() const { return m_v4.kind; }
    bool ipv6Open() const { return m_v6.isOpen(); }
    IcmpSocketKind ipv6Kind() const { return m_v6.kind; }

    void SetTarget(const QString &target) override;
    void SendEcho() override;
    int Outcome() const override { return m_outcome; }
    EchoReply LastReply() const override { return m_reply; }
    IpAddress TargetAddress() const override { return m_resolved ? m_targetAddress : IpAddress(); }

private:
    using Clock = RawIcmpReceiver::Clock;

    // The sockets of one address family.
    struct Channel
    {
        int fd = -1;                                       // the datagram kind's own socket
        std::unique_ptr<RawIcmpReceiver::Mailbox> mailbox; // the raw kind's
        IcmpSocketKind kind = IcmpSocketKind::Datagram;
        std::uint16_t id = 0;
        int socketTtl = -1; // the TTL last set on the socket; -1 before the first request
        bool ipv6 = false;
        bool tried = false; // opening was tried (the ICMPv6 channel is opened on first use)

        bool isOpen() const { return fd >= 0; }
        bool raw() const { return kind == IcmpSocketKind::Raw; }
        bool open(IcmpSocketKind wanted);
        void close();
    };

    struct Match
    {
        int outcome = 0;
        IpAddress source;
        Clock::time_point received;
    };

    bool resolve();
    void setTarget6(const sockaddr_in6 &address);
    Channel *channelForTarget();
    bool awaitDatagramAnswer(Channel &channel, Clock::time_point deadline, Match &match);
    bool awaitRawAnswer(Channel &channel, Clock::time_point deadline, Match &match);
    bool readReplies(Channel &channel, Match &match);
    bool readErrorQueue(Channel &channel, Match &match);
    bool isOurRequest(const Channel &channel, const std::uint8_t *request) const;

    Channel m_v4;
    Channel m_v6;
    // Opened as "datagram, else raw" rather than with one kind only.
    bool m_anyKind = true;
    std::uint16_t m_sequence = 0;

    QString m_target;
    bool m_resolved = false;
    bool m_resolvedPreferIPv6 = false; // PreferIPv6 when the name was resolved
    bool m_targetIsIPv6 = false;
    std::uint32_t m_address = 0; // IPv4, host byte order
    sockaddr_in6 m_address6{};   // IPv6
    IpAddress m_targetAddress;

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
