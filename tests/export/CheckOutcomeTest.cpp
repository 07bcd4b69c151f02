// The outcomes of the TCP and HTTP(S) checks as the Status column and the exports write them.
#include "export/ExportWords.h"
#include "iplist/HostVisit.h"

#include "support/RowName.h"
#include <gtest/gtest.h>

namespace {

struct OutcomeCase
{
    const char *name;
    int code;
    const char *text;
    const char *word;
};

void PrintTo(const OutcomeCase &c, std::ostream *os)
{
    *os << c.name;
}

class Outcomes : public ::testing::TestWithParam<OutcomeCase>
{};

TEST_P(Outcomes, HaveTheirTextAndWord)
{
    const OutcomeCase &c = GetParam();
    EXPECT_EQ(VisitText::outcome(c.code), QString::fromUtf8(c.text));
    EXPECT_EQ(ExportWords::outcome(2, 0, 2, c.code), QString::fromUtf8(c.word));

    // A failed visit shows the text as its status, and "----" as its time.
    HostVisit visit;
    visit.requests = 2;
    visit.bad = 2;
    visit.failure = visit.statusValue = c.code;
    visit.status = HostVisit::Status::Failure;
    EXPECT_EQ(VisitText::status(visit), QString::fromUtf8(c.text));
    EXPECT_EQ(VisitText::time(visit), QStringLiteral("----"));
}

using namespace CheckOutcome;

INSTANTIATE_TEST_SUITE_P(
    Table, Outcomes,
    ::testing::Values(
        OutcomeCase{"refused", Refused, "Connection refused", "refused"},
        OutcomeCase{"timed out as the echo", TimedOut, "Request timed out", "timeout"},
        OutcomeCase{"a router's unreachable", HostUnreachable, "Destination host unreachable",
                    "unreachable"},
        OutcomeCase{"a name without an address", BadDestination, "Bad Destination",
                    "bad_destination"},
        OutcomeCase{"reset", Reset, "Connection reset", "error"},
        OutcomeCase{"another connection failure", ConnectFailed, "Connection failed", "error"},
        OutcomeCase{"closed without an answer", EmptyReply, "Empty reply", "error"},
        OutcomeCase{"no HTTP", BadReply, "Bad reply", "error"},
        OutcomeCase{"HTTP 503", HttpStatus + 503, "HTTP 503", "http_status"},
        OutcomeCase{"HTTP 200 not expected", HttpStatus + 200, "HTTP 200", "http_status"},
        OutcomeCase{"text not found", TextNotFound, "Text not found", "content_mismatch"},
        OutcomeCase{"too many redirects", TooManyRedirects, "Too many redirects", "redirect_error"},
        OutcomeCase{"redirect to ftp", RedirectRefused, "Redirect refused", "redirect_error"},
        OutcomeCase{"expired", TlsExpired, "TLS: certificate expired", "tls_error"},
        OutcomeCase{"wrong name", TlsNameMismatch, "TLS: name mismatch", "tls_error"},
        OutcomeCase{"untrusted", TlsUntrusted, "TLS: certificate not trusted", "tls_error"},
        OutcomeCase{"not yet valid", TlsNotYetValid, "TLS: certificate not yet valid", "tls_error"},
        OutcomeCase{"handshake", TlsHandshake, "TLS: handshake failed", "tls_error"},
        OutcomeCase{"bad CA file", TlsCaFile, "TLS: bad CA file", "tls_error"},
        OutcomeCase{"no host", NoHost, "No host", "bad_entry"},
        OutcomeCase{"no port", NoPort, "No port", "bad_entry"},
        OutcomeCase{"bad port", BadPort, "Bad port", "bad_entry"},
        OutcomeCase{"port out of range", PortOutOfRange, "Port out of range", "bad_entry"},
        OutcomeCase{"bad host", BadHost, "Bad host", "bad_entry"},
        OutcomeCase{"bad URL", BadUrl, "Bad URL", "bad_entry"},
        OutcomeCase{"an unknown code", 12999, "ICMP error #12999", "error"}),
    TestSupport::NamedRow());

TEST(Outcomes, TheKindsOfCheckHaveTheirWords)
{
    EXPECT_EQ(VisitText::checkWord(CheckKind::IcmpEcho), QStringLiteral("icmp"));
    EXPECT_EQ(VisitText::checkWord(CheckKind::Tcp), QStringLiteral("tcp"));
    EXPECT_EQ(VisitText::checkWord(CheckKind::Http), QStringLiteral("http"));
    EXPECT_EQ(VisitText::checkWord(CheckKind::Https), QStringLiteral("https"));
}

TEST(Outcomes, CertificateDaysLeftCountWholeDaysFromTheVisit)
{
    HostVisit visit;
    const qint64 now = 1'800'000'000'000;
    visit.certExpiry = now / 1000 + 10 * 86400 + 3600;
    EXPECT_EQ(visit.certDaysLeft(now), 10);
    visit.certExpiry = now / 1000 - 2 * 86400 - 1;
    EXPECT_EQ(visit.certDaysLeft(now), -2);
}

} // namespace
