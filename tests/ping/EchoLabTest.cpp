// The echo facility over real sockets, inside the network lab: run once in the client
// namespace that allows datagram ICMP sockets and once in the one that falls back to raw. The
// hosts' IPv6 twins behave as the hosts do, over ICMPv6 sockets of the same kind.
#include "netlab/NetLab.h"
#include "ping/LinuxIcmpEcho.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <functional>
#include <ifaddrs.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int AnswerTimeoutMs = 2000; // only reached when a test fails
constexpr int SilenceTimeoutMs = 200;
// Long enough that a busy machine never turns a lab answer into a timeout.
constexpr int LossTimeoutMs = 500;

quint32 loopback(int b, int c, int d)
{
    return 127u << 24 | quint32(b) << 16 | quint32(c) << 8 | quint32(d);
}

IcmpSocketKind expectedKind()
{
    return NetLab::rawClient() ? IcmpSocketKind::Raw : IcmpSocketKind::Datagram;
}

// The address of a lab host of either family.
IpAddress labAddress(const char *key)
{
    const IpAddress address = IpAddress::fromText(NetLab::value(key));
    EXPECT_FALSE(address.isNull()) << key;
    return address;
}

class EchoLab : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VEXMAR_REQUIRE_LAB();
        echo = std::make_unique<LinuxIcmpEcho>();
        ASSERT_EQ(echo->kind(), expectedKind());
        echo->TimeoutMs = AnswerTimeoutMs;
    }

    int send(const QString &target, int ttl = 64, int timeoutMs = AnswerTimeoutMs)
    {
        echo->SetTarget(target);
        echo->TTL = ttl;
        echo->TimeoutMs = timeoutMs;
        echo->SendEcho();
        return echo->Outcome();
    }

    void expectAnswerFrom(const IpAddress &source)
    {
        EXPECT_EQ(echo->Outcome(), EchoOutcome::NoError) << echo->OutcomeText().toStdString();
        EXPECT_EQ(echo->LastReply().SourceAddress.text().toStdString(),
                  source.text().toStdString());
        EXPECT_GE(echo->LastReply().RoundTripMs, 0);
        EXPECT_LT(echo->LastReply().RoundTripMs, AnswerTimeoutMs);
    }
    void expectAnswerFrom(quint32 source) { expectAnswerFrom(IpAddress::fromIPv4(source)); }

    std::unique_ptr<LinuxIcmpEcho> echo;
};

TEST_F(EchoLab, OpensTheKindThisNamespaceAllowsAndRefusesTheOther)
{
    if (NetLab::rawClient()) {
        // ping_group_range is closed here: even root gets no datagram ICMP socket.
        try {
            LinuxIcmpEcho datagram(IcmpSocketKind::Datagram);
            FAIL() << "a datagram ICMP socket was opened where none is allowed";
        } catch (const TICMPException &e) {
            EXPECT_STREQ(e.what(), "Unable to get ping handle");
        }
    } else {
        LinuxIcmpEcho raw(IcmpSocketKind::Raw);
        EXPECT_EQ(raw.kind(), IcmpSocketKind::Raw);
    }
    const auto opened = systemEchoOpener()();
    EXPECT_EQ(static_cast<LinuxIcmpEcho &>(*opened).kind(), expectedKind());
}

// With no descriptor left the facility names the system's reason, which is no refusal: a
// worker then says that, not the advice on leave. A kind the namespace refuses stays refused
// (the kernel checks leave before it takes a descriptor). In a child, whose limit is its own.
TEST_F(EchoLab, WithNoDescriptorLeftTheReasonIsTheSystemsAndARefusalStaysARefusal)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "UBSan's vptr check probes memory through a pipe, which a process with no "
                    "descriptor left cannot open: every virtual call then reads as a finding";
#endif
    const auto childStatus = [](const std::function<bool()> &check) {
        const pid_t child = fork();
        if (child == 0) {
            const int lowest = dup(0);
            close(lowest);
            const rlimit limit{rlim_t(lowest), rlim_t(lowest)};
            _exit(setrlimit(RLIMIT_NOFILE, &limit) == 0 && check() ? 0 : 1);
        }
        int status = -1;
        waitpid(child, &status, 0);
        return status;
    };
    const auto fails = [](const std::function<void()> &open, int error, const char *text) {
        try {
            open();
        } catch (const TICMPException &e) {
            return e.systemError() == error && std::string(e.what()) == text &&
                   echoOpenRefused(e.systemError()) == (error != EMFILE);
        }
        return false;
    };
    EXPECT_EQ(childStatus([&] {
                  return fails([] { systemEchoOpener()(); }, EMFILE,
                               "Unable to get ping handle: Too many open files");
              }),
              0);
    if (NetLab::rawClient()) {
        EXPECT_EQ(childStatus([&] {
                      return fails([] { LinuxIcmpEcho refused(IcmpSocketKind::Datagram); }, EACCES,
                                   "Unable to get ping handle");
                  }),
                  0);
    }
}

