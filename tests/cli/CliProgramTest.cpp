// vexmar-cli as a user runs it: its help, its refusals of bad input, the generator's lists,
// a forward walk over dotted names, the Setup values it pings with and what it links.
#include "CliSupport.h"
#include "cli/PingMetrics.h"
#include "cli/RouteMetrics.h"
#include "iplist/HostList.h"
#include "iplist/ListFile.h"
#include "lookup/ScriptedResolverBackend.h"
#include "ping/IcmpAccess.h"
#include "support/RowName.h"
#include "support/TestSupport.h"
#include "trace/RouteWatch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using CliSupport::Result;
using TestSupport::NamedRow;

// The fixture the whole file's tests run in. gtest builds a new one for each test, so every test
// has its own empty folder and no list, settings file or output of one test can reach another.
class CliProgram : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps gtest from running the test's body, so no test goes on with
    // paths in a folder that was not made.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    QString file(const char *name) const { return folder.filePath(QLatin1String(name)); }
    // Writes the text byte for byte and returns the path to hand to the command. A test that needs
    // two lists at once must give the second a name of its own, since the default name is the same
    // file each time. The check is an EXPECT because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    QString list(const QByteArray &text, const char *name = "hosts.IP") const
    {
        const QString path = file(name);
        EXPECT_TRUE(CliSupport::writeFile(path, text));
        return path;
    }
    // Tests that send echo requests call this first. What a machine without ICMP means depends on
    // netlabRequired(): where the network tests are demanded it is recorded as a failure,
    // elsewhere as a skip, so that an ordinary machine does not report the missing right as a
    // broken program.
    static void requireIcmp()
    {
        // Either kind of access will do, raw or datagram sockets; None alone counts as unable to
        // ping.
        if (probeIcmpAccess() != IcmpAccess::None)
            return;
        if (TestSupport::netlabRequired())
            FAIL() << "this machine cannot send ICMP";
        GTEST_SKIP() << "this machine cannot send ICMP (no raw or datagram ICMP sockets)";
    }

    // QTemporaryDir deletes the folder and what is in it when the fixture is destroyed, so tests
    // leave their files where they are.
    QTemporaryDir folder;
};

// Asks for the general help once and then for each command's own. A command added to the program
// has to be added to this list by hand to be covered.
TEST_F(CliProgram, HelpListsEveryCommandAndEachCommandHasItsOwn)
{
    const Result top = CliSupport::run({QStringLiteral("--help")});
    EXPECT_EQ(top.status, 0);
    const QStringList commands{QStringLiteral("ping"), QStringLiteral("dns"),
                               QStringLiteral("revdns"), QStringLiteral("trace"),
                               QStringLiteral("generate")};
    for (const QString &command : commands) {
        SCOPED_TRACE(command.toStdString());
        // The line break, the two blanks and the blank after the name tie the match to a row of
        // the command list. A bare search for "dns" would already be satisfied by the row of
        // "revdns".
        EXPECT_TRUE(top.out.contains(QByteArray("\n  " + command.toUtf8() + ' ')));
        const Result help = CliSupport::run({command, QStringLiteral("--help")});
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.startsWith(QByteArray("Usage: vexmar-cli " + command.toUtf8())))
            << help.out.left(80).toStdString();
        // Help that was asked for is a result, so it goes to standard output and nothing goes to
        // stderr, with status 0; a run without any command is refused with status 2 instead.
        EXPECT_TRUE(help.err.isEmpty());
    }
}

// Bad input: one line on stderr, exit status 2, nothing on stdout and no output file.
struct BadInput
{
    const char *name;
    QStringList arguments; // %LIST% a good list, %BIG% a list over the limits, %OUT% the output
    // May hold %DIR%, which the test fills in before it compares; the other placeholders are
    // replaced in the arguments alone.
    const char *says;      // a piece of the one line
};

class CliBadInput : public CliProgram, public ::testing::WithParamInterface<BadInput>
{};

// Each row is one run of the program. The test makes every file and port a row may name, puts the
// real paths in place of the placeholders, and then holds all rows to the same demands, so a new
// row needs just its arguments and a piece of the message.
TEST_P(CliBadInput, GetsOneLineAndStatusTwoAndWritesNothing)
{
    // Port 0 lets the system choose a free port. The server listens until the test ends, so the
    // port behind %TAKEN% is really in use while the program tries to listen on it.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    QByteArray big;
    // The <= is meant: it writes MaxLines + 1 lines, one more than a list may have.
    for (qsizetype i = 0; i <= ListFile::MaxLines; ++i)
        big += "h\n";
    QStringList arguments = GetParam().arguments;
    for (QString &argument : arguments) {
        // The calls to list() run for each argument, whether or not it holds the placeholder, so
        // the good and the big list lie in the folder for every row that has arguments. The path
        // for %OUT% is only named and never created here, which is what lets the test take its
        // existence afterwards as a sign that the program wrote something.
        argument.replace(QStringLiteral("%LIST%"), list("a = 127.0.0.1\nb = 127.0.0.2\n"))
            .replace(QStringLiteral("%BIG%"), list(big, "big.IP"))
            .replace(QStringLiteral("%OUT%"), file("out.txt"))
            .replace(QStringLiteral("%TAKEN%"), QString::number(taken.serverPort()))
            .replace(QStringLiteral("%DIR%"), folder.path());
    }
    const Result run = CliSupport::run(arguments);
    EXPECT_EQ(run.status, 2);
    // Fatal, because the next check reads the first line, and an empty list has none.
    ASSERT_EQ(run.errLines().size(), 1) << run.err.toStdString();
    EXPECT_TRUE(run.errLines().constFirst().startsWith(u"vexmar-cli: "));
    // The folder's name differs from run to run, so the expected text gets it here. The row of the
    // missing web configuration thus checks that the message gives the full path as typed, not
    // just the file's name.
    EXPECT_TRUE(QString::fromUtf8(run.err).contains(
        QString::fromUtf8(GetParam().says).replace(QStringLiteral("%DIR%"), folder.path())))
        << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_FALSE(QFile::exists(file("out.txt")));
    // A file that is written under a temporary name and then renamed could leave a remainder next
    // to out.txt. Hidden files are listed too, and any name with "out" in it counts.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).filter(u"out").size(), 0)
        << "no temporary left behind";
}

