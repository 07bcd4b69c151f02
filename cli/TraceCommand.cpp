// vexmar-cli trace.
#include "cli/TraceCommand.h"

#include "cli/ListCommands.h"
#include "cli/PingCommand.h"
#include "cli/Records.h"
#include "cli/RouteCommand.h"
#include "cli/SetupValues.h"
#include "cli/VexmarCliCommandLine.h"
#include "iplist/HostVisit.h"
#include "ping/IcmpAccess.h"
#include "session/Session.h"
#include "trace/TraceEngine.h"

#include <QJsonDocument>

namespace Cli {

namespace {

const QList<SetupParams::Field> TraceFields{SetupParams::Bytes, SetupParams::TimeOut};

Records hopRecords(const QList<TraceHop> &hops)
{
    Records records({
        {QStringLiteral("hop"), QStringLiteral("HOP"), Column::Number},
        {QStringLiteral("name"), QStringLiteral("IP Name"), Column::FreeText},
        {QStringLiteral("address"), QStringLiteral("IP Number"), Column::Text},
        {QStringLiteral("time_ms"), QStringLiteral("Time [ms]"), Column::Number},
        {QStringLiteral("named"), QStringLiteral("Named"), Column::Text},
    });
    for (const TraceHop &hop : hops) {
        const bool named = hop.naming == TraceHop::Naming::Found;
        const QString address = hop.address.text();
        records.append({hop.ttl, named ? hop.name : address, address, hop.roundTripMs, named});
    }
    return records;
}

// The last result as the run ended: the last attempt's echo outcome, or why there was none.
QString lastResult(const TraceEnd &end)
{
    if (const QString failure = traceFailure(end); !failure.isEmpty())
        return failure;
    if (end.cancelled)
        return QStringLiteral("Trace Cancelled");
    return VisitText::outcome(end.lastOutcome);
}

} // namespace

QString traceFailure(const TraceEnd &end)
{
    if (end.lookupError != 0)
        return end.destination + QStringLiteral(": ") + lookupFailureText(quint16(end.lookupError));
    if (!end.echoError.isEmpty())
        return echoOpenRefused(end.echoErrno) ? echoOpenFailureText(end.echoError) : end.echoError;
    return {};
}

int runTrace(const QStringList &arguments)
{
    SubcommandParser parser(
        QStringLiteral("trace"),
        QStringLiteral("Traces the route to HOST as the window's Trace tab does: one echo request "
                       "after another with the time-to-live 1, 2, 3, ... up to 64, until the "
                       "host itself answers or an attempt gets no answer; every hop that "
                       "answers is a row with its number, name, address and round trip. The "
                       "hops' name lookups' answers and the last result go to stderr.\n"
                       "With --cycles or --nonstop it watches the route instead, as the Trace "
                       "tab's Repeat: a round every --interval seconds sends one probe per hop "
                       "(none beyond the destination once it answered), and the report gives "
                       "per hop what mtr --report does: its host (every address that answered "
                       "there, with counts when there were several), Loss%, Snt, Last, Avg, "
                       "Best, Wrst and StDev in milliseconds; with --format jsonl one JSON "
                       "object per round as it ends. A hop that answers from another address "
                       "for as many rounds in a row as the settings file's damping (else 2) is "
                       "told on stderr as a route change.\n"
                       "Exit status: 0 when the host itself answered (in the last round of a "
                       "watch), 1 when it did not or its name was not found, 2 for a usage error, "
                       "3 when this machine does not let the program send ICMP."),
        QStringLiteral("HOST"));
    SetupValues::addOptions(parser, TraceFields);
    parser.addOption({QStringLiteral("format"),
                      QStringLiteral("table (the default), csv or json; with --cycles or "
                                     "--nonstop also jsonl: one JSON object per round."),
                      QStringLiteral("format"), QStringLiteral("table")});
    parser.addOption(outputOption());
    addRouteOptions(parser);
    if (!parser.parse(arguments, 1, 1))
        return ExitOk;
    const QString destination = parser.positional().constFirst();
    if (destination.trimmed().isEmpty())
        throw UsageError(QStringLiteral("trace needs a host name or address"));
    const bool watch = watchesRoute(parser);
    const Format format = parseFormat(parser.value(QStringLiteral("format")), watch);
    const QString outputPath = parser.value(QStringLiteral("output"));
    if (!outputPath.isEmpty() && parser.isSet(QStringLiteral("nonstop")))
        throw UsageError(QStringLiteral("--output needs a run that ends: --cycles"));
    refuseOutputOverInput(outputPath,
                          {{SetupValues::settingsFile(parser), QStringLiteral("the settings file")},
                           {webConfigFile(parser), QStringLiteral("the web configuration")}});
    SetupValues setup;
    setup.read(parser, TraceFields);
    const RouteOptions route = watch ? readRouteOptions(parser) : RouteOptions();
    Output output(outputPath);
    if (watch)
        return watchRoute(destination, route, setup, format, output);
    if (probeIcmpAccess() == IcmpAccess::None)
        throw NoIcmpError(noIcmpText());

    Session session;
    setup.applyTo(session.ping());
    TraceEngine &trace = session.trace();
    // The hops' names as they come, and the destination's failure.
    tellTraceLookups(trace);
    const bool interrupted = traceToTheEnd(trace, destination);
    const TraceEnd &end = trace.lastEnd();
    printStderr(QStringLiteral("Last result: ") + lastResult(end));

    const Records records = hopRecords(trace.hops());
    switch (format) {
    case Format::Table:
        output.write(records.table());
        break;
    case Format::Csv:
        output.write(records.csvHeader() + records.csvRows());
        break;
    case Format::Json:
    case Format::Jsonl: {
        QJsonObject document;
        document.insert(QStringLiteral("destination"), destination);
        document.insert(QStringLiteral("target"), end.target);
        document.insert(QStringLiteral("reached"), end.reached);
        document.insert(QStringLiteral("result"), lastResult(end));
        document.insert(QStringLiteral("hops"), records.objects());
        output.write(QJsonDocument(document).toJson(QJsonDocument::Indented));
        break;
    }
    }
    if (interrupted)
        return ExitBad;
    output.finish();
    return end.reached ? ExitOk : ExitBad;
}

} // namespace Cli
