// The reader of ICMPv6 messages, fed crafted messages; the ICMPv6 echo request; the outcome of
// each ICMPv6 error; the Output tab's line on how each protocol is sent.
#include "ping/IcmpAccess.h"
#include "ping/IcmpEcho.h"
#include "ping/IcmpPacket.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace IcmpPacket;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Feeds hand-built ICMPv6 messages to the reader, and compares the request writer, the error
// mapping and the access line with tables of expected results. The messages grow in layers: echo
// makes a message, request puts an IPv6 header before it, error quotes the start of that packet,
// and with changes one byte. Accepted rows must give back the Id, Sequence and Target that went
// in.
constexpr std::uint16_t Id = 0xBEEF;
// The two bytes differ, as they do in Id, so a reader that swaps them gives 0x0201 and fails.
constexpr std::uint16_t Sequence = 0x0102;
// 2001:db8:1::2 and 2001:db8:3::10
const Address6 Client{0x20, 0x01, 0x0d, 0xb8, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
// Differs from Client in bytes 5 and 15, so a reader that takes the quoted source for the
// destination is noticed.
const Address6 Target{0x20, 0x01, 0x0d, 0xb8, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10};

// Starts from the writer's request and overwrites the type alone. No checksum is computed, unlike
// for ICMPv4: the field stays 0, and the reader is expected to accept that.
Bytes echo(std::uint8_t type, std::size_t dataSize = 8)
{
    Bytes icmp(HeaderSize + dataSize);
    writeEcho6Request(icmp.data(), Id, Sequence, dataSize);
    icmp[0] = type;
    return icmp;
}

// Our request as an IPv6 packet: its header (no extension headers), then the message.
Bytes request(std::uint8_t nextHeader = 58, std::uint8_t version = 6)
{
    const Bytes message = echo(Echo6RequestType);
    Bytes b(Ipv6HeaderSize + message.size(), 0);
    // The version is the high half of the first byte: 6 gives 0x60. Passing 4 makes the quote look
    // like IPv4 while the rest stays as it was.
    b[0] = std::uint8_t(version << 4);
    // The payload length, high byte first, does not count the 40 header bytes. With 8 data bytes
    // the message is 16 long, so bytes 4 and 5 are 0x00 and 0x10.
    b[4] = std::uint8_t(message.size() >> 8);
    b[5] = std::uint8_t(message.size());
    b[6] = nextHeader;
    b[7] = 64;
    // The source address takes bytes 8 to 23 and the destination bytes 24 to 39, so the message
    // begins at byte 40.
    std::copy(Client.begin(), Client.end(), b.begin() + 8);
    std::copy(Target.begin(), Target.end(), b.begin() + 24);
    std::copy(message.begin(), message.end(), b.begin() + Ipv6HeaderSize);
    return b;
}

// An ICMPv6 error quoting the first `quoted` bytes of `original`.
Bytes error(std::uint8_t type, std::uint8_t code, const Bytes &original, std::size_t quoted = 1232)
{
    // The limit keeps copy_n inside the original. The request is 40 + 16 = 56 bytes, so the
    // default of 1232 quotes it whole, and smaller values cut it.
    const std::size_t size = std::min(quoted, original.size());
    Bytes icmp(HeaderSize + size, 0);
    icmp[0] = type;
    icmp[1] = code;
    std::copy_n(original.begin(), size, icmp.begin() + HeaderSize);
    return icmp;
}

// Works on its own copy, so a row can spoil a shared message and later rows still get the intact
// one. The position must lie inside the message, as it is not checked.
Bytes with(Bytes b, std::size_t at, std::uint8_t value)
{
    b[at] = value;
    return b;
}

// The fields after accepted count only for accepted rows; a rejected row leaves them at their
// defaults.
struct MessageCase
{
    const char *name;
    Bytes message;
    bool accepted;
    Answer::Kind kind = Answer::EchoReply;
    std::uint8_t type = 0;
    std::uint8_t code = 0;
};

// gtest finds this by argument lookup and shows the row's name in a failure, not a dump of the
// struct.
void PrintTo(const MessageCase &c, std::ostream *os)
{
    *os << c.name;
}

class Icmp6MessageRead : public ::testing::TestWithParam<MessageCase>
{};

TEST_P(Icmp6MessageRead, AcceptsOnlyWholeWellFormedAnswers)
{
    const MessageCase &c = GetParam();
    // A buffer of exactly the message's size, so that a read beyond it would be seen.
    const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[c.message.size() + 1]);
    std::copy(c.message.begin(), c.message.end(), exact.get());
    Answer answer;
    // An ASSERT, because after a wrong verdict the fields of answer say nothing useful.
    ASSERT_EQ(parseIcmp6Message(exact.get(), c.message.size(), answer), c.accepted);
    if (!c.accepted)
        return;
    EXPECT_EQ(answer.kind, c.kind);
    EXPECT_EQ(answer.type, c.type);
    EXPECT_EQ(answer.code, c.code);
    // One check serves both kinds: a reply holds these two in its own header, an error only in the
    // request it quotes.
    EXPECT_EQ(answer.id, Id);
    EXPECT_EQ(answer.sequence, Sequence);
    // Only an error names a target, taken from the quoted IPv6 destination. For a reply the field
    // must still be all zeros.
    EXPECT_EQ(answer.target6, c.kind == Answer::Error ? Target : Address6{});
}

