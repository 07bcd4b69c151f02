// Reading and writing ICMP echo packets as plain bytes.
#include "ping/IcmpPacket.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace IcmpPacket {
namespace {

// Echo data: this text cut to the size asked for, blank padded beyond it.
constexpr std::string_view PayloadText = "Vexmar network checker echo request 012345678";
constexpr std::size_t PayloadSize = 45;
static_assert(PayloadText.size() == PayloadSize);

constexpr std::size_t MinIpHeader = 20;
constexpr std::uint8_t IcmpProtocol = 1;
constexpr std::uint8_t Icmp6NextHeader = 58;

std::uint16_t be16(const std::uint8_t *p)
{
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

std::uint32_t be32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

// An IPv4 header carrying ICMP at the start of [data, data + size): gives the header length
// and the end of the datagram (never beyond size), or false.
bool readIpHeader(const std::uint8_t *data, std::size_t size, std::size_t &headerSize,
                  std::size_t &end)
{
    if (size < MinIpHeader || data[0] >> 4 != 4)
        return false;
    headerSize = std::size_t(data[0] & 0x0F) * 4;
    if (headerSize < MinIpHeader || headerSize > size || data[9] != IcmpProtocol)
        return false;
    end = std::min<std::size_t>(be16(data + 2), size);
    return end >= headerSize;
}

bool isErrorType(std::uint8_t type)
{
    return type == UnreachableType || type == TimeExceededType || type == ParameterProblemType;
}

bool isError6Type(std::uint8_t type)
{
    return type == Unreachable6Type || type == PacketTooBig6Type || type == TimeExceeded6Type ||
           type == ParameterProblem6Type;
}

void writeEcho(std::uint8_t type, std::uint8_t *out, std::uint16_t id, std::uint16_t sequence,
               std::size_t dataSize)
{
    out[0] = type;
    out[1] = 0;
    out[2] = out[3] = 0;
    out[4] = std::uint8_t(id >> 8);
    out[5] = std::uint8_t(id);
    out[6] = std::uint8_t(sequence >> 8);
    out[7] = std::uint8_t(sequence);
    const std::size_t text = std::min(dataSize, PayloadSize);
    std::memcpy(out + HeaderSize, PayloadText.data(), text);
    std::memset(out + HeaderSize + text, ' ', dataSize - text);
}

} // namespace

std::uint16_t checksum(const std::uint8_t *data, std::size_t size)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += be16(data + i);
    if (size % 2)
        sum += std::uint32_t(data[size - 1]) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

bool parseIpPacket(const std::uint8_t *data, std::size_t size, Answer &answer)
{
    std::size_t ipHeader = 0;
    std::size_t end = 0;
    if (!data || !readIpHeader(data, size, ipHeader, end))
        return false;
    const std::uint8_t *icmp = data + ipHeader;
    const std::size_t icmpSize = end - ipHeader;
    // A datagram whose length field claims more than arrived is cut short: its checksum
    // cannot be checked, so it is not trusted.
    if (icmpSize < HeaderSize || be16(data + 2) > size || checksum(icmp, icmpSize) != 0)
        return false;

    answer = {};
    answer.type = icmp[0];
    answer.code = icmp[1];
    answer.source = be32(data + 12);
    if (answer.type == EchoReplyType) {
        answer.kind = Answer::EchoReply;
        answer.id = be16(icmp + 4);
        answer.sequence = be16(icmp + 6);
        return true;
    }
    if (!isErrorType(answer.type))
        return false;

    // The error carries the IP header of our request and at least 8 bytes after it.
    const std::uint8_t *inner = icmp + HeaderSize;
    const std::size_t innerSize = icmpSize - HeaderSize;
    if (innerSize < MinIpHeader || inner[0] >> 4 != 4)
        return false;
    const std::size_t innerHeader = std::size_t(inner[0] & 0x0F) * 4;
    if (innerHeader < MinIpHeader || inner[9] != IcmpProtocol ||
        innerSize < innerHeader + HeaderSize)
        return false;
    const std::uint8_t *request = inner + innerHeader;
    if (request[0] != EchoRequestType)
        return false;
    answer.kind = Answer::Error;
    answer.id = be16(request + 4);
    answer.sequence = be16(request + 6);
    answer.target = be32(inner + 16);
    return true;
}

bool parseIcmp6Message(const std::uint8_t *data, std::size_t size, Answer &answer)
{
    if (!data || size < HeaderSize)
        return false;
    answer = {};
    answer.type = data[0];
    answer.code = data[1];
    if (answer.type == Echo6ReplyType) {
        answer.kind = Answer::EchoReply;
        answer.id = be16(data + 4);
        answer.sequence = be16(data + 6);
        return true;
    }
    if (!isError6Type(answer.type))
        return false;

    // The error carries as much of our request as fits: its IPv6 header, which we send
    // without extension headers, then the echo header.
    const std::uint8_t *inner = data + HeaderSize;
    const std::size_t innerSize = size - HeaderSize;
    if (innerSize < Ipv6HeaderSize + HeaderSize || inner[0] >> 4 != 6 ||
        inner[6] != Icmp6NextHeader)
        return false;
    const std::uint8_t *request = inner + Ipv6HeaderSize;
    if (request[0] != Echo6RequestType)
        return false;
    answer.kind = Answer::Error;
    answer.id = be16(request + 4);
    answer.sequence = be16(request + 6);
    std::memcpy(answer.target6.data(), inner + 24, answer.target6.size());
    return true;
}

void writeEcho6Request(std::uint8_t *out, std::uint16_t id, std::uint16_t sequence,
                       std::size_t dataSize)
{
    writeEcho(Echo6RequestType, out, id, sequence, dataSize);
}

void writeEchoRequest(std::uint8_t *out, std::uint16_t id, std::uint16_t sequence,
                      std::size_t dataSize)
{
    writeEcho(EchoRequestType, out, id, sequence, dataSize);
    const std::uint16_t sum = checksum(out, HeaderSize + dataSize);
    out[2] = std::uint8_t(sum >> 8);
    out[3] = std::uint8_t(sum);
}

} // namespace IcmpPacket
