// vexmar-cli ping.
#include "cli/PingCommand.h"

#include "cli/CommandLine.h"
#include "cli/HostRecords.h"
#include "cli/MetricsServer.h"
#include "cli/MetricsServerWebConfig.h"
#include "cli/PingMetrics.h"
#include "cli/SetupValues.h"
#include "cli/SignalWatcher.h"
#include "iplist/HostList.h"
#include "ping/IcmpAccess.h"
#include "ping/PingRun.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QSet>
#include <QSysInfo>
#include <QTimer>
#include <csignal>
#include <cstring>

namespace Cli {

namespace {

enum class Mode { Repeat, Once, Nonstop };

struct PingOptions
{
    QString listPath;
    Mode mode = Mode::Repeat;
    int passes = 0; // 0: no end of its own
    Format format = Format::Table;
    bool quiet = false;
    QString outputPath;
    QString settingsPath;
    std::optional<ListenAddress> metrics;
    MetricsLimits limits;
    WebConfig web;
    QString probe;
    SetupValues setup;
};

const QList<SetupParams::Field> PingFields{
    SetupParams::Bytes,       SetupParams::TimeOut, SetupParams::Per, SetupParams::PerBad,
    SetupParams::StatusLimit, SetupParams::Threads, SetupParams::Wait};

std::optional<PingOptions> parsePingOptions(const QStringList &arguments)
{
    SubcommandParser parser(
        QStringLiteral("ping"),
        QStringLiteral(
            "Pings every host of the list file with a pool of workers, as the window's Ping tab "
            "does, and prints each host's row after every pass: name, number, status and time "
            "as the window shows them, the visit's counts and round trips, and its verdict.\n"
            "Without --once or --nonstop the passes repeat with --wait seconds between them.\n"
            "Exit status with --once or --passes: 0 when every host is good, 1 when any is "
            "bad; 2 for a usage error or a list that cannot be read; 3 when this machine does "
            "not let the program send ICMP. SIGHUP reads the list file again (repeating and "
            "nonstop runs); SIGINT and SIGTERM stop the workers and end the run."),
        QStringLiteral("LIST.IP"));
    SetupValues::addOptions(parser, PingFields);
    parser.addOption({QStringLiteral("once"), QStringLiteral("One pass, like \"1 x Ping\".")});
    parser.addOption(
        {QStringLiteral("nonstop"), QStringLiteral("Go round the list without a break.")});
    parser.addOption({QStringLiteral("passes"), QStringLiteral("End after <n> repeated passes."),
                      QStringLiteral("n")});
    parser.addOption({QStringLiteral("format"),
                      QStringLiteral("table (the default), csv or json after each pass, or "
                                     "jsonl: one JSON object per visit as it is published."),
                      QStringLiteral("format"), QStringLiteral("table")});
    parser.addOption({{QStringLiteral("q"), QStringLiteral("quiet")},
                      QStringLiteral("Print no rows (for a run that only serves metrics).")});
    parser.addOption(
        {QStringLiteral("metrics-listen"),
         QStringLiteral("Serve /metrics for Prometheus at <address> while pinging: PORT (on "
                        "127.0.0.1), ADDRESS:PORT or [IPv6 ADDRESS]:PORT; port 0 picks a free "
                        "one. Only loopback unless another address is given."),
         QStringLiteral("address")});
    parser.addOption(
        {QStringLiteral("metrics-max-connections"),
         QStringLiteral("Serve at most <n> connections at once (1-1024, default 64); a new one "
                        "beyond closes the one quiet longest."),
         QStringLiteral("n")});
    parser.addOption({QStringLiteral("metrics-max-head"),
                      QStringLiteral("Refuse a request whose line and headers pass <bytes> with "
                                     "431 (1024-1048576, default 16384)."),
                      QStringLiteral("bytes")});
    parser.addOption({QStringLiteral("metrics-idle-timeout"),
                      QStringLiteral("Close a connection quiet for <seconds>, or whose request "
                                     "(or TLS handshake) is not complete by then (1-3600, "
                                     "default 30)."),
                      QStringLiteral("seconds")});
    parser.addOption(
        {QStringLiteral("metrics-max-unread"),
         QStringLiteral("Answer 503 while the answers not yet read by their clients hold more "
                        "than <MB> megabytes (1-4096, default 64); each connection has at most "
                        "one."),
         QStringLiteral("MB")});
    parser.addOption(
        {QStringLiteral("web-config"),
         QStringLiteral("TLS and basic authentication of the metrics server, in the web "
                        "configuration file format of the Prometheus exporters: "
                        "tls_server_config (cert_file, key_file, client_auth_type, "
                        "client_ca_file, min_version, max_version) and basic_auth_users "
                        "(user: bcrypt hash)."),
         QStringLiteral("file")});
    parser.addOption(
        {QStringLiteral("probe"),
         QStringLiteral("Name this probe in the metrics: the label probe=\"<name>\" on every "
                        "series served, so that one Prometheus scraping several probes tells "
                        "their vantage points apart and counts the probes that see a host "
                        "down. Default: this machine's host name."),
         QStringLiteral("name")});
    parser.addOption(outputOption());
    if (!parser.parse(arguments, 1, 1))
        return std::nullopt;

    PingOptions options;
    options.listPath = parser.positional().constFirst();
    const bool once = parser.isSet(QStringLiteral("once"));
    const bool nonstop = parser.isSet(QStringLiteral("nonstop"));
    if (once && nonstop)
        throw UsageError(QStringLiteral("--once and --nonstop exclude each other"));
    options.mode = once ? Mode::Once : nonstop ? Mode::Nonstop : Mode::Repeat;
    if (const std::optional<int> passes = parser.integer(QStringLiteral("passes"), 1, 1000000)) {
        if (options.mode != Mode::Repeat)
            throw UsageError(QStringLiteral("--passes goes with repeated passes, not with --once "
                                            "or --nonstop"));
        options.passes = *passes;
    }
    if (options.mode == Mode::Once)
        options.passes = 1;
    options.format = parseFormat(parser.value(QStringLiteral("format")), true);
    options.quiet = parser.isSet(QStringLiteral("quiet"));
    options.outputPath = parser.value(QStringLiteral("output"));
    if (!options.outputPath.isEmpty() && options.passes == 0)
        throw UsageError(QStringLiteral("--output needs a run that ends: --once or --passes"));
    if (parser.isSet(QStringLiteral("metrics-listen")))
        options.metrics = parseListenAddress(parser.value(QStringLiteral("metrics-listen")));
    for (const char *name : {"metrics-max-connections", "metrics-max-head", "metrics-idle-timeout",
                             "metrics-max-unread", "web-config"}) {
        if (parser.isSet(QLatin1String(name)) && !options.metrics)
            throw UsageError(
                QStringLiteral("--%1 goes with --metrics-listen").arg(QLatin1String(name)));
    }
    if (const std::optional<int> n =
            parser.integer(QStringLiteral("metrics-max-connections"), 1, 1024))
        options.limits.maxConnections = *n;
    if (const std::optional<int> n =
            parser.integer(QStringLiteral("metrics-max-head"), 1024, 1048576))
        options.limits.maxRequestHead = *n;
    if (const std::optional<int> n =
            parser.integer(QStringLiteral("metrics-idle-timeout"), 1, 3600))
        options.limits.idleTimeoutMs = *n * 1000;
    if (const std::optional<int> n = parser.integer(QStringLiteral("metrics-max-unread"), 1, 4096))
        options.limits.maxUnreadBytes = qint64(*n) * 1024 * 1024;
    if (parser.isSet(QStringLiteral("web-config")))
        options.web = WebConfig::read(parser.value(QStringLiteral("web-config")));
    if (parser.isSet(QStringLiteral("probe"))) {
        if (!options.metrics)
            throw UsageError(QStringLiteral("--probe names the metrics: it goes with "
                                            "--metrics-listen"));
        options.probe = parser.value(QStringLiteral("probe")).trimmed();
        // Prometheus takes an empty label for a missing one: the series would lose its probe.
        if (options.probe.isEmpty())
            throw UsageError(QStringLiteral("--probe needs a name"));
    } else {
        options.probe = QSysInfo::machineHostName();
        if (options.probe.isEmpty())
            options.probe = QStringLiteral("localhost");
    }
    options.settingsPath = SetupValues::settingsFile(parser);
    refuseOutputOverInput(
        options.outputPath,
        {{options.listPath, QStringLiteral("the list")},
         {options.settingsPath, QStringLiteral("the settings file")},
         {parser.value(QStringLiteral("web-config")), QStringLiteral("the web configuration")}});
    options.setup.read(parser, PingFields);
    return options;
}

// One run of the command over a session.
class PingCommand : public QObject
{
public:
    PingCommand(PingOptions options, Session &session, Output &output)
        : m_options(std::move(options)), m_session(session), m_ping(session.ping()),
          m_hosts(session.hosts()), m_output(output), m_progress(stderrIsTerminal())
    {
        // Nothing here needs a worker to wait while its visit is published: the workers go on
        // to their next host, and the visits are published here in the order they were made.
        m_ping.pool().setPublishing(PingPool::Publishing::Queued);
        connect(&m_hosts, &HostList::entryChanged, this,
                [this](int index, HostList::Change change) {
                    if (change == HostList::Change::Visit)
                        visitPublished(index);
                });
        connect(&m_hosts, &HostList::replaced, this, [this] { startRound(); });
        connect(&m_ping, &PingRun::liveWorkersChanged, this, [this](int count) {
            if (m_metrics)
                m_metrics->setWorkers(count);
            // A single pass whose every host was visited and whose workers have all ended has
            // its final results; the tick that closes it would only add up to a second.
            if (count == 0 && m_options.mode == Mode::Once && m_phase == Phase::Running &&
                m_pass > 0)
                QTimer::singleShot(0, this, [this] { finishOnce(); });
            // Workers starting after a wait begin a new pass.
            if (count > 0 && m_liveWorkers == 0 && m_roundVisited.isEmpty())
                m_roundClock.start();
            if (count > m_liveWorkers && m_liveWorkers == 0)
                m_passWorkers = 0;
            m_passWorkers += qMax(0, count - m_liveWorkers);
            // The last worker's own failure comes in after it is counted out.
            if (count == 0)
                QTimer::singleShot(0, this, [this] {
                    if (m_liveWorkers == 0)
                        tellOpenShortfalls();
                });
            m_liveWorkers = count;
        });
        connect(&m_ping, &PingRun::visitCountChanged, this, [this](int count) {
            if (m_metrics)
                m_metrics->setVisits(count);
        });
        connect(&m_ping.pool(), &PingPool::echoOpenFailed, this,
                [this](const QString &text, int error) {
                    if (echoOpenRefused(error)) {
                        m_noIcmp = text;
                        deferStop(ExitNoIcmp);
                        return;
                    }
                    // The machine ran short (of descriptors, most often): the workers that
                    // could open theirs go on, and the pass's end tells how many could not
                    // (a nonstop pass, whose workers do not end, a second after the first).
                    if (m_passOpenShortfalls++ == 0)
                        QTimer::singleShot(1000, this, [this] { tellOpenShortfalls(); });
                    m_openShortfall =
                        QStringLiteral("%1, %2").arg(QString::fromLocal8Bit(strerrorname_np(error)),
                                                     QString::fromLocal8Bit(std::strerror(error)));
                });
        connect(&m_signals, &SignalWatcher::received, this, &PingCommand::signalReceived);
        m_idlePoll.setInterval(50);
        connect(&m_idlePoll, &QTimer::timeout, this, &PingCommand::pollIdle);
    }

