// The HTTP check over loopback against a server of the test's own: statuses, the text to find,
// redirects followed or not, answers that are none, and URLs that send nothing. TLS and the
// certificates are the lab's (test_checks_lab, with nginx).
#include "check/HttpProbe.h"
#include "LoopbackServer.h"

#include "support/RowName.h"
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

ProbeResult once(HttpProbe &probe, const QString &url, const CheckSettings &settings = {})
{
    probe.prepare({url, 32, 2000, false, std::make_shared<const CheckSettings>(settings)});
    return probe.request();
}

TEST(HttpProbe, AnAnswerWithAGoodStatusIsAnsweredAtItsFirstByte)
{
    HttpServer server;
    HttpProbe probe;
    const ProbeResult result = once(probe, server.url("/ok"));
    EXPECT_TRUE(result.answered()) << result.outcome;
    EXPECT_EQ(result.httpStatus, 200);
    EXPECT_EQ(result.from, IpAddress::fromText(u"127.0.0.1"));
    EXPECT_EQ(probe.targetAddress(), result.from);
    EXPECT_EQ(probe.kind(), CheckKind::Http);
    EXPECT_GE(result.phases.connectUs, 0);
    EXPECT_GE(result.phases.firstByteUs, 0);
    EXPECT_EQ(result.phases.tlsUs, -1);
    EXPECT_EQ(result.phases.lookupUs, -1);
    EXPECT_GE(result.roundTripUs, result.phases.connectUs);
    EXPECT_EQ(result.certExpiry, 0);
    // One request went out, as the program's user agent, on a connection of its own.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests()[0].startsWith("GET /ok HTTP/1.1\r\n"));
    EXPECT_TRUE(server.requests()[0].contains("User-Agent: Vexmar/0.97\r\n"));
    once(probe, server.url("/ok"));
    EXPECT_EQ(server.connections(), 2);
}

struct AnswerCase
{
    const char *name;
    const char *path;
    bool follow;
    const char *findText;
    const char *statuses;
    int outcome;
    int status;
};

void PrintTo(const AnswerCase &c, std::ostream *os)
{
    *os << c.name;
}

class Answers : public ::testing::TestWithParam<AnswerCase>
{};

TEST_P(Answers, CometoThisOutcome)
{
    const AnswerCase &c = GetParam();
    HttpServer server;
    HttpProbe probe;
    CheckSettings settings;
    settings.followRedirects = c.follow;
    settings.findText = QString::fromUtf8(c.findText);
    if (*c.statuses)
        settings.statuses = *CheckSettings::parseStatuses(QString::fromUtf8(c.statuses));
    const ProbeResult result = once(probe, server.url(c.path), settings);
    EXPECT_EQ(result.outcome, c.outcome) << VisitText::outcome(result.outcome).toStdString();
    EXPECT_EQ(result.httpStatus, c.status);
}

using namespace CheckOutcome;

INSTANTIATE_TEST_SUITE_P(
    Table, Answers,
    ::testing::Values(
        AnswerCase{"200", "/ok", false, "", "", 0, 200},
        AnswerCase{"503", "/down", false, "", "", HttpStatus + 503, 503},
        AnswerCase{"404", "/nowhere", false, "", "", HttpStatus + 404, 404},
        AnswerCase{"503 when it is expected", "/down", false, "", "500-599", 0, 503},
        AnswerCase{"200 when only 204 is expected", "/ok", false, "", "204", HttpStatus + 200, 200},
        AnswerCase{"a redirect not followed is its 3xx", "/moved", false, "", "", 0, 301},
        AnswerCase{"a redirect followed is its target's answer", "/moved", true, "", "", 0, 200},
        AnswerCase{"the text found", "/ok", false, "vexmar", "", 0, 200},
        AnswerCase{"the text not found", "/ok", false, "absent", "", TextNotFound, 200},
        AnswerCase{"the text behind a followed redirect", "/moved", true, "hello", "", 0, 200},
        AnswerCase{"a redirect to itself without end", "/loop", true, "", "", TooManyRedirects,
                   302},
        AnswerCase{"a redirect to ftp is refused", "/ftp", true, "", "", RedirectRefused, 302},
        AnswerCase{"a redirect to ftp not followed", "/ftp", false, "", "", 0, 302},
        AnswerCase{"closed without an answer", "/empty", false, "", "", EmptyReply, 0},
        AnswerCase{"an answer that is no HTTP", "/garbage", false, "", "", BadReply, 0}),
    TestSupport::NamedRow());

