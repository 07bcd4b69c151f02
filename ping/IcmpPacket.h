// Reading and writing ICMP echo packets as plain bytes, apart from any socket, so that the
// reader of untrusted packets can be tested and fuzzed on its own.
#pragma once

#include "check/IcmpOutcome.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace IcmpPacket {

constexpr std::uint8_t EchoReplyType = 0;
constexpr std::uint8_t UnreachableType = 3;
constexpr std::uint8_t EchoRequestType = 8;
constexpr std::uint8_t TimeExceededType = 11;
constexpr std::uint8_t ParameterProblemType = 12;
constexpr std::size_t HeaderSize = 8;

// ICMPv6: the same echo header, other type numbers.
constexpr std::uint8_t Unreachable6Type = 1;
constexpr std::uint8_t PacketTooBig6Type = 2;
constexpr std::uint8_t TimeExceeded6Type = 3;
constexpr std::uint8_t ParameterProblem6Type = 4;
constexpr std::uint8_t Echo6RequestType = 128;
constexpr std::uint8_t Echo6ReplyType = 129;
constexpr std::size_t Ipv6HeaderSize = 40;

using Address6 = std::array<std::uint8_t, 16>; // network byte order

// What a received packet says about one of our echo requests.
struct Answer
{
    enum Kind {
        EchoReply, // the echo reply itself: id and sequence are the reply's
        Error      // an ICMP error about a request: id, sequence and target from the embedded copy
    };
    Kind kind = EchoReply;
    std::uint8_t type = 0;
    std::uint8_t code = 0;
    std::uint16_t id = 0;
    std::uint16_t sequence = 0;
    std::uint32_t source = 0; // who sent the packet (host byte order)
    std::uint32_t target = 0; // errors only: where the request was going (host byte order)
    // The same for ICMPv6. The message does not carry its sender: the socket gives it, with
    // the interface index of a link-local sender (scope6, 0 for any other).
    Address6 source6{};
    std::uint32_t scope6 = 0;
    Address6 target6{};
};

// Reads a packet as a raw ICMP socket delivers it: IPv4 header, then the ICMP message. Gives
// true and fills answer for an echo reply with a valid checksum, or for a time-exceeded,
// unreachable or parameter-problem message that carries the header of an
// echo request; false for anything else, including every packet cut short.
bool parseIpPacket(const std::uint8_t *data, std::size_t size, Answer &answer);

// Reads an ICMPv6 message as an ICMPv6 socket delivers it: the message alone, its checksum
// already checked by the kernel. Gives true and fills answer (but for the sender) for an echo
// reply, or for a destination-unreachable, packet-too-big, time-exceeded or parameter-problem
// message that carries the IPv6 header of an echo request and the request's first 8 bytes;
// false for anything else, including every message cut short.
bool parseIcmp6Message(const std::uint8_t *data, std::size_t size, Answer &answer);

// The Internet checksum of size bytes.
std::uint16_t checksum(const std::uint8_t *data, std::size_t size);

// Writes an echo request with dataSize bytes of the fixed payload text (cut to size, blank
// padded beyond it) into out, which must hold HeaderSize + dataSize bytes; the checksum is
// filled in.
void writeEchoRequest(std::uint8_t *out, std::uint16_t id, std::uint16_t sequence,
                      std::size_t dataSize);
// The same as an ICMPv6 echo request; the checksum is left 0 for the kernel, which alone
// knows the source address it covers.
void writeEcho6Request(std::uint8_t *out, std::uint16_t id, std::uint16_t sequence,
                       std::size_t dataSize);

// The echo outcome code of an ICMP or ICMPv6 error message (check/IcmpOutcome.h).
inline int errorOutcome(std::uint8_t type, std::uint8_t code)
{
    return IcmpOutcome::ofError(type, code);
}
inline int error6Outcome(std::uint8_t type, std::uint8_t code)
{
    return IcmpOutcome::ofError6(type, code);
}

} // namespace IcmpPacket