    void serveMetrics(const ListenAddress &where, const QString &probe, const MetricsLimits &limits,
                      const WebConfig &web)
    {
        m_metrics = std::make_unique<PingMetrics>(m_hosts, probe);
        m_server = std::make_unique<MetricsServer>(
            [this](const PieceSink &sink) { m_metrics->writePage(sink); }, limits, web);
        const quint16 port = m_server->listen(where);
        const QString host = where.address.protocol() == QAbstractSocket::IPv6Protocol
                                 ? u'[' + where.address.toString() + u']'
                                 : where.address.toString();
        printError(
            QStringLiteral("metrics at %1://%2:%3/metrics")
                .arg(m_server->usesTls() ? QStringLiteral("https") : QStringLiteral("http"), host)
                .arg(port));
    }

    int exec()
    {
        if (m_hosts.hostCount() == 0)
            printError(QStringLiteral("%1 has no hosts (only comments): nothing is pinged")
                           .arg(m_options.listPath));
        m_options.setup.applyTo(m_ping);
        startRound();
        switch (m_options.mode) {
        case Mode::Once:
            m_ping.Button_1PingClick();
            m_idlePoll.start();
            break;
        case Mode::Repeat:
        case Mode::Nonstop:
            m_ping.CheckBox_NonstopClick(m_options.mode == Mode::Nonstop);
            m_ping.setPingChecked(true);
            break;
        }
        const int status = m_loop.exec();
        clearProgress();
        return status;
    }

private:
    enum class Phase { Running, Stopping, Reloading };

