// The reader of messages from an ICMPv6 socket: any bytes from the network (the kernel has
// checked the checksum, so every byte here is one the reader may meet).
#include "FuzzSupport.h"
#include "ping/IcmpPacket.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A buffer of exactly the message's size, so that any read beyond it is caught.
    const std::vector<std::uint8_t> message(data, data + size);
    IcmpPacket::Answer answer;
    if (!IcmpPacket::parseIcmp6Message(message.data(), message.size(), answer))
        return 0;
    FUZZ_CHECK(message.size() >= IcmpPacket::HeaderSize);
    if (answer.kind == IcmpPacket::Answer::EchoReply) {
        FUZZ_CHECK(answer.type == IcmpPacket::Echo6ReplyType);
    } else {
        FUZZ_CHECK(answer.type >= IcmpPacket::Unreachable6Type &&
                   answer.type <= IcmpPacket::ParameterProblem6Type);
        // The error holds an IPv6 header and a request's eight bytes.
        FUZZ_CHECK(message.size() >= IcmpPacket::Ipv6HeaderSize + 2 * IcmpPacket::HeaderSize);
        const int outcome = IcmpPacket::error6Outcome(answer.type, answer.code);
        FUZZ_CHECK(outcome == 0 || (outcome >= 11002 && outcome <= 11015));
    }
    return 0;
}