// Turns plain literals into a QStringList to keep the tables below readable. An empty list is
// allowed and stands for a command line with no arguments.
QStringList args(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliBadInput,
    ::testing::Values(
        BadInput{"missing list", args({"ping", "--once", "-o", "%OUT%", "%DIR%/nosuch.IP"}),
                 "nosuch.IP"},
        BadInput{"list refused by the limits", args({"ping", "--once", "-o", "%OUT%", "%BIG%"}),
                 "no list"},
        BadInput{"unknown option", args({"ping", "--bogus", "%LIST%"}), "bogus"},
        BadInput{"unknown command", args({"frobnicate"}), "unknown command"},
        BadInput{"no command", args({}), "no command"},
        BadInput{"list missing from the command line", args({"ping", "--once"}), "missing"},
        BadInput{"two lists", args({"ping", "%LIST%", "%LIST%"}), "unexpected argument"},
        BadInput{"once and nonstop", args({"ping", "--once", "--nonstop", "%LIST%"}), "exclude"},
        BadInput{"per below its range", args({"ping", "--once", "--per", "0", "%LIST%"}),
                 "--per must be a whole number from 1 to 32"},
        BadInput{"per-bad above per",
                 args({"ping", "--once", "--per", "2", "--per-bad", "3", "%LIST%"}),
                 "--per-bad must be a whole number from 1 to 2"},
        BadInput{"timeout not a number", args({"ping", "--once", "--timeout", "1s", "%LIST%"}),
                 "--timeout"},
        BadInput{"unknown format", args({"ping", "--once", "--format", "xml", "%LIST%"}), "xml"},
        BadInput{"listen address with a name",
                 args({"ping", "--once", "--metrics-listen", "example.test:80", "%LIST%"}),
                 "--metrics-listen"},
        BadInput{"port in use",
                 args({"ping", "--once", "-o", "%OUT%", "--metrics-listen", "127.0.0.1:%TAKEN%",
                       "%LIST%"}),
                 "cannot listen on 127.0.0.1 port"},
        BadInput{"probe without metrics", args({"ping", "--once", "--probe", "x", "%LIST%"}),
                 "--probe names the metrics"},
        BadInput{"a bound of the metrics without metrics",
                 args({"ping", "--once", "--metrics-max-connections", "8", "%LIST%"}),
                 "--metrics-max-connections goes with --metrics-listen"},
        BadInput{"a connection cap past the descriptors' room",
                 args({"ping", "--once", "--metrics-listen", "0", "--metrics-max-connections",
                       "5000", "%LIST%"}),
                 "--metrics-max-connections must be a whole number from 1 to 1024"},
        BadInput{"missing web configuration",
                 args({"ping", "--once", "-o", "%OUT%", "--metrics-listen", "0", "--web-config",
                       "%DIR%/nosuch.yml", "%LIST%"}),
                 "--web-config %DIR%/nosuch.yml: cannot be read"},
        BadInput{"web configuration that is not valid",
                 args({"ping", "--once", "-o", "%OUT%", "--metrics-listen", "0", "--web-config",
                       "%LIST%", "%LIST%"}),
                 "must be a map of keys"},
        BadInput{"empty probe name",
                 args({"ping", "--once", "--metrics-listen", "0", "--probe", " ", "%LIST%"}),
                 "--probe needs a name"},
        BadInput{"empty history file", args({"ping", "--once", "--history", " ", "%LIST%"}),
                 "--history needs a file"},
        BadInput{"empty command per event", args({"ping", "--once", "--on-event", "", "%LIST%"}),
                 "--on-event needs a command"},
        BadInput{"missing settings file",
                 args({"ping", "--once", "--settings", "%DIR%/nosuch.INI", "%LIST%"}),
                 "nosuch.INI"},
        BadInput{"output of a run without an end", args({"ping", "-o", "%OUT%", "%LIST%"}),
                 "--output"},
        BadInput{"output into a missing folder",
                 args({"generate", "--from", "10.0.0.1", "-o", "%DIR%/no/such/out.txt"}),
                 "out.txt"},
        BadInput{"dns of a missing list", args({"dns", "-o", "%OUT%", "%DIR%/nosuch.IP"}),
                 "nosuch.IP"},
        BadInput{"trace of nothing", args({"trace", " "}), "host"},
        BadInput{"cycles and nonstop", args({"trace", "--cycles", "3", "--nonstop", "127.0.0.1"}),
                 "--cycles and --nonstop exclude each other"},
        BadInput{"cycles below their range", args({"trace", "--cycles", "0", "127.0.0.1"}),
                 "--cycles must be a whole number from 1 to 1000000"},
        BadInput{"interval of a trace", args({"trace", "--interval", "2", "127.0.0.1"}),
                 "--interval goes with --cycles or --nonstop"},
        BadInput{"interval below its range",
                 args({"trace", "--cycles", "2", "--interval", "0.01", "127.0.0.1"}),
                 "--interval must be a number of seconds from 0.1 to 3600, not '0.01'"},
        BadInput{"interval not a number",
                 args({"trace", "--cycles", "2", "--interval", "1s", "127.0.0.1"}), "'1s'"},
        BadInput{"metrics of a trace", args({"trace", "--metrics-listen", "0", "127.0.0.1"}),
                 "--metrics-listen goes with --cycles or --nonstop"},
        BadInput{"jsonl of a trace", args({"trace", "--format", "jsonl", "127.0.0.1"}),
                 "--format must be table, csv, json, not 'jsonl'"},
        BadInput{"output of a watch without an end",
                 args({"trace", "--nonstop", "-o", "%OUT%", "127.0.0.1"}),
                 "--output needs a run that ends: --cycles"},
        BadInput{"watch on a port in use",
                 args({"trace", "--cycles", "2", "-o", "%OUT%", "--metrics-listen",
                       "127.0.0.1:%TAKEN%", "127.0.0.1"}),
                 "cannot listen on 127.0.0.1 port"},
        BadInput{"generate without a range", args({"generate"}), "--from"},
        BadInput{"generate over two /16 blocks",
                 args({"generate", "--from", "10.0.0.1", "--to", "10.1.0.1", "-o", "%OUT%"}),
                 "same two numbers"},
        BadInput{"generate with an octet over 255", args({"generate", "--from", "10.0.0.256"}),
                 "--from"},
        BadInput{"generate a subnet wider than /16", args({"generate", "--subnet", "10.0.0.0/8"}),
                 "from 16 to 32"}),
    NamedRow());

