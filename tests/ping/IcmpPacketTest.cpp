// The reader of raw ICMP packets, fed crafted packets; the writer of echo requests; the
// outcome of each ICMP error.
#include "ping/IcmpPacket.h"
#include "ping/IcmpEcho.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace IcmpPacket;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Feeds hand-built IPv4 packets to the raw packet reader, and checks the echo request writer and
// the mapping of ICMP errors. The packets are nested: echo makes a message, ip puts a header
// before it, and error quotes such a packet in a new message sent by Router. The helpers with, cut
// and padded then alter a finished packet. Order matters, since the reader verifies the ICMP
// checksum: it has to be computed after the last intended change to the message.
constexpr std::uint32_t Client = 0xC6120102; // 198.18.1.2
constexpr std::uint32_t Target = 0xC6120A0A; // 198.18.10.10
// Errors come from here but quote a packet sent to Target, so a reader that mixes up the sender
// and the quoted destination fails.
constexpr std::uint32_t Router = 0xC6120101; // 198.18.1.1
constexpr std::uint16_t Id = 0xBEEF;
constexpr std::uint16_t Sequence = 0x0102;

// Writes the high byte first, as network order wants, whatever the byte order of the machine. Both
// positions must already exist in the vector.
void put16(Bytes &b, std::size_t at, std::uint16_t v)
{
    b[at] = std::uint8_t(v >> 8);
    b[at + 1] = std::uint8_t(v);
}

void put32(Bytes &b, std::size_t at, std::uint32_t v)
{
    put16(b, at, std::uint16_t(v >> 16));
    put16(b, at + 2, std::uint16_t(v));
}

void fixChecksum(Bytes &icmp)
{
    // The checksum covers its own field, so the old value has to be cleared first. Afterwards the
    // checksum of the whole message comes out as 0.
    put16(icmp, 2, 0);
    put16(icmp, 2, checksum(icmp.data(), icmp.size()));
}

Bytes echo(std::uint8_t type, std::size_t dataSize = 8)
{
    Bytes icmp(HeaderSize + dataSize);
    writeEchoRequest(icmp.data(), Id, Sequence, dataSize);
    // Changing the type makes the writer's checksum stale, hence the new one on the next line.
    icmp[0] = type;
    fixChecksum(icmp);
    return icmp;
}