    void startRound()
    {
        m_roundVisited.clear();
        m_roundClock.start();
    }

    void visitPublished(int index)
    {
        if (m_phase != Phase::Running)
            return;
        const TIPadr &entry = m_hosts.entry(index);
        m_roundVisited.insert(entry.Id);
        if (m_options.format == Format::Jsonl && !m_options.quiet) {
            QJsonObject object = hostObject(entry);
            object.insert(QStringLiteral("pass"), m_pass + 1);
            m_output.write(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
            m_output.flush();
            stopIfOutputFailed();
        }
        showProgress();
        if (m_roundVisited.size() >= m_hosts.hostCount())
            roundComplete();
    }

    void tellOpenShortfalls()
    {
        if (m_passOpenShortfalls == 0)
            return;
        clearProgress();
        const QString &reason = m_openShortfall;
        printError(m_passOpenShortfalls >= m_passWorkers
                       ? QStringLiteral("no worker of this pass could open its echo socket (%1): "
                                        "nothing is pinged in it; the next pass tries again")
                             .arg(reason)
                       : QStringLiteral("%1 of %2 workers of this pass could not open their echo "
                                        "sockets (%3); the others ping the list")
                             .arg(m_passOpenShortfalls)
                             .arg(m_passWorkers)
                             .arg(reason));
        m_passOpenShortfalls = 0;
    }

    void roundComplete()
    {
        ++m_pass;
        if (m_metrics)
            m_metrics->passCompleted(m_roundClock.nsecsElapsed() / 1e9);
        m_lastPassGood = everyHostGood();
        // The single pass is printed when it has closed, as the window shows it then.
        if (m_options.mode != Mode::Once) {
            printPass();
            stopIfOutputFailed();
        }
        startRound();
        if (m_options.passes > 0 && m_pass >= m_options.passes && m_options.mode != Mode::Once)
            deferStop(m_lastPassGood ? ExitOk : ExitBad);
    }

    // The output file cannot be had any more (a full disk): the passes still to come would be
    // lost too, and the run's answer is that failure.
    void stopIfOutputFailed()
    {
        if (m_output.failed())
            deferStop(ExitUsage);
    }

    bool everyHostGood() const
    {
        for (int index = 1; index <= m_hosts.IPCount(); ++index) {
            const TIPadr &entry = m_hosts.entry(index);
            if (!entry.Comment && entry.Visit.verdict != HostVisit::Verdict::Good)
                return false;
        }
        return true;
    }

    void printPass()
    {
        if (m_options.quiet || m_options.format == Format::Jsonl)
            return;
        clearProgress();
        if (m_options.format == Format::Csv) {
            // Row by row: a list of 65,536 hosts need not be held twice.
            const Records columns(hostColumns());
            if (!m_csvHeaderWritten) {
                m_output.write("pass," + columns.csvHeader());
                m_csvHeaderWritten = true;
            }
            const QString pass = QString::number(m_pass) + u',';
            QString chunk;
            for (int index = 1; index <= m_hosts.IPCount(); ++index) {
                const TIPadr &entry = m_hosts.entry(index);
                if (entry.Comment)
                    continue;
                chunk += pass;
                columns.appendCsvLine(chunk, hostRow(entry));
                if (chunk.size() > 65536) {
                    m_output.write(chunk.toUtf8());
                    chunk.resize(0);
                }
            }
            m_output.write(chunk.toUtf8());
            m_output.flush();
            return;
        }
        const Records records = hostRecords(m_hosts);
        switch (m_options.format) {
        case Format::Table:
            if (m_options.mode != Mode::Once)
                m_output.write((m_pass > 1 ? "\n" : "") +
                               QStringLiteral("Pass %1, %2\n")
                                   .arg(m_pass)
                                   .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate))
                                   .toUtf8());
            m_output.write(records.table());
            break;
        case Format::Csv:
            break;
        case Format::Json: {
            QJsonObject document;
            document.insert(QStringLiteral("list"), m_options.listPath);
            document.insert(QStringLiteral("pass"), m_pass);
            document.insert(QStringLiteral("hosts"), records.objects());
            m_output.write(QJsonDocument(document).toJson(
                m_options.mode == Mode::Once ? QJsonDocument::Indented : QJsonDocument::Compact));
            if (m_options.mode != Mode::Once)
                m_output.write("\n");
            break;
        }
        case Format::Jsonl:
            break;
        }
        m_output.flush();
    }