// The cut sizes sit on the edges: 40 bytes of IPv6 header plus 8 of echo header make 48, the
// shortest usable quote. At 47 the last byte of the sequence is gone, and at 40 the whole echo
// header. Byte 40 of the request is the quoted message's type, so writing 129 there turns the
// quoted request into a reply. Next header 0 stands for an extension header, which the reader
// refuses and does not walk through.
std::vector<MessageCase> messageCases()
{
    const Bytes reply = echo(Echo6ReplyType);
    return {
        {"echo reply", reply, true, Answer::EchoReply, 129, 0},
        {"echo reply without data", echo(Echo6ReplyType, 0), true, Answer::EchoReply, 129, 0},
        {"echo reply cut in its header", Bytes(reply.begin(), reply.begin() + 7), false},
        {"empty", Bytes{}, false},
        {"our own request looped back", echo(Echo6RequestType), false},
        {"neighbour solicitation", with(reply, 0, 135), false},
        {"hop limit exceeded", error(TimeExceeded6Type, 0, request()), true, Answer::Error, 3, 0},
        {"address unreachable", error(Unreachable6Type, 3, request()), true, Answer::Error, 1, 3},
        {"packet too big", error(PacketTooBig6Type, 0, request()), true, Answer::Error, 2, 0},
        {"parameter problem", error(ParameterProblem6Type, 1, request()), true, Answer::Error, 4,
         1},
        {"error quoting just the echo header", error(TimeExceeded6Type, 0, request(), 48), true,
         Answer::Error, 3, 0},
        {"error quoting less than the echo header", error(TimeExceeded6Type, 0, request(), 47),
         false},
        {"error quoting only the IPv6 header", error(TimeExceeded6Type, 0, request(), 40), false},
        {"error about another protocol", error(TimeExceeded6Type, 0, request(17)), false},
        {"error about an extension header first", error(TimeExceeded6Type, 0, request(0)), false},
        {"error quoting an IPv4 header", error(TimeExceeded6Type, 0, request(58, 4)), false},
        {"error about an echo reply", error(TimeExceeded6Type, 0, with(request(), 40, 129)), false},
        {"unknown error type", error(5, 0, request()), false},
    };
}

// The row names contain spaces, which gtest does not allow in test names, so the names go through
// NamedRow.
INSTANTIATE_TEST_SUITE_P(Messages, Icmp6MessageRead, ::testing::ValuesIn(messageCases()),
                         TestSupport::NamedRow());

TEST(Icmp6MessageWrite, RequestCarriesTheTextAndLeavesTheChecksumToTheKernel)
{
    // No data, exactly the 45 characters of the text, and a size that needs padding after it.
    for (const std::size_t size : {std::size_t(0), std::size_t(45), std::size_t(128)}) {
        Bytes ipv4(HeaderSize + size);
        writeEchoRequest(ipv4.data(), Id, Sequence, size);
        // Filled with 0xEE so that bytes the writer skips show up: an untouched checksum would
        // read 0xEEEE, not 0.
        Bytes ipv6(HeaderSize + size, 0xEE);
        writeEcho6Request(ipv6.data(), Id, Sequence, size);
        EXPECT_EQ(ipv6[0], Echo6RequestType);
        EXPECT_EQ(ipv6[2] << 8 | ipv6[3], 0) << "checksum of size " << size;
        // From byte 4 on, the id, sequence and data must equal those of the ICMPv4 request. The
        // first four bytes hold type, code and checksum, which differ between the protocols.
        EXPECT_TRUE(std::equal(ipv6.begin() + 4, ipv6.end(), ipv4.begin() + 4)) << size;
    }
}

// IcmpPacketTest.cpp has a different struct of the same name. The unnamed namespace keeps the two
// apart should both files be linked into one program.
struct OutcomeCase
{
    const char *name;
    std::uint8_t type;
    std::uint8_t code;
    int outcome;
    const char *text;
};

void PrintTo(const OutcomeCase &c, std::ostream *os)
{
    *os << c.name;
}