struct LoopbackCase
{
    const char *name;
    quint32 address;
    int dataSize;
};

void PrintTo(const LoopbackCase &c, std::ostream *os)
{
    *os << c.name;
}

class EchoLoopback : public EchoLab, public ::testing::WithParamInterface<LoopbackCase>
{};

TEST_P(EchoLoopback, EveryLoopbackAddressAnswersItself)
{
    echo->DataSize = GetParam().dataSize;
    send(IcmpEcho::dotted(GetParam().address));
    expectAnswerFrom(GetParam().address);
    EXPECT_EQ(echo->OutcomeText().toStdString(), "No error");
}

INSTANTIATE_TEST_SUITE_P(Addresses, EchoLoopback,
                         ::testing::Values(LoopbackCase{"Localhost8", loopback(0, 0, 1), 8},
                                           LoopbackCase{"Localhost128", loopback(0, 0, 1), 128},
                                           LoopbackCase{"Other32", loopback(1, 2, 3), 32},
                                           LoopbackCase{"Last56", loopback(255, 255, 254), 56}),
                         [](const auto &info) { return std::string(info.param.name); });

struct LabCase
{
    const char *name;
    const char *target; // key of the lab variable
    int ttl;
    int timeoutMs;
    int outcome;
    const char *source; // key of the answering address, when the outcome is 0
    bool preferIPv6 = false;
};

void PrintTo(const LabCase &c, std::ostream *os)
{
    *os << c.name;
}

class EchoLabHosts : public EchoLab, public ::testing::WithParamInterface<LabCase>
{};