    void showProgress()
    {
        if (!m_progress || (m_progressClock.isValid() && m_progressClock.elapsed() < 100))
            return;
        m_progressClock.start();
        printStderrRaw(
            QStringLiteral("\r%1 / %2 hosts").arg(m_roundVisited.size()).arg(m_hosts.hostCount()));
        m_progressShown = true;
    }

    void clearProgress()
    {
        if (!m_progressShown)
            return;
        printStderrRaw(QStringLiteral("\r\033[K"));
        m_progressShown = false;
    }

    static void printStderrRaw(const QString &text)
    {
        const QByteArray bytes = text.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
    }

    void signalReceived(int signal)
    {
        if (signal == SIGHUP && m_options.passes == 0) {
            reload();
            return;
        }
        // A run that ends by itself and is cut short did not give its answer.
        stop(m_options.passes == 0 ? ExitOk : 128 + signal);
    }

    void reload()
    {
        if (m_phase != Phase::Running)
            return;
        m_phase = Phase::Reloading;
        m_ping.StopPingThreads();
        m_idlePoll.start();
    }

    // From inside a worker's handed-over step: the stop serves the event loop while it asks
    // the workers to end, which belongs in the loop itself, not in the step.
    void deferStop(int status)
    {
        QTimer::singleShot(0, this, [this, status] { stop(status); });
    }