// An output file that is a file the command reads, by whatever name: refused before anything
// is read or written, and the file stays as it was.
struct OverInput
{
    const char *name;
    QStringList arguments; // %LIST% the list, %INI% a settings file, %WEB% a web
                           // configuration; %SAME% the output
    const char *same;      // what %SAME% is: "list", "ini" or "web" itself, or a name made for it
    // The part of the message that tells which of the files being read the output would have
    // replaced.
    const char *says;
};

class CliOutputOverInput : public CliProgram, public ::testing::WithParamInterface<OverInput>
{};

// Makes all three input files for every row, builds the output name the row asks for, and compares
// the bytes of all three afterwards. An output opened for writing before the check would show up
// as an emptied or changed input.
TEST_P(CliOutputOverInput, IsRefusedAndTheInputStaysWhole)
{
    const OverInput &c = GetParam();
    // The bytes are kept in variables because the same values are written now and compared at the
    // end, line ends included.
    const QByteArray listText = "a = 127.0.0.1\r\nb = 127.0.0.2\r\n";
    const QByteArray iniText = "[TForm_Main]\r\nFormVersion=54\r\n";
    const QString listPath = list(listText);
    const QString iniPath = file("Vexmar.INI");
    ASSERT_TRUE(CliSupport::writeFile(iniPath, iniText));
    const QByteArray webText = "# served in the clear, to anyone\n";
    const QString webPath = file("web.yml");
    ASSERT_TRUE(CliSupport::writeFile(webPath, webText));
    // The path through "sub/.." can be opened only if the folder sub exists, because the system
    // looks up each part of a path in turn.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    const QString same = QString::fromLatin1(c.same);
    QString sameName;
    // From here on sameName becomes the output's name. The first three choices use the input's own
    // path; the later ones reach the list under a name that differs as text, so comparing the two
    // strings would not find them equal.
    if (same == u"list") {
        sameName = listPath;
    } else if (same == u"ini") {
        sameName = iniPath;
    } else if (same == u"web") {
        sameName = webPath;
    } else if (same == u"another path") {
        // Resolves to the list itself: up again from sub and back to hosts.IP.
        sameName = folder.path() + QStringLiteral("/sub/../hosts.IP");
    } else if (same == u"symbolic link") {
        sameName = file("out.IP");
        // The first argument is the file pointed to and the second the name of the new link.
        ASSERT_TRUE(QFile::link(listPath, sameName));
    } else if (same == u"hard link") {
        sameName = file("out.IP");
        // On Unix QFile::link makes symbolic links, so the hard link needs the system call. Both
        // names then stand for one file with neither leading to the other: resolving paths gives
        // two different results, and only the identity of the file itself tells that they are the
        // same.
        ASSERT_EQ(::link(QFile::encodeName(listPath).constData(),
                         QFile::encodeName(sameName).constData()),
                  0);
    }
    QStringList arguments = c.arguments;
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("%LIST%"), listPath)
            .replace(QStringLiteral("%INI%"), iniPath)
            .replace(QStringLiteral("%WEB%"), webPath)
            .replace(QStringLiteral("%SAME%"), sameName);

    const Result run = CliSupport::run(arguments);
    EXPECT_EQ(run.status, 2);
    ASSERT_EQ(run.errLines().size(), 1) << run.err.toStdString();
    // The message has to give the output's name as it was typed, also for a link or a roundabout
    // path, not the name of the file it leads to.
    EXPECT_TRUE(
        run.err.startsWith(QByteArray(QByteArray("vexmar-cli: cannot write ") + sameName.toUtf8())))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    // The contents are read again from disk after the run, through the inputs' own names, and
    // compared in full.
    QFile listFile(listPath), iniFile(iniPath), webFile(webPath);
    ASSERT_TRUE(listFile.open(QIODevice::ReadOnly) && iniFile.open(QIODevice::ReadOnly) &&
                webFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(listFile.readAll(), listText);
    EXPECT_EQ(iniFile.readAll(), iniText);
    EXPECT_EQ(webFile.readAll(), webText);
    // The folder holds hosts.IP, Vexmar.INI and web.yml, which makes 3, and in the two link cases
    // out.IP as well, which makes 4. The folder sub is not counted, since only files are listed.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(),
              same == u"symbolic link" || same == u"hard link" ? 4 : 3)
        << "no temporary left behind";
}

// Every row has to carry %SAME% as its output and to name the matching input among its arguments,
// for an input that the command does not read would be no reason to refuse. The rows spread the
// check over ping, dns, revdns and trace and over list, settings file and web configuration.
INSTANTIATE_TEST_SUITE_P(
    Table, CliOutputOverInput,
    ::testing::Values(
        OverInput{"ping into its list", args({"ping", "--once", "-o", "%SAME%", "%LIST%"}), "list",
                  "it is the list being read"},
        OverInput{"ping into its list by another path",
                  args({"ping", "--once", "--format", "json", "-o", "%SAME%", "%LIST%"}),
                  "another path", "the list being read"},
        OverInput{"dns into a symbolic link to its list", args({"dns", "-o", "%SAME%", "%LIST%"}),
                  "symbolic link", "the list being read"},
        OverInput{"revdns into a hard link to its list", args({"revdns", "-o", "%SAME%", "%LIST%"}),
                  "hard link", "the list being read"},
        OverInput{"ping into its settings file",
                  args({"ping", "--once", "--settings", "%INI%", "-o", "%SAME%", "%LIST%"}), "ini",
                  "it is the settings file being read"},
        OverInput{"ping into its web configuration",
                  args({"ping", "--once", "--metrics-listen", "0", "--web-config", "%WEB%", "-o",
                        "%SAME%", "%LIST%"}),
                  "web", "it is the web configuration being read"},
        OverInput{"trace into its settings file",
                  args({"trace", "--settings", "%INI%", "-o", "%SAME%", "127.0.0.1"}), "ini",
                  "it is the settings file being read"}),
    NamedRow());