TEST_P(EchoLabHosts, OutcomeAndSource)
{
    const LabCase &c = GetParam();
    echo->PreferIPv6 = c.preferIPv6;
    send(NetLab::value(c.target), c.ttl, c.timeoutMs);
    if (c.outcome == EchoOutcome::NoError) {
        expectAnswerFrom(labAddress(c.source));
    } else {
        EXPECT_EQ(echo->Outcome(), c.outcome);
        EXPECT_EQ(echo->OutcomeText(), IcmpEcho::outcomeText(c.outcome));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lab, EchoLabHosts,
    ::testing::Values(
        LabCase{"Answered", "TARGET", 64, AnswerTimeoutMs, 0, "TARGET"},
        LabCase{"SilentHostTimesOut", "SILENT", 64, SilenceTimeoutMs, 11010, nullptr},
        LabCase{"RejectIsHostUnreachable", "UNREACHABLE", 64, AnswerTimeoutMs, 11003, nullptr},
        LabCase{"ReplyFromAnotherAddress", "MASQ", 64, AnswerTimeoutMs, 0, "MASQ_SOURCE"},
        LabCase{"Ttl1AnsweredByFirstRouter", "FAR", 1, AnswerTimeoutMs, 0, "ROUTER1"},
        LabCase{"Ttl2AnsweredBySecondRouter", "FAR", 2, AnswerTimeoutMs, 0, "ROUTER2"},
        LabCase{"Ttl64AnsweredByFarTarget", "FAR", 64, AnswerTimeoutMs, 0, "FAR"},
        LabCase{"RouterThatDropsItsAnswersTimesOut", "MUTE_FAR", 2, SilenceTimeoutMs, 11010,
                nullptr},
        LabCase{"PastThatRouter", "MUTE_FAR", 3, AnswerTimeoutMs, 0, "MUTE_FAR"},
        LabCase{"NameFromLabDns", "NAME_FAR", 64, AnswerTimeoutMs, 0, "FAR"},
        LabCase{"RouterNameFromLabDns", "NAME_ROUTER2", 64, AnswerTimeoutMs, 0, "ROUTER2"},
        // The same over the hosts' IPv6 twins, and names of one or both families.
        LabCase{"V6Answered", "TARGET_6", 64, AnswerTimeoutMs, 0, "TARGET_6"},
        LabCase{"V6SilentHostTimesOut", "SILENT_6", 64, SilenceTimeoutMs, 11010, nullptr},
        LabCase{"V6RejectIsHostUnreachable", "UNREACHABLE_6", 64, AnswerTimeoutMs, 11003, nullptr},
        LabCase{"V6ReplyFromAnotherAddress", "MASQ_6", 64, AnswerTimeoutMs, 0, "MASQ_SOURCE_6"},
        LabCase{"V6HopLimit1AnsweredByFirstRouter", "FAR_6", 1, AnswerTimeoutMs, 0, "ROUTER1_6"},
        LabCase{"V6HopLimit2AnsweredBySecondRouter", "FAR_6", 2, AnswerTimeoutMs, 0, "ROUTER2_6"},
        LabCase{"V6HopLimit64AnsweredByFarTarget", "FAR_6", 64, AnswerTimeoutMs, 0, "FAR_6"},
        LabCase{"V6RouterThatDropsItsAnswersTimesOut", "MUTE_FAR_6", 2, SilenceTimeoutMs, 11010,
                nullptr},
        LabCase{"V6PastThatRouter", "MUTE_FAR_6", 3, AnswerTimeoutMs, 0, "MUTE_FAR_6"},
        LabCase{"NameOfBothKindsIPv6WhenPreferred", "NAME_FAR", 64, AnswerTimeoutMs, 0, "FAR_6",
                true},
        LabCase{"NameWithIPv6OnlyGoesThereByDefault", "NAME_V6ONLY", 64, AnswerTimeoutMs, 0,
                "V6ONLY_6"},
        LabCase{"NameWithIPv4OnlyGoesThereWhenIPv6Preferred", "NAME_V4ONLY", 64, AnswerTimeoutMs, 0,
                "V4ONLY", true},
        LabCase{"MissingNameIsBadDestinationWhenIPv6Preferred", "NAME_MISSING", 64, AnswerTimeoutMs,
                11018, nullptr, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EchoLab, RejectTextIsTheTables)
{
    send(NetLab::value("UNREACHABLE"));
    EXPECT_EQ(echo->OutcomeText().toStdString(), "Destination host unreachable");
}

TEST_F(EchoLab, EveryOtherRequestDroppedGivesTwoOfFour)
{
    for (const char *key : {"LOSSY", "LOSSY_6"}) {
        SCOPED_TRACE(key);
        int answered = 0;
        for (int i = 0; i < 4; ++i) {
            const int outcome = send(NetLab::value(key), 64, LossTimeoutMs);
            if (outcome == EchoOutcome::NoError) {
                ++answered;
                expectAnswerFrom(labAddress(key));
            } else {
                EXPECT_EQ(outcome, EchoOutcome::TimedOut);
            }
        }
        EXPECT_EQ(answered, 2);
    }
}

TEST_F(EchoLab, NameWithTwoAddressesAnswersFromOneOfThem)
{
    send(NetLab::value("NAME_TWIN"));
    ASSERT_EQ(echo->Outcome(), EchoOutcome::NoError);
    const quint32 source = echo->LastReply().SourceAddress.toIPv4();
    EXPECT_TRUE(source == NetLab::address("TWIN_A") || source == NetLab::address("TWIN_B"))
        << IcmpEcho::dotted(source).toStdString();
}

TEST_F(EchoLab, LocalhostResolvesFromTheHostsFile)
{
    send(QStringLiteral("localhost"));
    expectAnswerFrom(loopback(0, 0, 1));
}

TEST_F(EchoLab, UnresolvableTargetIsBadDestination)
{
    // The long name is refused by the system before it asks anybody.
    const QString tooLong = QString(10'000 - 8, u'a') + QStringLiteral(".invalid");
    for (const QString &target : {NetLab::value("NAME_MISSING"), QString(), tooLong}) {
        EXPECT_EQ(send(target), EchoOutcome::BadDestination) << target.left(40).toStdString();
        EXPECT_EQ(echo->OutcomeText().toStdString(), "Bad Destination");
    }
}

// The failed name is looked up again by the next request: once the name exists, the same
// target text is answered without a new SetTarget.
TEST_F(EchoLab, UnresolvedTargetIsResolvedAgainOnTheNextRequest)
{
    // The client namespace's own hosts file (ip netns exec mounts it over /etc/hosts).
    QFile hosts(QStringLiteral("/etc/hosts"));
    ASSERT_TRUE(hosts.open(QIODevice::ReadWrite));
    const QByteArray original = hosts.readAll();
    ASSERT_TRUE(original.contains(NetLab::value("NAME_ALIASED").toUtf8()))
        << "/etc/hosts is not the lab's";
    const QString name = QStringLiteral("late.") + NetLab::value("NAME_TARGET");

    EXPECT_EQ(send(name), EchoOutcome::BadDestination);
    ASSERT_TRUE(hosts.write(NetLab::value("TARGET").toUtf8() + ' ' + name.toUtf8() + '\n') > 0);
    hosts.flush();
    echo->SendEcho();
    expectAnswerFrom(NetLab::address("TARGET"));

    // Rewritten in place: the file is a mount point and cannot be replaced.
    hosts.resize(0);
    hosts.seek(0);
    hosts.write(original);
}

// The double host sends every reply twice. The second copy waits in the socket when the
// next request goes out; taking it would answer a request to a host that never answers.
TEST_F(EchoLab, StaleRepliesOfEarlierRequestsAreSkipped)
{
    for (const std::string suffix : {"", "_6"}) {
        SCOPED_TRACE(suffix);
        const std::string doubled = "DOUBLE" + suffix, silent = "SILENT" + suffix,
                          target = "TARGET" + suffix;
        send(NetLab::value(doubled.c_str()));
        expectAnswerFrom(labAddress(doubled.c_str()));
        EXPECT_EQ(send(NetLab::value(silent.c_str()), 64, SilenceTimeoutMs), EchoOutcome::TimedOut);
        send(NetLab::value(target.c_str()));
        expectAnswerFrom(labAddress(target.c_str()));
    }
}

// Instances on many threads at once never take each other's replies: on raw sockets every
// instance sees every reply, and all of them use the same sequence numbers.
TEST_F(EchoLab, ConcurrentInstancesEachGetTheirOwnReplies)
{
    constexpr int Threads = 32;
    constexpr int Requests = 8;
    struct Result
    {
        int answered = 0;
        int wrongSource = 0;
        QString failure;
    };
    std::array<Result, Threads> results;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([t, &results] {
            Result &r = results[std::size_t(t)];
            try {
                LinuxIcmpEcho own;
                const quint32 target = loopback(10, 0, t + 1);
                own.SetTarget(IcmpEcho::dotted(target));
                own.TimeoutMs = AnswerTimeoutMs;
                for (int i = 0; i < Requests; ++i) {
                    own.SendEcho();
                    if (own.Outcome() != EchoOutcome::NoError)
                        r.failure = own.OutcomeText();
                    else if (own.LastReply().SourceAddress.toIPv4() != target)
                        ++r.wrongSource;
                    else
                        ++r.answered;
                }
            } catch (const TICMPException &e) {
                r.failure = QString::fromUtf8(e.what());
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < Threads; ++t) {
        const Result &r = results[std::size_t(t)];
        EXPECT_EQ(r.answered, Requests) << "thread " << t << ": " << r.failure.toStdString();
        EXPECT_EQ(r.wrongSource, 0) << "thread " << t;
    }
}

TEST_F(EchoLab, OpensItsIcmpv6SocketsOfTheKindThisNamespaceAllowsOnFirstUse)
{
    EXPECT_FALSE(echo->ipv6Open());
    send(QStringLiteral("::1"));
    ASSERT_TRUE(echo->ipv6Open());
    EXPECT_EQ(echo->ipv6Kind(), expectedKind());
    // One that may use raw sockets only uses them for ICMPv6 too.
    LinuxIcmpEcho raw(IcmpSocketKind::Raw);
    raw.SetTarget(QStringLiteral("::1"));
    raw.SendEcho();
    EXPECT_EQ(raw.Outcome(), EchoOutcome::NoError) << raw.OutcomeText().toStdString();
    EXPECT_EQ(raw.ipv6Kind(), IcmpSocketKind::Raw);
}

// The reply's source is the target as an address, whichever way the target was written.
TEST_F(EchoLab, LoopbackAnswersItselfInEveryTextForm)
{
    for (const char *text : {"::1", "0:0:0:0:0:0:0:1", "0000::0001"}) {
        SCOPED_TRACE(text);
        send(QString::fromLatin1(text));
        expectAnswerFrom(IpAddress::fromText(u"::1"));
        EXPECT_EQ(echo->LastReply().SourceAddress, echo->TargetAddress());
    }
}

// Requests of both families from one instance, in turns: each gets its own answer.
TEST_F(EchoLab, FamiliesTakeTurnsOnOneInstance)
{
    for (int round = 0; round < 3; ++round) {
        send(NetLab::value("TARGET"));
        expectAnswerFrom(labAddress("TARGET"));
        send(NetLab::value("FAR_6"), 2);
        expectAnswerFrom(labAddress("ROUTER2_6"));
    }
}

// The client's own link-local address on its lab link, as the system lists it.
IpAddress ownLinkLocal()
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    IpAddress found;
    for (const ifaddrs *a = list; a && found.isNull(); a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET6)
            continue;
        const IpAddress address = ipAddressOf(*reinterpret_cast<const sockaddr_in6 *>(a->ifa_addr));
        if (!address.zone().isEmpty())
            found = address;
    }
    freeifaddrs(list);
    return found;
}

TEST_F(EchoLab, LinkLocalNeedsItsZone)
{
    const IpAddress own = ownLinkLocal();
    ASSERT_FALSE(own.isNull());
    send(own.text());
    expectAnswerFrom(own);
    EXPECT_EQ(echo->TargetAddress(), own);

    const QString bare = IpAddress::fromIPv6(own.toIPv6()).text();
    for (const QString &target : QStringList{bare, bare + QStringLiteral("%nosuchif0")}) {
        EXPECT_EQ(send(target), EchoOutcome::BadDestination) << target.toStdString();
        EXPECT_TRUE(echo->TargetAddress().isNull());
    }
}

} // namespace
