// vexmar-cli dns, revdns and generate.
#include "cli/ListCommands.h"

#include "cli/VexmarCliCommandLine.h"
#include "generator/AddressRange.h"
#include "iplist/HostList.h"
#include "iplist/ListFile.h"
#include "iplist/ListText.h"
#include "lookup/DnsWalk.h"
#include "lookup/ResolverBackend.h"
#include "session/Session.h"

#include <QEventLoop>
#include <QRegularExpression>

namespace Cli {

namespace {

// The list lines to stdout, or to a list file (UTF-8, CR LF) written whole.
void writeList(const QString &path, const QStringList &lines)
{
    if (path.isEmpty()) {
        Output output;
        for (const QString &line : lines)
            output.writeLine(line);
        output.finish();
        return;
    }
    QString error;
    if (!ListFile::write(path, lines, &error))
        throw UsageError(error);
}

// An entry's list line that reads back to the same entry: the description is everything after
// the ';' as written, so the line joins it with " ;" and not with the Input tab's " ; ", which
// adds a blank before it each time the list goes round.
QString roundTripLine(const TIPadr &entry)
{
    if (entry.Comment || entry.Description.isEmpty())
        return ListLine(entry);
    return entry.IPName + QLatin1String(" = ") + entry.IPNumber + QLatin1String(" ;") +
           entry.Description;
}

// The four numbers of a dotted address, each 0..255, or a usage error naming the option.
std::array<int, 4> octets(const QString &option, const QString &text)
{
    static const QRegularExpression dotted(
        QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch match = dotted.match(text);
    std::array<int, 4> numbers{};
    bool ok = match.hasMatch();
    for (int i = 0; ok && i < 4; ++i) {
        numbers[std::size_t(i)] = match.captured(i + 1).toInt();
        ok = numbers[std::size_t(i)] <= 255;
    }
    if (!ok)
        throw UsageError(
            QStringLiteral("--%1 must be an address A.B.C.D, not '%2'").arg(option, text));
    return numbers;
}

} // namespace

QString lookupFailureText(quint16 errCode)
{
    switch (errCode) {
    case DnsError::HostNotFound:
        return QStringLiteral("no such host");
    case DnsError::NoData:
        return QStringLiteral("no address associated with the name");
    case DnsError::TryAgain:
        return QStringLiteral("temporary failure in name resolution");
    case DnsError::NoRecovery:
        return QStringLiteral("the name server failed");
    case DnsError::Abandoned:
        return QStringLiteral("lookup cancelled");
    case DnsError::InvalidArgument:
        return QStringLiteral("not a name or address that can be looked up");
    default:
        return QStringLiteral("lookup failed (error %1)").arg(errCode);
    }
}

int runLookups(const QStringList &arguments, bool forward)
{
    const QString name = forward ? QStringLiteral("dns") : QStringLiteral("revdns");
    SubcommandParser parser(
        name,
        forward ? QStringLiteral("Looks up the name of every host of the list, one after another, "
                                 "and prints the list with the first address found as each "
                                 "host's number. Each lookup's answer (every address, or the "
                                 "name and why it was not found, as in \"nosuch.invalid: no "
                                 "such host\") goes to stderr.\n"
                                 "Exit status: 0 when every lookup was answered, 1 when any was "
                                 "not, 2 for a usage error or a list that cannot be read.")
                : QStringLiteral("Looks up the address of every host of the list, one after "
                                 "another, and prints the list with the first name found as "
                                 "each host's name. Each lookup's answer (the name and its "
                                 "aliases, or the address and why nothing was found) goes to "
                                 "stderr.\n"
                                 "Exit status: 0 when every lookup was answered, 1 when any was "
                                 "not, 2 for a usage error or a list that cannot be read."),
        QStringLiteral("LIST.IP"));
    parser.addOption(outputOption());
    if (!parser.parse(arguments, 1, 1))
        return ExitOk;
    const QString outputPath = parser.value(QStringLiteral("output"));
    refuseOutputOverInput(outputPath,
                          {{parser.positional().constFirst(), QStringLiteral("the list")}});

    Session session;
    QString error;
    if (!session.loadListFile(parser.positional().constFirst(), &error))
        throw UsageError(error);
    DnsWalk &walk = session.lookups();
    bool anyFailed = false;
    QObject::connect(&walk, &DnsWalk::answered, &walk, [&anyFailed](const LookupResult &result) {
        if (!result.found()) {
            anyFailed = true;
            printStderr(result.query + QStringLiteral(": ") + lookupFailureText(result.errorCode));
            return;
        }
        for (const QString &answer : result.answers)
            printStderr(answer);
    });
    QEventLoop loop;
    QObject::connect(&walk, &DnsWalk::runningChanged, &loop, [&loop](bool running) {
        if (!running)
            loop.quit();
    });
    try {
        if (forward)
            walk.Button_DNSClick();
        else
            walk.Button_RevDNSClick();
    } catch (const std::exception &e) {
        // The walk stands at a host whose lookup the resolver refused to start.
        walk.Button_CancelDNSClick();
        printError(QString::fromUtf8(e.what()));
        return ExitBad;
    }
    if (walk.isRunning())
        loop.exec();

    QStringList lines;
    const HostList &hosts = session.hosts();
    lines.reserve(hosts.IPCount());
    for (int index = 1; index <= hosts.IPCount(); ++index)
        lines.append(roundTripLine(hosts.entry(index)));
    writeList(outputPath, lines);
    return anyFailed ? ExitBad : ExitOk;
}

int runGenerate(const QStringList &arguments)
{
    SubcommandParser parser(
        QStringLiteral("generate"),
        QStringLiteral(
            "Prints a list of addresses as the window's IP Generator writes it: \";\" first, "
            "then every address, with a \";\" line before each address that begins a subnet of "
            "the mask.\n"
            "--from A.B.C.D --to A.B.C.D walks the third numbers from C to the end's and, for "
            "each, the fourth numbers from D to the end's (the first two numbers of both ends "
            "are the same). --subnet A.B.C.D/NN writes the whole subnet that holds the "
            "address, NN from 16 to 32."),
        QString());
    parser.addOption(
        {QStringLiteral("from"), QStringLiteral("The start address."), QStringLiteral("address")});
    parser.addOption({QStringLiteral("to"),
                      QStringLiteral("The end address (the start address when not given)."),
                      QStringLiteral("address")});
    parser.addOption({QStringLiteral("subnet"), QStringLiteral("A whole subnet, A.B.C.D/NN."),
                      QStringLiteral("subnet")});
    parser.addOption({QStringLiteral("mask"),
                      QStringLiteral("The mask of the \";\" lines with --from, A.B.C.D or /NN "
                                     "(default 255.255.255.0)."),
                      QStringLiteral("mask")});
    parser.addOption(outputOption());
    if (!parser.parse(arguments, 0, 0))
        return ExitOk;

    const bool hasSubnet = parser.isSet(QStringLiteral("subnet"));
    const bool hasFrom = parser.isSet(QStringLiteral("from"));
    if (hasSubnet == hasFrom)
        throw UsageError(QStringLiteral("generate needs either --from (and --to) or --subnet"));
    if (hasSubnet && (parser.isSet(QStringLiteral("to")) || parser.isSet(QStringLiteral("mask"))))
        throw UsageError(QStringLiteral("--subnet takes neither --to nor --mask"));

    const auto prefixMask = [](int bits) { return bits == 0 ? 0u : ~quint32(0) << (32 - bits); };
    const auto prefixBits = [](const QString &option, const QString &text, int minimum) {
        bool ok = false;
        const int bits = text.toInt(&ok);
        if (!ok || bits < minimum || bits > 32 || !text.front().isDigit())
            throw UsageError(QStringLiteral("--%1 needs a prefix length from %2 to 32, not '%3'")
                                 .arg(option)
                                 .arg(minimum)
                                 .arg(text));
        return bits;
    };

    Generator::GenRange range;
    quint32 mask = Generator::DefaultGenMask;
    if (hasSubnet) {
        const QString text = parser.value(QStringLiteral("subnet"));
        const qsizetype slash = text.indexOf(u'/');
        if (slash < 0)
            throw UsageError(QStringLiteral("--subnet must be A.B.C.D/NN, not '%1'").arg(text));
        // The walk keeps the first two numbers, so a subnet reaches at most over the last two.
        mask = prefixMask(prefixBits(QStringLiteral("subnet"), text.mid(slash + 1), 16));
        const std::array<int, 4> a = octets(QStringLiteral("subnet"), text.left(slash));
        range = Generator::setToSubnet(
            Generator::GenRange::fromFields(a[0], a[1], a[2], a[3], 0, 0), mask);
    } else {
        const std::array<int, 4> from =
            octets(QStringLiteral("from"), parser.value(QStringLiteral("from")));
        std::array<int, 4> to = from;
        if (parser.isSet(QStringLiteral("to")))
            to = octets(QStringLiteral("to"), parser.value(QStringLiteral("to")));
        if (to[0] != from[0] || to[1] != from[1])
            throw UsageError(QStringLiteral("--to must begin with the same two numbers as --from "
                                            "(only the last two are walked)"));
        range = Generator::GenRange::fromFields(from[0], from[1], from[2], from[3], to[2], to[3]);
        if (parser.isSet(QStringLiteral("mask"))) {
            const QString text = parser.value(QStringLiteral("mask"));
            if (text.startsWith(u'/')) {
                mask = prefixMask(prefixBits(QStringLiteral("mask"), text.mid(1), 0));
            } else if (const std::optional<quint32> read = Generator::readMaskText(text)) {
                mask = *read;
            } else {
                throw UsageError(
                    QStringLiteral("--mask must be A.B.C.D or /NN, not '%1'").arg(text));
            }
        }
    }
    writeList(parser.value(QStringLiteral("output")), Generator::generateLines(range, mask));
    return ExitOk;
}

} // namespace Cli