// Header words beyond the usual five become options, left as zeros. The header's own checksum also
// stays 0; the accepted rows show that the reader does not insist on it.
Bytes ip(std::uint32_t from, std::uint32_t to, const Bytes &payload, int headerWords = 5,
         std::uint8_t protocol = 1)
{
    Bytes b(std::size_t(headerWords) * 4, 0);
    // Version 4 in the high half, the header length in 32-bit words in the low half: 5 words give
    // 0x45, 6 give 0x46.
    b[0] = std::uint8_t(0x40 | headerWords);
    // The total length counts header and payload: 20 + 16 = 36 for an echo with 8 data bytes.
    put16(b, 2, std::uint16_t(b.size() + payload.size()));
    b[8] = 64;
    b[9] = protocol;
    put32(b, 12, from);
    put32(b, 16, to);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// An ICMP error quoting the first `quoted` bytes of `original`.
Bytes error(std::uint8_t type, std::uint8_t code, Bytes original, std::size_t quoted = 28)
{
    // Without the minimum, resize would lengthen a short original with zeros: asked for 100 bytes,
    // the 36-byte request must stay at 36. The default of 28 is a plain IP header plus the 8-byte
    // echo header, just enough to hold the id and sequence.
    original.resize(std::min(quoted, original.size()));
    Bytes icmp(HeaderSize, 0);
    icmp[0] = type;
    icmp[1] = code;
    icmp.insert(icmp.end(), original.begin(), original.end());
    // Computed over the quote as it was passed in. A quote spoiled beforehand thus travels under a
    // valid checksum, and the row tests the check of the quote, not the checksum.
    fixChecksum(icmp);
    return ip(Router, Client, icmp);
}

Bytes request()
{
    return ip(Client, Target, echo(EchoRequestType));
}

// The fields after accepted are compared only when the packet is accepted. The source is the
// sender in the outer IP header, so it is Router for an error.
struct PacketCase
{
    const char *name;
    Bytes packet;
    bool accepted;
    Answer::Kind kind = Answer::EchoReply;
    std::uint8_t type = 0;
    std::uint8_t code = 0;
    std::uint32_t source = 0;
};

Bytes with(Bytes b, std::size_t at, std::uint8_t value)
{
    b[at] = value;
    return b;
}

// Shortens the bytes but not the length fields, so the packet claims more than was received. The
// size should not exceed the packet's, or resize would append zeros.
Bytes cut(Bytes b, std::size_t size)
{
    b.resize(size);
    return b;
}

// Adds bytes behind the packet and leaves its total length alone, as padding on a link does. The
// reader must go by the header and still accept it.
Bytes padded(Bytes b)
{
    b.insert(b.end(), 6, 0xAA);
    return b;
}

std::vector<PacketCase> packetCases()
{
    const Bytes reply = ip(Target, Client, echo(EchoReplyType));
    // An echo message under protocol number 17: nothing but that one byte tells the reader that
    // the quote is not ICMP.
    const Bytes udpRequest = ip(Client, Target, echo(EchoRequestType), 5, 17);
    // Each rejected row aims at one check. First byte 0x44 claims a 16-byte header, below the
    // minimum of 20; 0x4F claims 60 bytes when only 24 arrived. A total length of 10 is shorter
    // than the header itself. Byte 30 is the third data byte, so flipping a bit there harms the
    // checksum alone. In ErrorBadChecksum, 20 + 8 + 20 + 7 is the last byte of the quoted
    // sequence, altered after the checksum was made.
    return {
        {"EchoReply", reply, true, Answer::EchoReply, 0, 0, Target},
        {"EchoReplyWithIpOptions", ip(Target, Client, echo(EchoReplyType), 6), true,
         Answer::EchoReply, 0, 0, Target},
        {"EchoReplyWithLinkPadding", padded(reply), true, Answer::EchoReply, 0, 0, Target},
        {"EchoReplyLargeData", ip(Target, Client, echo(EchoReplyType, 1400)), true,
         Answer::EchoReply, 0, 0, Target},
        {"Empty", {}, false},
        {"ShorterThanIpHeader", cut(reply, 19), false},
        {"NotIpv4", with(reply, 0, 0x65), false},
        {"HeaderLengthBelowMinimum", with(reply, 0, 0x44), false},
        {"HeaderLengthBeyondPacket", with(cut(reply, 24), 0, 0x4F), false},
        {"NotIcmp", with(reply, 9, 17), false},
        {"IcmpShorterThanHeader", cut(ip(Target, Client, Bytes(7, 0)), 27), false},
        {"TotalLengthBeyondReceived", cut(reply, reply.size() - 1), false},
        {"TotalLengthBelowHeader", with(with(reply, 2, 0), 3, 10), false},
        {"BadChecksum", with(reply, 30, reply[30] ^ 0x01), false},
        {"OwnRequestSeenOnLoopback", request(), false},
        {"TimeExceeded", error(TimeExceededType, 0, request()), true, Answer::Error, 11, 0, Router},
        {"HostUnreachable", error(UnreachableType, 1, request()), true, Answer::Error, 3, 1,
         Router},
        {"ParameterProblem", error(ParameterProblemType, 0, request()), true, Answer::Error, 12, 0,
         Router},
        {"ErrorQuotingIpOptions", error(TimeExceededType, 0, ip(Client, Target, echo(8), 6), 32),
         true, Answer::Error, 11, 0, Router},
        {"ErrorQuotingWholeRequest", error(TimeExceededType, 0, request(), 100), true,
         Answer::Error, 11, 0, Router},
        {"ErrorQuoteWithoutSequence", error(TimeExceededType, 0, request(), 27), false},
        {"ErrorQuoteWithoutIpHeader", error(TimeExceededType, 0, request(), 19), false},
        {"ErrorQuoteNotIpv4", error(TimeExceededType, 0, with(request(), 0, 0x65)), false},
        {"ErrorQuoteHeaderLengthBelowMinimum", error(TimeExceededType, 0, with(request(), 0, 0x43)),
         false},
        {"ErrorQuoteHeaderLengthBeyondQuote", error(TimeExceededType, 0, with(request(), 0, 0x4F)),
         false},
        {"ErrorQuotingUdp", error(UnreachableType, 3, udpRequest), false},
        {"ErrorQuotingEchoReply", error(TimeExceededType, 0, ip(Client, Target, echo(0))), false},
        {"Redirect", error(5, 1, request()), false},
        {"ErrorBadChecksum", with(error(TimeExceededType, 0, request()), 20 + 8 + 20 + 7, 0x55),
         false},
    };
}

void PrintTo(const PacketCase &c, std::ostream *os)
{
    *os << c.name;
}

class IcmpPacketRead : public ::testing::TestWithParam<PacketCase>
{};

TEST_P(IcmpPacketRead, AcceptsOnlyWholeWellFormedAnswers)
{
    const PacketCase &c = GetParam();
    // A copy of exactly the packet's size, so that a read beyond it is caught by ASan.
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[c.packet.size() + !c.packet.size()]);
    // std::copy: memcpy from the null data() of an empty packet is undefined.
    std::copy(c.packet.begin(), c.packet.end(), exact.get());
    Answer answer;
    // Stops the row on a wrong verdict, since the comparisons below need a filled answer.
    ASSERT_EQ(parseIpPacket(exact.get(), c.packet.size(), answer), c.accepted);
    if (!c.accepted)
        return;
    EXPECT_EQ(answer.kind, c.kind);
    EXPECT_EQ(answer.type, c.type);
    EXPECT_EQ(answer.code, c.code);
    EXPECT_EQ(answer.id, Id);
    EXPECT_EQ(answer.sequence, Sequence);
    EXPECT_EQ(answer.source, c.source);
    // Replies quote nothing, so the target is compared for errors only.
    if (c.kind == Answer::Error) {
        EXPECT_EQ(answer.target, Target);
    }
}

