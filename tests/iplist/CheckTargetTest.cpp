// The entry forms of the TCP and HTTP(S) checks: what each text asks for, the faults of bad
// forms, and that the lists of before read and are checked exactly as they were.
#include "iplist/CheckTarget.h"
#include "iplist/HostList.h"
#include "iplist/ListText.h"

#include "support/RowName.h"
#include <gtest/gtest.h>

namespace {

struct FormCase
{
    const char *name;
    const char *text;
    CheckKind kind;
    const char *host; // nullptr: the host is not looked at (a fault before it)
    int port;
    int fault;
};

void PrintTo(const FormCase &c, std::ostream *os)
{
    *os << c.name;
}

class Forms : public ::testing::TestWithParam<FormCase>
{};

TEST_P(Forms, ReadAsThisCheck)
{
    const FormCase &c = GetParam();
    const CheckTarget target = CheckTarget::parse(QString::fromUtf8(c.text));
    EXPECT_EQ(target.kind, c.kind);
    EXPECT_EQ(target.fault, c.fault);
    if (c.host) {
        EXPECT_EQ(target.host, QString::fromUtf8(c.host));
    }
    if (c.fault == 0) {
        EXPECT_EQ(target.port, c.port);
    }
    EXPECT_EQ(CheckTarget::kindOf(QString::fromUtf8(c.text)), c.kind);
}

using K = CheckKind;
using namespace CheckOutcome;

INSTANTIATE_TEST_SUITE_P(
    Table, Forms,
    ::testing::Values(
        FormCase{"tcp to an address", "tcp:198.18.0.7:5432", K::Tcp, "198.18.0.7", 5432, 0},
        FormCase{"tcp to a name", "tcp:db.lab.test:5432", K::Tcp, "db.lab.test", 5432, 0},
        FormCase{"tcp in capitals", "TCP:db:22", K::Tcp, "db", 22, 0},
        FormCase{"tcp to an IPv6 address", "tcp:[2001:db8::7]:443", K::Tcp, "2001:db8::7", 443, 0},
        FormCase{"tcp to a link-local address with its zone", "tcp:[fe80::1%eth0]:22", K::Tcp,
                 "fe80::1%eth0", 22, 0},
        FormCase{"tcp port 65535", "tcp:h:65535", K::Tcp, "h", 65535, 0},
        FormCase{"tcp with leading zeros in the port", "tcp:h:0080", K::Tcp, "h", 80, 0},
        FormCase{"tcp with nothing", "tcp:", K::Tcp, nullptr, 0, NoHost},
        FormCase{"tcp with a port and no host", "tcp::80", K::Tcp, nullptr, 0, NoHost},
        FormCase{"tcp with no port", "tcp:db", K::Tcp, "db", 0, NoPort},
        FormCase{"tcp with an empty port", "tcp:db:", K::Tcp, "db", 0, NoPort},
        FormCase{"tcp port 0", "tcp:db:0", K::Tcp, "db", 0, PortOutOfRange},
        FormCase{"tcp port 65536", "tcp:db:65536", K::Tcp, "db", 0, PortOutOfRange},
        FormCase{"tcp port of many digits", "tcp:db:99999999999999999999", K::Tcp, "db", 0,
                 PortOutOfRange},
        FormCase{"tcp port by its name", "tcp:db:ssh", K::Tcp, "db", 0, BadPort},
        FormCase{"tcp port with a sign", "tcp:db:+22", K::Tcp, "db", 0, BadPort},
        FormCase{"tcp port after a second colon", "tcp:db:22:23", K::Tcp, "db", 0, BadPort},
        FormCase{"tcp to an IPv6 address without brackets", "tcp:::1:22", K::Tcp, nullptr, 0,
                 NoHost},
        FormCase{"tcp to an IPv6 address without its closing bracket", "tcp:[::1:22", K::Tcp,
                 nullptr, 0, BadHost},
        FormCase{"tcp to no IPv6 address in brackets", "tcp:[db]:22", K::Tcp, nullptr, 0, BadHost},
        FormCase{"tcp to a name with a slash", "tcp:db/x:22", K::Tcp, nullptr, 0, BadHost},
        FormCase{"tcp to a number the system reads as an address", "tcp:127.1:22", K::Tcp, nullptr,
                 0, BadHost},
        FormCase{"tcp to a hexadecimal address", "tcp:0x7f.1:22", K::Tcp, nullptr, 0, BadHost},
        FormCase{"tcp to a whole number", "tcp:2130706433:22", K::Tcp, nullptr, 0, BadHost},
        FormCase{"tcp to a name with an empty label", "tcp:a..b:22", K::Tcp, nullptr, 0, BadHost},
        FormCase{"tcp to a name ending in a dot", "tcp:db.lab.:22", K::Tcp, "db.lab.", 22, 0},
        FormCase{"http to an address", "http://198.18.0.5/health", K::Http, "198.18.0.5", 80, 0},
        FormCase{"https to a name", "https://web.lab.test/", K::Https, "web.lab.test", 443, 0},
        FormCase{"https without a path", "https://web.lab.test", K::Https, "web.lab.test", 443, 0},
        FormCase{"http with a port, query and fragment", "http://web:8080/a?b=c&d#e", K::Http,
                 "web", 8080, 0},
        FormCase{"http in capitals", "HTTP://Web/", K::Http, "Web", 80, 0},
        FormCase{"http to an IPv6 address", "http://[2001:db8::5]:81/", K::Http, "2001:db8::5", 81,
                 0},
        FormCase{"http to a zone written as a URL writes it", "http://[fe80::1%25eth0]/", K::Http,
                 "fe80::1%eth0", 80, 0},
        FormCase{"http with no host", "http:///path", K::Http, nullptr, 0, NoHost},
        FormCase{"https with nothing", "https://", K::Https, nullptr, 0, NoHost},
        FormCase{"http with a user and password", "http://user:pw@web/", K::Http, nullptr, 0,
                 BadUrl},
        FormCase{"http whose host hides behind an at sign", "http://198.18.0.5:80@127.0.0.1/",
                 K::Http, nullptr, 0, BadUrl},
        FormCase{"http with a tab in its path", "http://web/a\tb", K::Http, nullptr, 0, BadUrl},
        FormCase{"http with a backslash", "http://web\\@other/", K::Http, nullptr, 0, BadUrl},
        FormCase{"http with a letter beyond ASCII", "http://web/\u00e9", K::Http, nullptr, 0,
                 BadUrl},
        FormCase{"http port out of range", "http://web:70000/", K::Http, "web", 0, PortOutOfRange},
        FormCase{"http with an empty port", "http://web:/", K::Http, "web", 0, NoPort},
        FormCase{"http to a name with an underscore", "http://my_web/", K::Http, "my_web", 80, 0}),
    TestSupport::NamedRow());

// Every IP Number a list could hold before: addresses, names and whatever else a line gave.
// None asks for a check, so each is pinged as it was.
TEST(Forms, TheNumbersOfEarlierListsAreStillPinged)
{
    for (const char *text : {"127.0.0.1",    "198.18.1.10",
                             "localhost",    "target.lab.test",
                             "::1",          "2001:db8::5",
                             "fe80::1%eth0", "a\tb",
                             "q=r",          "tcp",
                             "http",         "https",
                             "tcpdump",      "tcp.example.com",
                             "http-proxy",   "httpserver:8080",
                             "https:x",      "http:/x",
                             "tcp;x",        "tcp-:1",
                             "web:80",       "",
                             "TCP",          "TCP-1"}) {
        SCOPED_TRACE(text);
        const CheckTarget target = CheckTarget::parse(QString::fromUtf8(text));
        EXPECT_EQ(target.kind, CheckKind::IcmpEcho);
        EXPECT_TRUE(target.ok());
        EXPECT_EQ(target.host, QString::fromUtf8(text));
    }
}

QList<TIPadr> parsed(const QStringList &lines)
{
    HostTable table;
    ParseInput(lines, table);
    return table.IPList.mid(1, table.IPCount);
}

// The forms are text of the IP Number field as the list grammar always read it: the
// description, comments and blanks stay as they were, and a list written back reads the same.
TEST(Forms, AMixedListKeepsItsFormsThroughTheText)
{
    const QStringList lines{
        QStringLiteral("; pings, ports and web pages"),
        QStringLiteral("router = 198.18.1.1"),
        QStringLiteral("db = tcp:198.18.0.7:5432 ; the database"),
        QStringLiteral("web = https://198.18.0.5/health?probe=1#top ; front"),
        QStringLiteral("tcp:[2001:db8::7]:22"),
        QStringLiteral("http://web.lab.test:8080/"),
    };
    const QList<TIPadr> entries = parsed(lines);
    ASSERT_EQ(entries.size(), 6);
    EXPECT_EQ(entries[2].IPName, QStringLiteral("db"));
    EXPECT_EQ(entries[2].IPNumber, QStringLiteral("tcp:198.18.0.7:5432"));
    EXPECT_EQ(entries[2].Description, QStringLiteral(" the database"));
    EXPECT_EQ(entries[3].IPNumber, QStringLiteral("https://198.18.0.5/health?probe=1#top"));
    EXPECT_EQ(entries[4].IPName, QStringLiteral("tcp:[2001:db8::7]:22"));
    EXPECT_EQ(entries[4].IPNumber, entries[4].IPName);
    EXPECT_EQ(entries[5].IPNumber, QStringLiteral("http://web.lab.test:8080/"));

    QStringList written;
    for (const TIPadr &entry : entries)
        written << ListLine(entry);
    EXPECT_EQ(written[3], QStringLiteral("web = https://198.18.0.5/health?probe=1#top ;  front"));
    const QList<TIPadr> again = parsed(written);
    ASSERT_EQ(again.size(), entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(again[i].IPName, entries[i].IPName);
        EXPECT_EQ(again[i].IPNumber, entries[i].IPNumber);
    }

    HostList hosts;
    ParseInput(lines, hosts);
    EXPECT_TRUE(hosts.hasEchoHosts());
    ParseInput({QStringLiteral("db = tcp:198.18.0.7:5432"), QStringLiteral("; a note"),
                QStringLiteral("web = https://web/")},
               hosts);
    EXPECT_FALSE(hosts.hasEchoHosts());
}

TEST(Forms, AnIPv6HostIsWrittenInBracketsForAUrl)
{
    EXPECT_EQ(CheckTarget::parse(u"tcp:[2001:db8::7]:22").hostForUrl(),
              QStringLiteral("[2001:db8::7]"));
    EXPECT_EQ(CheckTarget::parse(u"tcp:db:22").hostForUrl(), QStringLiteral("db"));
}

} // namespace