class Icmp6ErrorOutcome : public ::testing::TestWithParam<OutcomeCase>
{};

// Checks the number and its text separately, so a failure tells whether the mapping or the wording
// has changed.
TEST_P(Icmp6ErrorOutcome, MapsOntoTheIcmpOutcomes)
{
    const OutcomeCase &c = GetParam();
    EXPECT_EQ(error6Outcome(c.type, c.code), c.outcome);
    EXPECT_EQ(IcmpEcho::outcomeText(c.outcome).toStdString(), c.text);
}

// Several codes share one outcome: under type 1, codes 0, 2 and 6 give 11002, and codes 1, 3 and 5
// give 11003. Hop limit exceeded maps to 0, which the lab tests need when they expect a router's
// answer to count as NoError. The last row pins the fallback: a type that is no error here gives
// 11050.
INSTANTIATE_TEST_SUITE_P(
    Errors, Icmp6ErrorOutcome,
    ::testing::Values(
        OutcomeCase{"hop limit exceeded is a router's answer", 3, 0, 0, "No error"},
        OutcomeCase{"reassembly time exceeded", 3, 1, 11014, "TTL expired in reassembly"},
        OutcomeCase{"no route", 1, 0, 11002, "Destination network unreachable"},
        OutcomeCase{"administratively prohibited", 1, 1, 11003, "Destination host unreachable"},
        OutcomeCase{"beyond the source's scope", 1, 2, 11002, "Destination network unreachable"},
        OutcomeCase{"address unreachable", 1, 3, 11003, "Destination host unreachable"},
        OutcomeCase{"port unreachable", 1, 4, 11005, "Destination port unreachable"},
        OutcomeCase{"source address failed policy", 1, 5, 11003, "Destination host unreachable"},
        OutcomeCase{"reject route", 1, 6, 11002, "Destination network unreachable"},
        OutcomeCase{"source routing header", 1, 7, 11012, "Bad route"},
        OutcomeCase{"packet too big", 2, 0, 11009, "Packet too big"},
        OutcomeCase{"erroneous header field", 4, 0, 11015, "Parameter problem"},
        OutcomeCase{"unknown next header", 4, 1, 11004, "Destination protocol unreachable"},
        OutcomeCase{"unknown option", 4, 2, 11015, "Parameter problem"},
        OutcomeCase{"another type", 137, 0, 11050, "General failure"}),
    TestSupport::NamedRow());

struct AccessCase
{
    const char *name;
    IcmpAccess icmp;
    IcmpAccess icmp6;
    std::string line;
};

void PrintTo(const AccessCase &c, std::ostream *os)
{
    *os << c.name;
}

class AccessLine : public ::testing::TestWithParam<AccessCase>
{};

// The program path is the same for each row, but it appears in the line only when ICMP itself is
// not permitted.
TEST_P(AccessLine, TellsBothProtocols)
{
    EXPECT_EQ(
        icmpAccessLine(GetParam().icmp, GetParam().icmp6, QStringLiteral("/opt/vexmar/vexmar"))
            .toStdString(),
        GetParam().line);
}

// Holds the path that the test passes in, so the two must be changed together.
const std::string NotPermitted =
    "ICMP: not permitted; run: sudo setcap cap_net_raw+ep /opt/vexmar/vexmar, or sudo sysctl -w "
    "net.ipv4.ping_group_range=\"0 2147483647\"";

// Unavailable and None must read differently: the first means that IPv6 is off, the second that
// permission is lacking. When both protocols are refused, the remedy is given once, under ICMP,
// and the ICMPv6 part just adds "either".
INSTANTIATE_TEST_SUITE_P(
    Lines, AccessLine,
    ::testing::Values(
        AccessCase{"both datagram", IcmpAccess::Datagram, IcmpAccess::Datagram,
                   "ICMP: unprivileged datagram sockets; ICMPv6: unprivileged datagram sockets"},
        AccessCase{"both raw", IcmpAccess::Raw, IcmpAccess::Raw,
                   "ICMP: raw sockets; ICMPv6: raw sockets"},
        AccessCase{"IPv6 off", IcmpAccess::Datagram, IcmpAccess::Unavailable,
                   "ICMP: unprivileged datagram sockets; ICMPv6: not available, IPv6 is off on "
                   "this system"},
        AccessCase{"ICMPv6 alone refused", IcmpAccess::Raw, IcmpAccess::None,
                   "ICMP: raw sockets; ICMPv6: not permitted"},
        AccessCase{"neither", IcmpAccess::None, IcmpAccess::None,
                   NotPermitted + "; ICMPv6: not permitted either"}),
    TestSupport::NamedRow());

} // namespace