// These row names are used as test names unchanged, so a new one must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Packets, IcmpPacketRead, ::testing::ValuesIn(packetCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(IcmpPacketWrite, DataIsTheFixedTextCutToSizeAndBlankPadded)
{
    // Spelled out here and not taken from the writer, so a changed text is noticed. The length
    // check below keeps the size 45 in the loop at the exact end of the text.
    const std::string text = "Vexmar network checker echo request 012345678";
    ASSERT_EQ(text.size(), 45u);
    for (const std::size_t size :
         {std::size_t(0), std::size_t(8), std::size_t(45), std::size_t(128)}) {
        Bytes packet(HeaderSize + size);
        writeEchoRequest(packet.data(), Id, Sequence, size);
        const std::string data(packet.begin() + HeaderSize, packet.end());
        // Size 8 gives "Vexmar n"; size 128 gives the whole text and then 83 blanks from the
        // resize.
        std::string expected = text.substr(0, std::min(size, text.size()));
        expected.resize(size, ' ');
        EXPECT_EQ(data, expected) << size;
        EXPECT_EQ(packet[0], EchoRequestType);
        EXPECT_EQ(packet[4] << 8 | packet[5], Id);
        EXPECT_EQ(packet[6] << 8 | packet[7], Sequence);
        // Summing a message together with its correct checksum gives 0, so the expected value need
        // not be known.
        EXPECT_EQ(checksum(packet.data(), packet.size()), 0) << "checksum of size " << size;
    }
}

struct OutcomeCase
{
    std::uint8_t type;
    std::uint8_t code;
    int outcome;
    const char *text;
};

// The casts matter: a std::uint8_t would be streamed as a character, not as a number.
void PrintTo(const OutcomeCase &c, std::ostream *os)
{
    *os << "type " << int(c.type) << " code " << int(c.code);
}

class IcmpErrorOutcome : public ::testing::TestWithParam<OutcomeCase>
{};

TEST_P(IcmpErrorOutcome, MapsTypeAndCode)
{
    const OutcomeCase &c = GetParam();
    EXPECT_EQ(errorOutcome(c.type, c.code), c.outcome);
    EXPECT_EQ(IcmpEcho::outcomeText(c.outcome).toStdString(), c.text);
}

// Type 11 code 0 gives 0 because a router reporting an expired TTL counts as an answer, while code
// 1 is a real failure. Codes 0 and 6 of type 3 share 11002, and codes 1, 10 and 13 share 11003.
INSTANTIATE_TEST_SUITE_P(
    Errors, IcmpErrorOutcome,
    ::testing::Values(OutcomeCase{11, 0, 0, "No error"},
                      OutcomeCase{11, 1, 11014, "TTL expired in reassembly"},
                      OutcomeCase{3, 0, 11002, "Destination network unreachable"},
                      OutcomeCase{3, 1, 11003, "Destination host unreachable"},
                      OutcomeCase{3, 2, 11004, "Destination protocol unreachable"},
                      OutcomeCase{3, 3, 11005, "Destination port unreachable"},
                      OutcomeCase{3, 4, 11009, "Packet too big"},
                      OutcomeCase{3, 5, 11012, "Bad route"},
                      OutcomeCase{3, 6, 11002, "Destination network unreachable"},
                      OutcomeCase{3, 10, 11003, "Destination host unreachable"},
                      OutcomeCase{3, 13, 11003, "Destination host unreachable"},
                      OutcomeCase{12, 0, 11015, "Parameter problem"}),
    [](const auto &info) {
        // Gives names such as Type3Code13, so a type and code pair may appear only once in the
        // table.
        return "Type" + std::to_string(info.param.type) + "Code" + std::to_string(info.param.code);
    });

} // namespace