// Standard output on a full disk (/dev/full takes no byte): the command does not end as if all
// were written.
struct FullStdout
{
    const char *name;
    QStringList arguments; // %LIST% a list of dotted addresses
    // True for a row that sends echo requests, so that the others can also run on a machine
    // without ICMP access.
    bool icmp;
};

class CliFullStdout : public CliProgram, public ::testing::WithParamInterface<FullStdout>
{};

// Runs each command with its standard output sent to /dev/full, where Linux answers each write
// with the error for a full disk. The failure has to reach the exit status, or a script that
// redirects the output would take a cut-off file for a complete one.
TEST_P(CliFullStdout, SaysSoAndExitsTwo)
{
    if (GetParam().icmp)
        requireIcmp();
    QStringList arguments = GetParam().arguments;
    // Replaces the placeholder in all arguments at once. The list is written for each row, also
    // for generate, which does not use it.
    arguments.replaceInStrings(QStringLiteral("%LIST%"),
                               list("127.0.0.1 ; a\r\n127.0.0.2 ; b\r\n"));
    const Result run = CliSupport::run(arguments, 30000, {}, QStringLiteral("/dev/full"));
    EXPECT_EQ(run.status, 2) << run.err.toStdString();
    ASSERT_FALSE(run.errLines().isEmpty());
    // The last line is compared rather than the only one, since a command may report on stderr
    // before its output fails: dns, for one, writes a line there for each host. The end of the
    // message is the system's own text for ENOSPC.
    EXPECT_EQ(run.errLines().constLast(),
              QStringLiteral("vexmar-cli: cannot write to standard output: No space left on "
                             "device"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliFullStdout,
    ::testing::Values(FullStdout{"generate", args({"generate", "--subnet", "10.0.0.0/24"}), false},
                      FullStdout{"dns", args({"dns", "%LIST%"}), false},
                      FullStdout{"ping", args({"ping", "--once", "--per", "1", "%LIST%"}), true}),
    NamedRow());

// A copy of the list is another file: written as asked.
TEST_F(CliProgram, ACopyOfTheListIsNoFileBeingRead)
{
    // The two files have the same bytes but are separate files. A check that went by content
    // instead of by the file's identity would refuse this run.
    const QString path = list("10.1.2.3\r\n10.1.2.4\r\n");
    const QString copy = list("10.1.2.3\r\n10.1.2.4\r\n", "copy.IP");
    const Result run = CliSupport::run({QStringLiteral("dns"), QStringLiteral("-o"), copy, path});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    QFile written(copy);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Each dotted name gets itself as its number. The line ends are CR LF, as in any list the
    // command writes into a file; on standard output the same command writes bare line feeds.
    EXPECT_EQ(written.readAll(), QByteArray("10.1.2.3 = 10.1.2.3\r\n10.1.2.4 = 10.1.2.4\r\n"));
}

// The generator's lists, with the counts the window's IP Generator gives for the same fields.
struct GenerateCase
{
    const char *name;
    QStringList arguments;
    // Counts all lines of the output, the ";" lines among them.
    int lines;
    QStringList head; // the first lines
    const char *last;
};

class CliGenerate : public CliProgram, public ::testing::WithParamInterface<GenerateCase>
{};

// Checks the number of lines, the first few and the last one. Together they catch a range that
// starts, ends or is divided at the wrong place, without spelling out hundreds of addresses.
TEST_P(CliGenerate, WritesTheGeneratorsLines)
{
    const GenerateCase &c = GetParam();
    const Result run = CliSupport::run(QStringList{QStringLiteral("generate")} + c.arguments);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    QStringList lines = QString::fromUtf8(run.out).split(u'\n');
    // Splitting text that ends with a line feed leaves an empty last piece. Taking it off checks
    // that ending and at the same time makes the size equal to the number of lines.
    ASSERT_EQ(lines.takeLast(), QString()) << "every line ends with a line feed";
    EXPECT_EQ(lines.size(), c.lines);
    EXPECT_EQ(lines.mid(0, c.head.size()), c.head);
    // value() gives an empty string for an index outside the list, so an output without lines
    // fails the comparison instead of reading out of bounds.
    EXPECT_EQ(lines.value(lines.size() - 1).toStdString(), c.last);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliGenerate,
    ::testing::Values(
        GenerateCase{"one address", args({"--from", "192.168.0.0"}), 3,
                     args({";", ";", "192.168.0.0"}), "192.168.0.0"},
        GenerateCase{"two subnets of 256", args({"--from", "10.0.0.0", "--to", "10.0.1.255"}), 515,
                     args({";", ";", "10.0.0.0"}), "10.0.1.255"},
        GenerateCase{"a rectangle, ends swapped",
                     args({"--from", "192.168.2.200", "--to", "192.168.1.10"}), 383,
                     args({";", "192.168.1.10", "192.168.1.11"}), "192.168.2.200"},
        GenerateCase{
            "a rectangle under a /28 mask",
            args({"--from", "192.168.1.200", "--to", "192.168.2.10", "--mask", "255.255.255.240"}),
            407, args({";", "192.168.1.10", "192.168.1.11"}), "192.168.2.200"},
        GenerateCase{"the mask as a prefix",
                     args({"--from", "192.168.1.200", "--to", "192.168.2.10", "--mask", "/28"}),
                     407, args({";", "192.168.1.10"}), "192.168.2.200"},
        GenerateCase{"the /26 around an address", args({"--subnet", "192.168.1.77/26"}), 66,
                     args({";", ";", "192.168.1.64", "192.168.1.65"}), "192.168.1.127"},
        GenerateCase{"the /23 around an address", args({"--subnet", "192.168.3.5/23"}), 514,
                     args({";", ";", "192.168.2.0"}), "192.168.3.255"}),
    NamedRow());

TEST_F(CliProgram, GenerateIntoAFileWritesAListFile)
{
    const QString out = file("gen.IP");
    const Result run = CliSupport::run({QStringLiteral("generate"), QStringLiteral("--subnet"),
                                        QStringLiteral("10.9.8.7/30"), QStringLiteral("-o"), out});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.isEmpty());
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().toStdString(),
              ";\r\n;\r\n10.9.8.4\r\n10.9.8.5\r\n10.9.8.6\r\n10.9.8.7\r\n");
}