    void stop(int status)
    {
        if (m_phase == Phase::Stopping)
            return;
        m_phase = Phase::Stopping;
        m_status = status;
        m_ping.setPingChecked(false);
        m_ping.StopPingThreads();
        m_idlePoll.start();
    }

    void finishOnce()
    {
        if (m_phase != Phase::Running)
            return;
        m_idlePoll.stop();
        m_phase = Phase::Stopping;
        m_pass = 1;
        printPass();
        m_loop.exit(everyHostGood() ? ExitOk : ExitBad);
    }

    // The window's wait for the idle state: every worker ended and the pass closed.
    void pollIdle()
    {
        if (!m_ping.isIdle())
            return;
        m_idlePoll.stop();
        switch (m_phase) {
        case Phase::Running: // the single pass has closed
            finishOnce();
            return;
        case Phase::Reloading: {
            QString error;
            if (m_session.loadListFile(m_options.listPath, &error))
                printError(QStringLiteral("%1 read again: %2 hosts")
                               .arg(m_options.listPath)
                               .arg(m_hosts.hostCount()));
            else
                printError(error + QStringLiteral(" The list stays as it was."));
            m_phase = Phase::Running;
            startRound();
            m_ping.setPingChecked(true);
            return;
        }
        case Phase::Stopping:
            break;
        }
        m_loop.exit(m_status);
    }

public:
    QString noIcmp() const { return m_noIcmp; }

private:
    PingOptions m_options;
    Session &m_session;
    PingRun &m_ping;
    HostList &m_hosts;
    Output &m_output;
    const bool m_progress;
    SignalWatcher m_signals;
    std::unique_ptr<PingMetrics> m_metrics;
    std::unique_ptr<MetricsServer> m_server;
    QEventLoop m_loop;
    QTimer m_idlePoll;

    Phase m_phase = Phase::Running;
    int m_status = ExitOk;
    int m_pass = 0; // passes complete
    bool m_lastPassGood = false;
    int m_liveWorkers = 0;
    QSet<quint64> m_roundVisited;
    QElapsedTimer m_roundClock;
    QElapsedTimer m_progressClock;
    bool m_progressShown = false;
    bool m_csvHeaderWritten = false;
    QString m_noIcmp;
    int m_passWorkers = 0;        // workers started in this pass
    int m_passOpenShortfalls = 0; // of them, those the machine had no socket for
    QString m_openShortfall;
};

} // namespace

QString noIcmpText()
{
    return icmpAccessText(IcmpAccess::None);
}

int runPing(const QStringList &arguments)
{
    std::optional<PingOptions> options = parsePingOptions(arguments);
    if (!options)
        return ExitOk;
    Session session;
    QString error;
    if (!session.loadListFile(options->listPath, &error))
        throw UsageError(error);
    Output output(options->outputPath);
    PingCommand command(*options, session, output);
    if (options->metrics)
        command.serveMetrics(*options->metrics, options->probe, options->limits, options->web);
    if (probeIcmpAccess() == IcmpAccess::None)
        throw NoIcmpError(noIcmpText());
    const int status = command.exec();
    if (!command.noIcmp().isEmpty())
        throw NoIcmpError(command.noIcmp() + QStringLiteral(". ") + noIcmpText());
    if (status == ExitOk || status == ExitBad || output.failed())
        output.finish();
    return status;
}

} // namespace Cli