TEST(HttpProbe, ARefusedPortAndANameWithoutAnAddress)
{
    HttpProbe probe;
    const ProbeResult refused =
        once(probe, QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()));
    EXPECT_EQ(refused.outcome, Refused);
    EXPECT_EQ(refused.from, IpAddress::fromText(u"127.0.0.1"));
    EXPECT_EQ(once(probe, QStringLiteral("http://nosuch.invalid/")).outcome, BadDestination);
}

TEST(HttpProbe, AnAnswerPastTheTimeoutTimesOut)
{
    SilentListener listener;
    HttpProbe probe;
    probe.prepare({QStringLiteral("http://127.0.0.1:%1/").arg(listener.port()), 32, 300, false});
    EXPECT_EQ(probe.request().outcome, TimedOut);
}

// A name is resolved by the probe and the request pinned to that address; the URL still names
// the host, as the server sees it.
TEST(HttpProbe, ANameGoesToTheAddressItResolvesTo)
{
    HttpServer server;
    HttpProbe probe;
    const ProbeResult result =
        once(probe, QStringLiteral("http://localhost:%1/ok").arg(server.port()));
    EXPECT_TRUE(result.answered()) << result.outcome;
    EXPECT_GE(result.phases.lookupUs, 0);
    EXPECT_EQ(result.from, IpAddress::fromText(u"127.0.0.1"));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests()[0].contains(
        QStringLiteral("Host: localhost:%1\r\n").arg(server.port()).toUtf8()));
}

// The environment's proxy is never used: the request goes to the entry's host.
TEST(HttpProbe, NoProxyIsUsedWhateverTheEnvironmentSays)
{
    HttpServer server;
    const int deadProxy = closedPort();
    const QByteArray proxy = QStringLiteral("http://127.0.0.1:%1").arg(deadProxy).toUtf8();
    setenv("http_proxy", proxy.constData(), 1);
    setenv("ALL_PROXY", proxy.constData(), 1);
    HttpProbe probe;
    const ProbeResult result = once(probe, server.url("/ok"));
    unsetenv("http_proxy");
    unsetenv("ALL_PROXY");
    EXPECT_TRUE(result.answered()) << result.outcome;
    EXPECT_EQ(server.requests().size(), 1);
}

// A faulty URL, and one whose host libcurl would read otherwise than the form does, send
// nothing at all.
TEST(HttpProbe, AFaultyUrlSendsNothing)
{
    HttpServer server;
    HttpProbe probe;
    const QString port = QString::number(server.port());
    const QStringList urls{QStringLiteral("http://127.0.0.1:") + port +
                               QStringLiteral("@127.0.0.2/"),
                           QStringLiteral("http://user@127.0.0.1:") + port + QStringLiteral("/"),
                           QStringLiteral("http:///ok"), QStringLiteral("http://127.0.0.1:99999/"),
                           QStringLiteral("http://127.0.0.1:") + port + QStringLiteral("/a\tb")};
    for (const QString &url : urls) {
        SCOPED_TRACE(url.toStdString());
        const ProbeResult result = once(probe, url);
        EXPECT_TRUE(isBadEntry(result.outcome)) << result.outcome;
    }
    EXPECT_EQ(server.connections(), 0);
}

struct ExpiryCase
{
    const char *name;
    const char *text;
    qint64 seconds;
};

void PrintTo(const ExpiryCase &c, std::ostream *os)
{
    *os << c.name;
}

class Expiries : public ::testing::TestWithParam<ExpiryCase>
{};

TEST_P(Expiries, ReadAsSecondsSinceTheEpoch)
{
    EXPECT_EQ(HttpProbe::expiryOf(GetParam().text), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Expiries,
    ::testing::Values(ExpiryCase{"a two-digit day", "Mar 17 12:00:00 2031 GMT", 1931515200},
                      ExpiryCase{"a day padded with a blank", "Jan  1 00:00:00 2030 GMT",
                                 1893456000},
                      ExpiryCase{"no zone", "Jan  1 00:00:00 2030", 0},
                      ExpiryCase{"no month", "Foo  1 00:00:00 2030 GMT", 0},
                      ExpiryCase{"a day past the month", "Feb 30 00:00:00 2030 GMT", 0},
                      ExpiryCase{"empty", "", 0}),
    TestSupport::NamedRow());

} // namespace