// Each input line stands for one form: a comment alone, a name without a number, a name with a
// number that must be replaced, a trailing comment with two blanks before its text, and an empty
// comment.
TEST_F(CliProgram, DnsOfDottedNamesFillsTheNumbersInTheListsOwnForm)
{
    const QString path =
        list("; routers\r\n10.1.2.3 ; core\r\n10.1.2.4 = old\r\n10.1.2.5 ;  two blanks\r\n;\r\n");
    const Result run = CliSupport::run({QStringLiteral("dns"), path});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // "old" gives way to the number, while comments keep their text and even their blanks. The
    // input has CR LF, but standard output gets plain line feeds.
    const std::string written = "; routers\n10.1.2.3 = 10.1.2.3 ; core\n"
                                "10.1.2.4 = 10.1.2.4\n10.1.2.5 = 10.1.2.5 ;  two blanks\n;\n";
    EXPECT_EQ(run.out.toStdString(), written);
    // One line on stderr for each host, in the list's order; the comment lines are not reported.
    EXPECT_EQ(run.errLines(), args({"10.1.2.3", "10.1.2.4", "10.1.2.5"}));

    // The list it writes reads back to the same entries, however often it goes round.
    QByteArray current = run.out;
    for (const char *round : {"second", "third"}) {
        SCOPED_TRACE(round);
        // The first run read CR LF and these read the line feeds of the previous output, so both
        // kinds of line end are shown to be accepted. Any blank added or lost in a round would
        // differ from the first output.
        const Result next = CliSupport::run({QStringLiteral("dns"), list(current, "again.IP")});
        EXPECT_EQ(next.status, 0);
        EXPECT_EQ(next.out.toStdString(), written);
        current = next.out;
    }
}

TEST_F(CliProgram, LinksNoGuiOrWidgetsLibrary)
{
    QProcess ldd;
    // ldd also shows the libraries that other libraries bring in, so a GUI dependency that comes
    // in by way of a linked library is found as well.
    ldd.start(QStringLiteral("ldd"), {CliSupport::program()});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    const QByteArray libraries = ldd.readAllStandardOutput();
    // Shows that ldd really listed this program's libraries. Without it, an empty output would
    // pass the two checks for absence below.
    EXPECT_TRUE(libraries.contains("libQt6Core")) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains("libQt6Gui")) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains("libQt6Widgets")) << libraries.toStdString();
}

// The Setup values a ping runs with: the start values, over them the settings file's, over
// those the command line's. The requests each loopback host got show Per.
struct SetupCase
{
    const char *name;
    QByteArray settings; // empty: no --settings
    QStringList options;
    // The echo requests each host gets in the one pass, which is the Per value in force after all
    // sources were applied.
    int requests;
};

class CliSetup : public CliProgram, public ::testing::WithParamInterface<SetupCase>
{};

// Runs one pass over three loopback addresses and reads the JSON report. Per is not printed as
// such; the test sees it in the number of requests each host got.
TEST_P(CliSetup, DecidesTheRequestsOfEachVisit)
{
    requireIcmp();
    QStringList arguments{QStringLiteral("ping"), QStringLiteral("--once"),
                          QStringLiteral("--format"), QStringLiteral("json")};
    if (!GetParam().settings.isEmpty()) {
        const QString ini = file("Vexmar.INI");
        ASSERT_TRUE(CliSupport::writeFile(ini, GetParam().settings));
        arguments << QStringLiteral("--settings") << ini;
    }
    // The row's options come before the list, which is the command's one plain argument.
    arguments << GetParam().options << list("lo1 = 127.0.0.1\nlo2 = 127.0.0.2\nlo3 = 127.0.0.3\n");
    const Result run = CliSupport::run(arguments);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // Qt's JSON classes give empty values for missing or broken input, so an output that is no
    // JSON ends up as an array of size 0 and is caught by the check of the size.
    const QJsonArray hosts =
        QJsonDocument::fromJson(run.out).object().value(QStringLiteral("hosts")).toArray();
    ASSERT_EQ(hosts.size(), 3) << run.out.toStdString();
    for (const QJsonValue &host : hosts) {
        EXPECT_EQ(host[QStringLiteral("requests")].toInt(), GetParam().requests);
        EXPECT_EQ(host[QStringLiteral("status")].toString(), QStringLiteral("OK"));
        // The report has the status twice: "status" is trimmed for programs, while "status_text"
        // keeps the blanks around it.
        EXPECT_EQ(host[QStringLiteral("status_text")].toString(), QStringLiteral(" OK "));
        EXPECT_EQ(host[QStringLiteral("outcome")].toString(), QStringLiteral("ok"));
        // The time has to be a JSON number, not a string with digits in it.
        EXPECT_TRUE(host[QStringLiteral("time")].isDouble());
        EXPECT_EQ(host[QStringLiteral("verdict")].toString(), QStringLiteral("good"));
    }
}

// 2.6 is chosen because rounding and cutting off give different results: rounded it is 3 requests,
// cut off it would be 2.
const QByteArray Settings = "[TForm_Main]\r\nFormVersion=54\r\nRxSpinEdit_Per_Value=2.6\r\n"
                            "RxSpinEdit_TimeOut_Value=300\r\n";

// The expected counts tell the sources apart. 4 is the start value, 3 can only come from the
// settings file's 2.6, and 1 from the command line, which wins over that 3. The file with
// FormVersion=50 asks for 2, but the count stays at 4 and the status at 0: such a file is passed
// over, not refused.
INSTANTIATE_TEST_SUITE_P(
    Table, CliSetup,
    ::testing::Values(SetupCase{"start values", {}, {}, 4},
                      SetupCase{"the settings file's, rounded", Settings, {}, 3},
                      SetupCase{"the command line over the settings file", Settings,
                                args({"--per", "1"}), 1},
                      SetupCase{"an older settings file is not used",
                                "[TForm_Main]\r\nFormVersion=50\r\nRxSpinEdit_Per_Value=2\r\n",
                                {},
                                4}),
    NamedRow());

