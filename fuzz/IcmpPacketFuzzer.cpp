// The reader of packets from a raw ICMP socket: any bytes from the network. The first byte
// picks how the rest is fed: as it is, or with the outer length and checksum made right, so
// that the fuzzer also reaches the embedded request of an error message behind the checksum.
#include "FuzzSupport.h"
#include "ping/IcmpPacket.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool mended = data[0] & 1;
    // A buffer of exactly the packet's size, so that any read beyond it is caught.
    std::vector<std::uint8_t> packet(data + 1, data + size);
    if (mended && packet.size() >= 28) {
        const std::size_t header = std::size_t(packet[0] & 0x0F) * 4;
        packet[2] = std::uint8_t(packet.size() >> 8);
        packet[3] = std::uint8_t(packet.size());
        if (header >= 20 && header + IcmpPacket::HeaderSize <= packet.size()) {
            std::uint8_t *icmp = packet.data() + header;
            icmp[2] = icmp[3] = 0;
            const std::uint16_t sum = IcmpPacket::checksum(icmp, packet.size() - header);
            icmp[2] = std::uint8_t(sum >> 8);
            icmp[3] = std::uint8_t(sum);
        }
    }

    IcmpPacket::Answer answer;
    if (!IcmpPacket::parseIpPacket(packet.data(), packet.size(), answer))
        return 0;
    FUZZ_CHECK(packet.size() >= 20 + IcmpPacket::HeaderSize);
    if (answer.kind == IcmpPacket::Answer::EchoReply) {
        FUZZ_CHECK(answer.type == IcmpPacket::EchoReplyType);
    } else {
        FUZZ_CHECK(answer.type == IcmpPacket::UnreachableType ||
                   answer.type == IcmpPacket::TimeExceededType ||
                   answer.type == IcmpPacket::ParameterProblemType);
        // The error holds an IP header and a request's eight bytes.
        FUZZ_CHECK(packet.size() >= 2 * 20 + 2 * IcmpPacket::HeaderSize);
        IcmpPacket::errorOutcome(answer.type, answer.code);
    }
    return 0;
}
