// The system's resolver behind TWSocket, on loopback names only. Every name and address
// asked here must be answered by /etc/hosts: a test that could reach the configured DNS
// server skips instead.
#include "lookup/LookupRecorder.h"
#include "lookup/QStringPrinter.h"
#include "lookup/SystemResolverBackend.h"
#include "support/RowName.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <netdb.h>

namespace {

// One entry of the hosts file. The names keep the order of the line, official name first, and
// there is at least one, because readHostsFile() drops shorter lines.
struct HostsLine
{
    QString address;
    QStringList names;
};

// Gives the entries in file order. A file that can't be opened gives an empty list, which makes
// SetUp() skip the test.
QList<HostsLine> readHostsFile()
{
    QList<HostsLine> lines;
    QFile file(QStringLiteral("/etc/hosts"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        // Cuts a comment off. Without a '#', indexOf() gives -1, and truncating to that would
        // empty the line, so the full size is used instead.
        line.truncate(line.indexOf(u'#') < 0 ? line.size() : line.indexOf(u'#'));
        QStringList fields =
            line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (fields.size() >= 2)
            lines.append({fields.takeFirst(), fields});
    }
    return lines;
}

// True when the system asks /etc/hosts before anything else, so that what it holds is
// answered from there.
bool hostsFileComesFirst()
{
    QFile file(QStringLiteral("/etc/nsswitch.conf"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!file.atEnd()) {
        const QStringList fields =
            QString::fromUtf8(file.readLine())
                .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // The first "hosts:" line decides. "hosts: files dns" gives true, "hosts: dns files" gives
        // false. value() returns an empty string past the end, so blank lines and a bare "hosts:"
        // need no check of their own.
        if (fields.value(0) == QLatin1String("hosts:"))
            return fields.value(1) == QLatin1String("files");
    }
    // Without a "hosts:" line the order is unknown, which counts as no, so the tests skip.
    return false;
}

// Takes the expected answers from the machine's own hosts file, so the tests hold whatever names
// and addresses it lists there. Both lists are filled before the test body runs.
class SystemResolverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp() also keeps the test body from running, so no lookup is started.
        if (!hostsFileComesFirst())
            GTEST_SKIP() << "/etc/hosts is not asked first; the lookups could leave the machine";
        for (const HostsLine &line : readHostsFile()) {
            // The colon test leaves out IPv6 lines such as "::1 localhost". An address listed
            // twice for localhost is kept once, at its first place.
            if (line.names.contains(QLatin1String("localhost")) && !line.address.contains(u':') &&
                !localhostAddresses.contains(line.address))
                localhostAddresses.append(line.address);
            if (line.address == QLatin1String("127.0.0.1") && loopbackNames.isEmpty())
                loopbackNames = line.names;
        }
        if (localhostAddresses.isEmpty() || loopbackNames.isEmpty())
            GTEST_SKIP() << "/etc/hosts lacks localhost or 127.0.0.1";
    }

    // Every IPv4 address /etc/hosts gives localhost, in its order, each once.
    QStringList localhostAddresses;
    // The names of the first line of 127.0.0.1: the official name, then the aliases.
    QStringList loopbackNames;

    // The recorder holds on to the socket, so it is declared after it and destroyed before it.
    TWSocket socket;
    LookupRecorder recorder{socket};
};

TEST_F(SystemResolverTest, ForwardLookupOfLocalhost)
{
    socket.DnsLookup(QStringLiteral("localhost"));
    // Even a name from the local file must not complete inside the call. The answer comes only
    // while waitFor() runs.
    EXPECT_TRUE(recorder.codes().isEmpty());
    ASSERT_TRUE(recorder.waitFor());
    EXPECT_EQ(recorder.codes(), QList<quint16>{0});
    EXPECT_EQ(recorder.lastResults(), localhostAddresses);
}

TEST_F(SystemResolverTest, ReverseLookupOfLoopback)
{
    socket.ReverseDnsLookup(QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(recorder.codes().isEmpty());
    ASSERT_TRUE(recorder.waitFor());
    EXPECT_EQ(recorder.codes(), QList<quint16>{0});
    EXPECT_EQ(recorder.lastResults(), loopbackNames);
}

// An address needs no resolver thread, so there is no waitFor() here: the completion is recorded
// when DnsLookup() returns. The blanks around the text are gone from the result.
TEST_F(SystemResolverTest, LoopbackAddressCompletesInsideTheCall)
{
    socket.DnsLookup(QStringLiteral(" 127.0.0.1 "));
    EXPECT_EQ(recorder.codes(), QList<quint16>{0});
    EXPECT_EQ(recorder.lastResults(), QStringList{QStringLiteral("127.0.0.1")});
}

TEST_F(SystemResolverTest, CancelledLookupGivesOnlyTheCancel)
{
    socket.DnsLookup(QStringLiteral("localhost"));
    socket.CancelPendingLookup();
    EXPECT_EQ(recorder.codes(), QList<quint16>{DnsError::Abandoned});

    // The abandoned thread's answer, should it come, is dropped; the next lookup's is not.
    socket.ReverseDnsLookup(QStringLiteral("127.0.0.1"));
    // The cancel was the first completion, so the reverse lookup's is the second. A leaked answer
    // for localhost would show up here as a wrong code or wrong results.
    ASSERT_TRUE(recorder.waitFor(2));
    EXPECT_EQ(recorder.codes().last(), 0);
    EXPECT_EQ(recorder.lastResults(), loopbackNames);
}

TEST_F(SystemResolverTest, BlockingCallsGiveTheSameAnswers)
{
    const LookupAnswer forward = SystemResolverBackend::forwardLookup(QStringLiteral("localhost"));
    EXPECT_EQ(forward.ErrCode, 0);
    EXPECT_EQ(forward.results, localhostAddresses);
    const LookupAnswer reverse = SystemResolverBackend::reverseLookup(0x7F000001);
    EXPECT_EQ(reverse.ErrCode, 0);
    EXPECT_EQ(reverse.results, loopbackNames);
}

// A C string ends at its first NUL, so passing this text on unchecked would look up "localhost"
// and succeed. The whole text has to count as the name, and no such host exists.
TEST_F(SystemResolverTest, NameWithANulIsNotCutShort)
{
    const LookupAnswer answer =
        SystemResolverBackend::forwardLookup(QStringLiteral("localhost") + QChar(0) + u'x');
    EXPECT_EQ(answer.ErrCode, DnsError::HostNotFound);
}

// How the system's failures are numbered.
struct ErrorCase
{
    // Tells which function's numbering systemCode belongs to. The two sets are separate, so the
    // number alone would not do.
    bool getAddrInfo; // false: h_errno of gethostbyaddr_r
    int systemCode;
    quint16 ErrCode;
    const char *name;
};
// The # operator takes the argument before it is expanded, so the row is named "EAI_NONAME" and
// not after that constant's value.
#define GAI_CASE(code, ErrCode)                                                                    \
    ErrorCase                                                                                      \
    {                                                                                              \
        true, code, ErrCode, #code                                                                 \
    }
#define HERRNO_CASE(code, ErrCode)                                                                 \
    ErrorCase                                                                                      \
    {                                                                                              \
        false, code, ErrCode, #code                                                                \
    }

void PrintTo(const ErrorCase &c, std::ostream *out)
{
    *out << c.name;
}

// Has no SetUp() that skips, because the mapping is a plain calculation. These cases run whatever
// the machine's hosts file holds.
class SystemErrorNumber : public ::testing::TestWithParam<ErrorCase>
{};

TEST_P(SystemErrorNumber, MapsToWinsockNumbering)
{
    const ErrorCase c = GetParam();
    EXPECT_EQ(c.getAddrInfo ? SystemResolverBackend::errorOfGetAddrInfo(c.systemCode)
                            : SystemResolverBackend::errorOfHErrno(c.systemCode),
              c.ErrCode);
}

// Several system codes share one number: running out of memory counts as "try again" (11002), and
// EAI_SYSTEM and NETDB_INTERNAL both count as a failure without recovery (11003). A name that
// exists without a fitting address gives 11004, not 11001.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemErrorNumber,
    ::testing::Values(GAI_CASE(EAI_NONAME, 11001), GAI_CASE(EAI_AGAIN, 11002),
                      GAI_CASE(EAI_MEMORY, 11002), GAI_CASE(EAI_FAIL, 11003),
                      GAI_CASE(EAI_SYSTEM, 11003), GAI_CASE(EAI_NODATA, 11004),
                      GAI_CASE(EAI_ADDRFAMILY, 11004), HERRNO_CASE(HOST_NOT_FOUND, 11001),
                      HERRNO_CASE(TRY_AGAIN, 11002), HERRNO_CASE(NO_RECOVERY, 11003),
                      HERRNO_CASE(NO_DATA, 11004), HERRNO_CASE(NETDB_INTERNAL, 11003)),
    TestSupport::NamedRow());

} // namespace