// Two passes over two hosts, written as CSV to one output. Each row begins with its pass number,
// so the rows of both passes can share one header.
TEST_F(CliProgram, PassesEndTheRunWithTheLastPassesAnswerAndCsvHasOneHeader)
{
    requireIcmp();
    const Result run =
        CliSupport::run({QStringLiteral("ping"), QStringLiteral("--passes"), QStringLiteral("2"),
                         QStringLiteral("--wait"), QStringLiteral("5"), QStringLiteral("--per"),
                         QStringLiteral("1"), QStringLiteral("--format"), QStringLiteral("csv"),
                         list("a = 127.0.0.1\nb = 127.0.0.2\n")},
                        30000);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = QString::fromUtf8(run.out).split(QStringLiteral("\r\n"));
    // One header and 2 x 2 rows are five lines, and the split leaves an empty piece after the last
    // CR LF, which makes six. A header repeated for the second pass would make seven.
    ASSERT_EQ(lines.size(), 6) << run.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(u"pass,name,number,status,status_text,outcome,time,"));
    // The blanks at both ends of the status text are kept, and the field stands in quotes.
    EXPECT_TRUE(lines[1].startsWith(u"1,a,127.0.0.1,OK,\" OK \",ok,"));
    // Index 4 is the last row: after the header come a and b of pass 1, then a and b of pass 2.
    EXPECT_TRUE(lines[4].startsWith(u"2,b,127.0.0.2,OK,\" OK \",ok,"));
}

// A list of one host among comments gets its pass like any other; a list of comments alone
// is said to ping nothing.
TEST_F(CliProgram, ASingleHostIsPingedAndAListWithoutHostsIsTold)
{
    requireIcmp();
    // The comments around the host must neither be counted as hosts nor cause a message, so stderr
    // has to stay empty.
    const Result single =
        CliSupport::run({QStringLiteral("ping"), QStringLiteral("--once"), QStringLiteral("--per"),
                         QStringLiteral("1"), QStringLiteral("--format"), QStringLiteral("json"),
                         list("; the only host\r\nlo = 127.0.0.1\r\n; end\r\n")});
    EXPECT_EQ(single.status, 0) << single.err.toStdString();
    EXPECT_TRUE(single.err.isEmpty()) << single.err.toStdString();
    const QJsonArray hosts =
        QJsonDocument::fromJson(single.out).object().value(QStringLiteral("hosts")).toArray();
    ASSERT_EQ(hosts.size(), 1) << single.out.toStdString();
    EXPECT_EQ(hosts[0][QStringLiteral("requests")].toInt(), 1);
    EXPECT_EQ(hosts[0][QStringLiteral("verdict")].toString(), QStringLiteral("good"));

    // A name of its own keeps this list apart from the first one.
    const QString comments = list("; one\r\n; two\r\n", "comments.IP");
    const Result none =
        CliSupport::run({QStringLiteral("ping"), QStringLiteral("--once"),
                         QStringLiteral("--format"), QStringLiteral("csv"), comments});
    // A list without hosts is no error: the status stays 0, and the one line on stderr says why
    // there is no answer. Compare the bad input above, which ends with 2.
    EXPECT_EQ(none.status, 0) << none.err.toStdString();
    EXPECT_EQ(none.errLines(),
              QStringList{QStringLiteral("vexmar-cli: ") + comments +
                          QStringLiteral(" has no hosts (only comments): nothing is pinged")});
}

// With too few descriptors for every worker's echo socket (a lowered RLIMIT_NOFILE, as a
// service's LimitNOFILE gives), the workers that got theirs ping the whole list, the pass says
// how many could not and why in the system's words, and the run ends as its hosts answer: no
// advice on leave, no status 3.
TEST_F(CliProgram, WorkersShortOfDescriptorsAreToldAndTheOthersPingTheList)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "UBSan's vptr check probes memory through a pipe, which a process with no "
                    "descriptor left cannot open: every virtual call then reads as a finding";
#endif
    requireIcmp();
    const QString prlimit = QStandardPaths::findExecutable(QStringLiteral("prlimit"));
    // A missing tool fails the test instead of skipping it, so the case cannot drop out unnoticed.
    ASSERT_FALSE(prlimit.isEmpty()) << "prlimit (util-linux) is not installed";
    QByteArray hosts;
    for (int i = 0; i < 100; ++i)
        hosts +=
            QStringLiteral("h%1 = 127.0.%2.%3\n").arg(i).arg(i / 250).arg(i % 250 + 1).toUtf8();
    QProcess cli;
    // prlimit sets the limit and then becomes the program, so the exit code and output read below
    // are the program's. 16:16 lowers the soft and the hard limit together, so the soft one cannot
    // simply be raised again. With at most 16 descriptors in the process, 64 workers cannot each
    // have a socket.
    cli.start(prlimit,
              {QStringLiteral("--nofile=16:16"), CliSupport::program(), QStringLiteral("ping"),
               QStringLiteral("--once"), QStringLiteral("--threads"), QStringLiteral("64"),
               QStringLiteral("--per"), QStringLiteral("1"), QStringLiteral("--format"),
               QStringLiteral("csv"), list(hosts)});
    ASSERT_TRUE(cli.waitForFinished(60000));
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    EXPECT_EQ(cli.exitCode(), 0) << err.toStdString();
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    // Each host's row has ",OK," once, so 100 of them mean that the remaining workers covered the
    // hosts of those without a socket.
    EXPECT_EQ(out.count(QStringLiteral(",OK,")), 100) << out.left(400).toStdString();
    // Anchored at both ends, so the pattern has to account for the whole of stderr: one line for
    // the pass, not one for each worker.
    static const QRegularExpression told(QStringLiteral(
        "^vexmar-cli: ([0-9]+) of 64 workers of this pass could not open their echo sockets "
        "\\(EMFILE, Too many open files\\); the others ping the list\n$"));
    const QRegularExpressionMatch match = told.match(err);
    ASSERT_TRUE(match.hasMatch()) << err.toStdString();
    // The exact number depends on how many descriptors the program holds for other things, so only
    // a lower bound is checked.
    EXPECT_GE(match.captured(1).toInt(), 1);
    // The advice about rights would mislead here, where the limit and not a missing right is the
    // cause.
    EXPECT_FALSE(err.contains(QStringLiteral("setcap")));
}

