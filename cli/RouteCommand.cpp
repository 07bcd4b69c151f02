// vexmar-cli trace --cycles N / --nonstop.
#include "cli/RouteCommand.h"

#include "cli/ListCommands.h"
#include "cli/PingCommand.h"
#include "cli/RouteMetrics.h"
#include "cli/SetupValues.h"
#include "cli/SignalWatcher.h"
#include "cli/VexmarCliCommandLine.h"
#include "common/IniFile.h"
#include "events/EventSettings.h"
#include "iplist/HostVisit.h"
#include "ping/IcmpAccess.h"
#include "session/Session.h"
#include "trace/RouteSettings.h"
#include "trace/RouteWatch.h"
#include "trace/TraceEngine.h"
#include "trace/ui/TraceTexts.h"

#include <QDateTime>
#include <QEventLoop>
#include <QJsonDocument>

namespace Cli {

namespace {

// What only a watch of the route takes.
const char *const WatchOnly[] = {"interval",
                                 "metrics-listen",
                                 "metrics-max-connections",
                                 "metrics-max-head",
                                 "metrics-idle-timeout",
                                 "metrics-max-unread",
                                 "web-config",
                                 "probe"};

QJsonValue orNull(bool has, double value)
{
    return has ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

// Milliseconds from microseconds, to the microsecond.
double ms(double us)
{
    return us / 1000.0;
}

QString tableMs(bool has, double us)
{
    return has ? QString::number(us / 1000.0, 'f', 1) : QStringLiteral("----");
}

// The hop as the report names it: each address that answered there by its name once found, with
// its count when there were several.
QString hostOf(const HopStats &hop)
{
    QStringList parts;
    for (const HopAddress &seen : hop.addresses()) {
        const QString name = seen.name.isEmpty() ? seen.address.text() : seen.name;
        parts << (hop.addresses().size() > 1 ? QStringLiteral("%1 (%2)").arg(name).arg(seen.count)
                                             : name);
    }
    return parts.isEmpty() ? QStringLiteral("???") : parts.join(QStringLiteral(", "));
}

QString addressesOf(const HopStats &hop)
{
    QStringList parts;
    for (const HopAddress &seen : hop.addresses())
        parts << QStringLiteral("%1 (%2)").arg(seen.address.text()).arg(seen.count);
    return parts.join(QStringLiteral(", "));
}

QJsonArray addressObjects(const HopStats &hop)
{
    QJsonArray array;
    for (const HopAddress &seen : hop.addresses()) {
        QJsonObject object;
        object.insert(QStringLiteral("address"), seen.address.text());
        object.insert(QStringLiteral("name"),
                      seen.name.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(seen.name));
        object.insert(QStringLiteral("count"), seen.count);
        array.append(object);
    }
    return array;
}

// One line of JSON for a round as it ends: its probes, and the changes it made.
QByteArray roundLine(const RouteRound &round, const QString &destination, const QString &target,
                     const QList<RouteChange> &changes)
{
    QJsonArray probes;
    for (const RouteProbe &probe : round.probes) {
        QJsonObject object;
        object.insert(QStringLiteral("hop"), probe.ttl);
        object.insert(QStringLiteral("address"), probe.answered() ? QJsonValue(probe.address.text())
                                                                  : QJsonValue(QJsonValue::Null));
        object.insert(QStringLiteral("time_ms"), orNull(probe.answered(), ms(probe.roundTripUs)));
        object.insert(QStringLiteral("result"), VisitText::outcome(probe.outcome));
        object.insert(QStringLiteral("destination"), probe.reached);
        probes.append(object);
    }
    QJsonArray made;
    for (const RouteChange &change : changes) {
        QJsonObject object;
        object.insert(QStringLiteral("hop"), change.ttl);
        object.insert(QStringLiteral("from"), change.from.text());
        object.insert(QStringLiteral("to"), change.to.text());
        made.append(object);
    }
    QJsonObject line;
    line.insert(QStringLiteral("round"), round.number);
    line.insert(
        QStringLiteral("started"),
        QDateTime::fromMSecsSinceEpoch(round.startedMs, Qt::UTC).toString(Qt::ISODateWithMs));
    line.insert(QStringLiteral("destination"), destination);
    line.insert(QStringLiteral("target"), target);
    line.insert(QStringLiteral("reached"), round.reachedTtl() > 0);
    line.insert(QStringLiteral("hops"), probes);
    line.insert(QStringLiteral("changes"), made);
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

void addRouteOptions(SubcommandParser &parser)
{
    parser.addOption({QStringLiteral("cycles"),
                      QStringLiteral("Watch the route for <n> rounds (1-1000000), then print the "
                                     "report per hop, as mtr --report --report-cycles does."),
                      QStringLiteral("n")});
    parser.addOption({QStringLiteral("nonstop"),
                      QStringLiteral("Watch the route until SIGINT or SIGTERM, then print the "
                                     "report; with --format jsonl one JSON object per round as "
                                     "it ends.")});
    parser.addOption(
        {QStringLiteral("interval"),
         QStringLiteral("Seconds from the start of one round to the start of the next (0.1-3600; "
                        "default the settings file's, else 1); a round that takes longer is "
                        "followed at once."),
         QStringLiteral("seconds")});
    addMetricsOptions(parser, QStringLiteral("watching the route"));
}

bool watchesRoute(const SubcommandParser &parser)
{
    const bool cycles = parser.isSet(QStringLiteral("cycles"));
    const bool nonstop = parser.isSet(QStringLiteral("nonstop"));
    if (cycles && nonstop)
        throw UsageError(QStringLiteral("--cycles and --nonstop exclude each other"));
    if (cycles || nonstop)
        return true;
    for (const char *name : WatchOnly) {
        if (parser.isSet(QLatin1String(name)))
            throw UsageError(
                QStringLiteral("--%1 goes with --cycles or --nonstop").arg(QLatin1String(name)));
    }
    return false;
}

RouteOptions readRouteOptions(const SubcommandParser &parser)
{
    RouteOptions options;
    options.cycles = parser.integer(QStringLiteral("cycles"), 1, 1000000).value_or(0);
    if (const QString path = SetupValues::settingsFile(parser); !path.isEmpty()) {
        IniFile ini;
        if (!ini.load(path))
            throw UsageError(ini.errorString());
        options.intervalMs =
            RouteSettings::read(ini, QLatin1String(RouteSettings::Section)).intervalMs;
        options.damping = EventSettings::read(ini, QLatin1String(EventSettings::Section)).damping;
    }
    if (parser.isSet(QStringLiteral("interval"))) {
        const QString text = parser.value(QStringLiteral("interval"));
        bool ok = false;
        const double seconds = text.trimmed().toDouble(&ok);
        if (!ok || !(seconds >= RouteWatch::MinIntervalMs / 1000.0 &&
                     seconds <= RouteWatch::MaxIntervalMs / 1000.0))
            throw UsageError(
                QStringLiteral("--interval must be a number of seconds from 0.1 to 3600, not '%1'")
                    .arg(text));
        options.intervalMs = qRound(seconds * 1000);
    }
    options.metrics = readMetricsOptions(parser);
    return options;
}

Records routeRecords(const RouteStats &stats, bool forTable)
{
    Records records({
        {QStringLiteral("hop"), QStringLiteral("Hop"), Column::Number},
        {QStringLiteral("host"), QStringLiteral("Host"), Column::FreeText},
        {QStringLiteral("address"), QStringLiteral("Address"), Column::Text, false},
        {QStringLiteral("addresses"), QStringLiteral("Addresses"), Column::Text, false},
        {QStringLiteral("loss_percent"), QStringLiteral("Loss%"), Column::Number},
        {QStringLiteral("sent"), QStringLiteral("Snt"), Column::Number},
        {QStringLiteral("received"), QStringLiteral("Rcv"), Column::Number, false},
        {QStringLiteral("last_ms"), QStringLiteral("Last"), Column::Number},
        {QStringLiteral("avg_ms"), QStringLiteral("Avg"), Column::Number},
        {QStringLiteral("best_ms"), QStringLiteral("Best"), Column::Number},
        {QStringLiteral("worst_ms"), QStringLiteral("Wrst"), Column::Number},
        {QStringLiteral("stdev_ms"), QStringLiteral("StDev"), Column::Number},
        {QStringLiteral("destination"), QStringLiteral("Destination"), Column::Text, false},
    });
    for (const HopStats &hop : stats.hops()) {
        const bool answered = hop.received() > 0;
        const QString address = hop.lastAddress().text();
        if (forTable) {
            records.append({hop.ttl(), hostOf(hop), address, addressesOf(hop),
                            QString(QString::number(hop.lossPercent(), 'f', 1) + u'%'), hop.sent(),
                            hop.received(), tableMs(answered, double(hop.lastUs())),
                            tableMs(answered, hop.averageUs()),
                            tableMs(answered, double(hop.bestUs())),
                            tableMs(answered, double(hop.worstUs())),
                            tableMs(answered, hop.stdDevUs()), hop.isDestination()});
            continue;
        }
        records.append(
            {hop.ttl(), hostOf(hop), answered ? QJsonValue(address) : QJsonValue(QJsonValue::Null),
             addressesOf(hop), hop.lossPercent(), hop.sent(), hop.received(),
             orNull(answered, ms(double(hop.lastUs()))), orNull(answered, ms(hop.averageUs())),
             orNull(answered, ms(double(hop.bestUs()))),
             orNull(answered, ms(double(hop.worstUs()))), orNull(answered, ms(hop.stdDevUs())),
             hop.isDestination()});
    }
    return records;
}

void tellTraceLookups(TraceEngine &trace)
{
    QObject::connect(&trace, &TraceEngine::lookupDone, &trace, [](const LookupResult &result) {
        if (!result.found()) {
            printStderr(result.query + QStringLiteral(": ") + lookupFailureText(result.errorCode));
            return;
        }
        if (result.purpose == LookupResult::Purpose::HopName)
            for (const QString &answer : result.answers)
                printStderr(answer);
    });
    QObject::connect(&trace, &TraceEngine::startRefused, &trace, &printError);
}

bool traceToTheEnd(TraceEngine &trace, const QString &destination)
{
    SignalWatcher watcher;
    bool interrupted = false;
    QObject::connect(&watcher, &SignalWatcher::received, &trace, [&](int) {
        interrupted = true;
        trace.Button_TraceCancelClick();
    });
    QEventLoop loop;
    bool ended = false;
    const auto quitWhenDone = [&] {
        if (ended && !trace.isNamingHops() && !trace.route().isNaming())
            loop.quit();
    };
    QObject::connect(&trace, &TraceEngine::traceEnded, &loop, [&] {
        ended = true;
        quitWhenDone();
    });
    // The trace's names rest once the last row is named; the watch's with its last address.
    QObject::connect(&trace, &TraceEngine::hopNamesRest, &loop, quitWhenDone);
    QObject::connect(&trace.route(), &RouteWatch::lookupDone, &loop, quitWhenDone);
    trace.setDestination(destination);
    trace.Button_TraceClick();
    if (!ended || trace.isNamingHops() || trace.route().isNaming())
        loop.exec();
    return interrupted;
}

int watchRoute(const QString &destination, const RouteOptions &options, const SetupValues &setup,
               Format format, Output &output)
{
    Session session;
    setup.applyTo(session.ping());
    TraceEngine &trace = session.trace();
    RouteWatch &route = trace.route();
    trace.setRepeat(true);
    trace.setRouteInterval(options.intervalMs);
    trace.setRouteRounds(options.cycles);
    const int damping = options.damping;
    route.setDamping([damping] { return damping; });

    std::unique_ptr<RouteMetrics> metrics;
    std::unique_ptr<MetricsServer> server;
    if (options.metrics.listen) {
        metrics = std::make_unique<RouteMetrics>(route, options.metrics.probe, destination);
        server = serveMetrics(options.metrics,
                              [&metrics](const PieceSink &sink) { metrics->writePage(sink); });
    }
    if (probeIcmpAccess() == IcmpAccess::None)
        throw NoIcmpError(noIcmpText());

    tellTraceLookups(trace);
    QObject::connect(&trace, &TraceEngine::routeChanged, &trace,
                     [](const QString &, const QString &, const QList<RouteChange> &changes) {
                         for (const RouteChange &change : changes)
                             printStderr(QStringLiteral("Route changed: hop %1 now answers from "
                                                        "%2 (was %3)")
                                             .arg(change.ttl)
                                             .arg(change.to.text(), change.from.text()));
                     });
    bool outputFailed = false;
    if (format == Format::Jsonl) {
        QObject::connect(&route, &RouteWatch::roundAdded, &route, [&](const RouteRound &round) {
            output.write(roundLine(round, destination, route.target(), route.lastChanges()));
            output.flush();
            // A full disk: the rounds still to come would be lost too.
            if (output.failed() && !outputFailed) {
                outputFailed = true;
                trace.Button_TraceCancelClick();
            }
        });
    }
    const bool interrupted = traceToTheEnd(trace, destination);

    const TraceEnd &end = trace.lastEnd();
    const RouteStats &stats = route.stats();
    QString result = traceFailure(end);
    if (result.isEmpty())
        result = end.rounds == 0
                     ? QStringLiteral("Trace Cancelled")
                     : TraceTexts::status(
                           {TraceStatus::Kind::Round, end.rounds, {}, stats.lastReachedTtl()});
    printStderr(QStringLiteral("Last result: ") + result);

    const Records records = routeRecords(stats, format == Format::Table);
    switch (format) {
    case Format::Table:
        output.write(records.table());
        break;
    case Format::Csv:
        output.write(records.csvHeader() + records.csvRows());
        break;
    case Format::Json: {
        QJsonArray hops = records.objects();
        for (qsizetype i = 0; i < hops.size(); ++i) {
            QJsonObject hop = hops[i].toObject();
            hop.insert(QStringLiteral("addresses"), addressObjects(stats.hops()[i]));
            hops[i] = hop;
        }
        QJsonObject document;
        document.insert(QStringLiteral("destination"), destination);
        document.insert(QStringLiteral("target"), end.target);
        document.insert(QStringLiteral("reached"), stats.reachedLastRound());
        document.insert(QStringLiteral("rounds"), stats.rounds());
        document.insert(QStringLiteral("result"), result);
        document.insert(QStringLiteral("hops"), hops);
        output.write(QJsonDocument(document).toJson(QJsonDocument::Indented));
        break;
    }
    case Format::Jsonl:
        break;
    }
    if (outputFailed)
        output.finish(); // throws: the output was cut short
    // A run of so many rounds that a signal cut short did not give its answer.
    if (interrupted && options.cycles > 0)
        return ExitBad;
    output.finish();
    return end.lookupError == 0 && stats.reachedLastRound() ? ExitOk : ExitBad;
}

} // namespace Cli