// The manual page as its reader needs it: every option of every command's --help, the exit
// statuses, the signals, every metric the page serves, the files, examples and the pages to
// see also; and the window's page points to it.
TEST_F(CliProgram, TheManualPageDocumentsEveryOptionAndMetric)
{
    // Returns an empty text if the file cannot be opened; the EXPECT records that and the searches
    // below then fail as well. The folder is a string literal set by the build and joined with the
    // slash at compile time.
    const auto read = [](const char *name) {
        QFile file(QStringLiteral(VEXMAR_MAN_FOLDER "/") + QLatin1String(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        // Roff's escaped minus signs read as the options are typed.
        return QString::fromUtf8(file.readAll())
            .replace(QStringLiteral("\\-"), QStringLiteral("-"));
    };
    const QString page = read("vexmar-cli.1");
    // Captures the name without its dashes: "--per-bad" gives "per-bad". Short options such as -o
    // do not match.
    static const QRegularExpression longOption(QStringLiteral("--([a-z][a-z-]+)"));
    for (const char *command : {"ping", "dns", "revdns", "trace", "generate"}) {
        SCOPED_TRACE(command);
        const Result help = CliSupport::run({QLatin1String(command), QStringLiteral("--help")});
        ASSERT_EQ(help.status, 0);
        // Takes everything after the first "Options:", so the usage line above it is not searched.
        const QString options = QString::fromUtf8(help.out).section(QStringLiteral("Options:"), 1);
        QStringList found;
        for (const QRegularExpressionMatch &match : longOption.globalMatch(options))
            found.append(match.captured(1));
        // Guards the loop below: if the layout of the help changed and nothing were found, the
        // loop would run zero times and pass.
        EXPECT_GE(found.size(), 2) << help.out.toStdString();
        for (const QString &option : found)
            EXPECT_TRUE(page.contains(QStringLiteral("--") + option)) << option.toStdString();
    }
    for (const char *section : {".SH EXIT STATUS", ".SH SIGNALS", ".SH METRICS", ".SH FILES",
                                ".SH EXAMPLES", ".SH SEE ALSO", ".SH FIELDS"})
        EXPECT_TRUE(page.contains(QLatin1String(section))) << section;
    // These are pieces of roff source, so a change of the markup alone, say from .BR to .B, fails
    // here although the rendered page may read the same.
    for (const char *text : {"SIGHUP", "SIGINT", "SIGTERM", ".B 3", ".BR vexmar (1)",
                             ".BR fping (8)", ".BR prometheus (1)"})
        EXPECT_TRUE(page.contains(QLatin1String(text))) << text;

    // An empty list is enough, as the page announces its metrics with their types even when there
    // is no host to give values for.
    HostList hosts;
    const QString metrics =
        QString::fromUtf8(Cli::PingMetrics(hosts, QStringLiteral("probe")).page());
    // In the Prometheus text format a line "# TYPE name type" announces each metric. The multiline
    // option lets ^ match at the start of every line and not just at the start of the page.
    static const QRegularExpression family(QStringLiteral("^# TYPE (\\S+) "),
                                           QRegularExpression::MultilineOption);
    int families = 0;
    for (const QRegularExpressionMatch &match : family.globalMatch(metrics)) {
        ++families;
        EXPECT_TRUE(page.contains(match.captured(1))) << match.captured(1).toStdString();
    }
    // Like the bound on the options: it keeps the loop from passing with nothing found.
    EXPECT_GE(families, 10);
    // And those of a watched route.
    RouteWatch watch(std::make_shared<ScriptedResolverBackend>(), EchoOpener());
    const QString route = QString::fromUtf8(
        Cli::RouteMetrics(watch, QStringLiteral("probe"), QStringLiteral("far")).page());
    int routeFamilies = 0;
    for (const QRegularExpressionMatch &match : family.globalMatch(route)) {
        ++routeFamilies;
        EXPECT_TRUE(page.contains(match.captured(1))) << match.captured(1).toStdString();
    }
    EXPECT_GE(routeFamilies, 9);

    const QString window = read("vexmar.1");
    // The reference has to be the first entry directly below the heading.
    EXPECT_TRUE(window.contains(QStringLiteral(".SH SEE ALSO\n.BR vexmar-cli (1)")));
}

// A watched route over loopback: the report in each form, one line per round, the end status.
TEST_F(CliProgram, AWatchedRouteReportsEveryHopOverItsRounds)
{
    requireIcmp();
    // Shared by the four runs below, which differ in their format alone. 0.1 is the smallest
    // interval the command accepts and keeps the three rounds short.
    const QStringList watch{QStringLiteral("trace"), QStringLiteral("--cycles"),
                            QStringLiteral("3"), QStringLiteral("--interval"),
                            QStringLiteral("0.1")};
    const Result json =
        CliSupport::run(watch + QStringList{QStringLiteral("--format"), QStringLiteral("json"),
                                            QStringLiteral("127.0.0.1")});
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    const QJsonObject document = QJsonDocument::fromJson(json.out).object();
    EXPECT_EQ(document[QStringLiteral("rounds")].toInt(), 3);
    EXPECT_TRUE(document[QStringLiteral("reached")].toBool());
    EXPECT_EQ(document[QStringLiteral("target")].toString(), QStringLiteral("127.0.0.1"));
    const QJsonArray hops = document[QStringLiteral("hops")].toArray();
    // The machine answers for its own loopback address at the first hop, so the route has exactly
    // one.
    ASSERT_EQ(hops.size(), 1) << json.out.toStdString();
    EXPECT_EQ(hops[0][QStringLiteral("sent")].toInt(), 3);
    EXPECT_EQ(hops[0][QStringLiteral("received")].toInt(), 3);
    EXPECT_EQ(hops[0][QStringLiteral("loss_percent")].toDouble(), 0.0);
    EXPECT_GE(hops[0][QStringLiteral("avg_ms")].toDouble(), 0.0);
    // The count belongs to one address of the hop: the same address answered in all three rounds.
    EXPECT_EQ(hops[0][QStringLiteral("addresses")][0][QStringLiteral("count")].toInt(), 3);
    // The search is in a list of lines, so one whole line of stderr must equal this text. The
    // report itself goes to standard output and stays parseable.
    EXPECT_TRUE(json.errLines().contains(QStringLiteral("Last result: Round 3, destination at "
                                                        "hop 1")))
        << json.err.toStdString();

    // No --format here, which shows that the table is the form used unless another is asked for.
    const Result table = CliSupport::run(watch + QStringList{QStringLiteral("127.0.0.1")});
    EXPECT_EQ(table.status, 0);
    EXPECT_TRUE(table.out.startsWith("Hop  Host")) << table.out.toStdString();
    EXPECT_TRUE(table.out.contains("Loss%  Snt  Last  Avg  Best  Wrst  StDev\n"));
    // The loss followed by the number sent: nothing lost out of 3.
    EXPECT_TRUE(table.out.contains("0.0%    3")) << table.out.toStdString();

    const Result csv =
        CliSupport::run(watch + QStringList{QStringLiteral("--format"), QStringLiteral("csv"),
                                            QStringLiteral("127.0.0.1")});
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(csv.out.count("\r\n"), 2) << "the header and the one hop";

    const Result jsonl =
        CliSupport::run(watch + QStringList{QStringLiteral("--format"), QStringLiteral("jsonl"),
                                            QStringLiteral("127.0.0.1")});
    EXPECT_EQ(jsonl.status, 0);
    // Trimming removes the last line feed, so the split gives exactly one piece for each round and
    // no empty one.
    const QList<QByteArray> lines = jsonl.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3) << jsonl.out.toStdString();
    for (int i = 0; i < 3; ++i) {
        const QJsonObject round = QJsonDocument::fromJson(lines[i]).object();
        // Rounds are numbered from 1 and come in order, so line i holds round i + 1.
        EXPECT_EQ(round[QStringLiteral("round")].toInt(), i + 1);
        EXPECT_TRUE(round[QStringLiteral("reached")].toBool());
        EXPECT_EQ(round[QStringLiteral("hops")][0][QStringLiteral("result")].toString(),
                  QStringLiteral("No error"));
    }
}

// A nonstop watch ends at SIGTERM with its report, and the status of its last round.
TEST_F(CliProgram, ANonstopWatchEndsWithItsReportAtSigterm)
{
    requireIcmp();
    QProcess cli;
    // Started through QProcess directly, since the test has to read from the program and signal it
    // while it runs.
    cli.start(CliSupport::program(),
              {QStringLiteral("trace"), QStringLiteral("--nonstop"), QStringLiteral("--interval"),
               QStringLiteral("0.1"), QStringLiteral("--format"), QStringLiteral("json"),
               QStringLiteral("127.0.0.1")});
    ASSERT_TRUE(cli.waitForStarted(10000));
    QByteArray err;
    QElapsedTimer clock;
    clock.start();
    // The name of 127.0.0.1 comes after the first round.
    while (!err.contains("localhost") && clock.elapsed() < 20000) {
        // Waits in short slices and collects stderr, so the loop ends soon after the name shows
        // up, or after 20 seconds at the latest; in that case the check of the host name below
        // fails.
        cli.waitForReadyRead(200);
        err += cli.readAllStandardError();
    }
    // At an interval of 0.1 seconds this leaves time for more rounds, so that the report covers at
    // least the two demanded below.
    QThread::msleep(300);
    // On Unix terminate() sends SIGTERM, which the program has to handle: it still writes its
    // report and ends with status 0.
    cli.terminate();
    ASSERT_TRUE(cli.waitForFinished(10000));
    EXPECT_EQ(cli.exitCode(), 0) << QByteArray(err + cli.readAllStandardError()).toStdString();
    const QJsonObject document = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    EXPECT_GE(document[QStringLiteral("rounds")].toInt(), 2);
    EXPECT_EQ(document[QStringLiteral("hops")][0][QStringLiteral("host")].toString(),
              QStringLiteral("localhost"));
}

// A nonstop run's jsonl as a pipe reader meets it: each object on its own line, the line there
// as soon as the visit is, so a reader gets lines while the run goes on.
TEST_F(CliProgram, JsonlOfANonstopRunComesLineByLine)
{
    requireIcmp();
    QProcess cli;
    cli.start(CliSupport::program(),
              {QStringLiteral("ping"), QStringLiteral("--nonstop"), QStringLiteral("--per"),
               QStringLiteral("1"), QStringLiteral("--format"), QStringLiteral("jsonl"),
               list("a = 127.0.0.1\nb = 127.0.0.2\n")});
    ASSERT_TRUE(cli.waitForStarted(10000));
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    // Two hosts give two lines in a pass, so a third line shows that the run went on to visit a
    // host again. A program that held its lines back until the end would keep the loop waiting for
    // the full 20 seconds.
    while (out.count('\n') < 3 && clock.elapsed() < 20000) {
        cli.waitForReadyRead(200);
        out += cli.readAllStandardOutput();
    }
    cli.terminate();
    ASSERT_TRUE(cli.waitForFinished(10000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    // Adds what came between the last read and the end of the process, so the checks below see the
    // whole output, including what was written while the signal was being handled.
    out += cli.readAllStandardOutput();
    ASSERT_GE(out.count('\n'), 3) << "the lines did not come while the run went on: "
                                  << out.left(300).toStdString();
    // The signal can arrive at any moment of a visit, but the output must still end with a
    // complete line.
    ASSERT_TRUE(out.endsWith('\n')) << "the run ended in the middle of a line";
    QList<QByteArray> lines = out.split('\n');
    // The piece after the last line feed is empty and no object, so it must go before the lines
    // are parsed.
    lines.removeLast();
    for (const QByteArray &line : lines) {
        // Each line is parsed alone, so an object spread over two lines or two objects in one line
        // would be reported as an error.
        QJsonParseError error{};
        const QJsonDocument object = QJsonDocument::fromJson(line, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        EXPECT_TRUE(object.isObject());
        EXPECT_TRUE(QStringList({QStringLiteral("a"), QStringLiteral("b")})
                        .contains(object[QStringLiteral("name")].toString()))
            << line.toStdString();
    }
}

} // namespace
