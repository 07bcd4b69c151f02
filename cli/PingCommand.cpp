// vexmar-cli ping.
#include "cli/PingCommand.h"

#include "cli/HostRecords.h"
#include "cli/MetricsOptions.h"
#include "cli/PingMetrics.h"
#include "cli/SetupValues.h"
#include "cli/SignalWatcher.h"
#include "cli/VexmarCliCommandLine.h"
#include "common/IniFile.h"
#include "events/EventSettings.h"
#include "events/HostWatch.h"
#include "history/History.h"
#include "history/HistorySettings.h"
#include "iplist/HostList.h"
#include "ping/IcmpAccess.h"
#include "ping/RunController.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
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
    MetricsOptions metrics;
    QString historyPath; // empty: no history
    QString onEvent;     // empty: no command per event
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
            "does (and checks the TCP ports and HTTP(S) URLs the list names), and prints each "
            "host's row after every pass: name, number, status and time as the window shows "
            "them, the visit's counts and round trips, and its verdict.\n"
            "Without --once or --nonstop the passes repeat with --wait seconds between them.\n"
            "Exit status with --once or --passes: 0 when every host is good, 1 when any is "
            "bad; 2 for a usage error or a list that cannot be read; 3 when this machine does "
            "not let the program send ICMP (to a list with hosts to ping). SIGHUP reads the list "
            "file again (repeating and "
            "nonstop runs); SIGINT and SIGTERM stop the workers and end the run."),
        QStringLiteral("LIST.IP"));
    SetupValues::addOptions(parser, PingFields);
    SetupValues::addCheckOptions(parser);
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
    addMetricsOptions(parser, QStringLiteral("pinging"));
    parser.addOption(
        {QStringLiteral("history"),
         QStringLiteral("Keep every visit, and the events of the hosts' state changes, in the "
                        "history file <file> (the window's SQLite history, which its History "
                        "pane can show); off by default. The size limit is the settings file's "
                        "(--settings), else 256 MB."),
         QStringLiteral("file")});
    parser.addOption(
        {QStringLiteral("on-event"),
         QStringLiteral("Run <command> at each change of a host's state (up to down, down to up, "
                        "after as many visits in a row as the settings file's damping, else 2), "
                        "as the window's command per event: the program and its arguments "
                        "split at blanks, no shell; the event in the environment variables "
                        "VEXMAR_EVENT_TIME, VEXMAR_EVENT_TIME_MS, VEXMAR_HOST_NAME, "
                        "VEXMAR_HOST_NUMBER, VEXMAR_HOST_DESCRIPTION, VEXMAR_OLD_STATE, "
                        "VEXMAR_NEW_STATE and VEXMAR_STATUS (each cut to 4096 characters), and "
                        "whole as one line of JSON on its standard input. The run waits for the "
                        "commands still running before it ends."),
         QStringLiteral("command")});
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
    options.metrics = readMetricsOptions(parser);
    options.historyPath = parser.value(QStringLiteral("history"));
    if (parser.isSet(QStringLiteral("history")) && options.historyPath.trimmed().isEmpty())
        throw UsageError(QStringLiteral("--history needs a file"));
    options.onEvent = parser.value(QStringLiteral("on-event"));
    if (parser.isSet(QStringLiteral("on-event")) && options.onEvent.trimmed().isEmpty())
        throw UsageError(QStringLiteral("--on-event needs a command"));
    options.settingsPath = SetupValues::settingsFile(parser);
    refuseOutputOverInput(
        options.outputPath,
        {{options.listPath, QStringLiteral("the list")},
         {options.settingsPath, QStringLiteral("the settings file")},
         {options.historyPath, QStringLiteral("the history file")},
         {webConfigFile(parser), QStringLiteral("the web configuration")},
         {parser.value(QStringLiteral("ca-file")), QStringLiteral("the CA file")}});
    options.setup.read(parser, PingFields);
    options.setup.readChecks(parser);
    return options;
}

// The history and the events of a run, as the window keeps them, from the settings file's
// sections when one is given.
void keepHistoryAndEvents(const PingOptions &options, Session &session)
{
    if (options.historyPath.isEmpty() && options.onEvent.isEmpty())
        return;
    IniFile ini;
    if (!options.settingsPath.isEmpty() && !ini.load(options.settingsPath))
        throw UsageError(ini.errorString());
    if (!options.historyPath.isEmpty()) {
        HistorySettings settings =
            HistorySettings::read(ini, QLatin1String(HistorySettings::Section));
        // Asked for on the command line: kept, whatever the window's box says.
        settings.keep = true;
        History &history = session.keepHistory(QFileInfo(options.historyPath).absoluteFilePath());
        history.applySettings(settings);
        QObject::connect(&history.store(), &HistoryStore::statusChanged, &history,
                         [path = options.historyPath](const HistoryStatus &status) {
                             if (status.state == HistoryStatus::State::Paused)
                                 printError(path + QStringLiteral(": ") + status.message);
                             if (!status.keptAs.isEmpty())
                                 printError(path + QStringLiteral(": ") + status.message);
                         });
    }
    EventSettings settings = EventSettings::read(ini, QLatin1String(EventSettings::Section));
    // No desktop to notify nor tray to close to; the command only when asked for.
    settings.notify = false;
    settings.closeToTray = false;
    settings.command = options.onEvent;
    HostWatch &events = session.events();
    events.setSettings(settings);
    QObject::connect(&events.command(), &EventCommand::failed, &events,
                     [](const QString &why) { printError(why); });
    QObject::connect(&events, &HostWatch::logFailed, &events, [](const QString &why) {
        printError(QStringLiteral("the events are not kept: ") + why);
    });
}

// The commands per event still running or waiting are let run to their end (each has its time
// limit), so that the last change of a run that ends is told too.
void waitForEventCommands(Session &session)
{
    if (!session.hasEvents())
        return;
    const EventCommand &command = session.events().command();
    QElapsedTimer waited;
    waited.start();
    while ((command.runningCount() > 0 || command.waitingCount() > 0) &&
           waited.elapsed() < EventCommand::TimeLimitMs + 5000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

// One run of the command over a session. It starts the run controller in the mode asked for,
// prints each pass the controller says has ended, and ends once the controller rests.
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
        connect(&m_ping, &RunController::passFinished, this, &PingCommand::passFinished);
        connect(&m_ping, &RunController::idleChanged, this, [this](bool idle) {
            // Taken up from the event loop: the controller may rest inside the stop itself.
            if (idle && m_phase != Phase::Running)
                QTimer::singleShot(0, this, &PingCommand::runRests);
        });
        connect(&m_ping, &RunController::liveWorkersChanged, this, [this](int count) {
            if (m_metrics)
                m_metrics->setWorkers(count);
            // The workers a pass started, for what its shortfalls are told against.
            if (count > m_liveWorkers && m_liveWorkers == 0)
                m_passWorkers = 0;
            m_passWorkers += qMax(0, count - m_liveWorkers);
            m_liveWorkers = count;
        });
        connect(&m_ping, &RunController::visitCountChanged, this, [this](int count) {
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
    }

    void serveMetrics(const MetricsOptions &options)
    {
        m_metrics = std::make_unique<PingMetrics>(m_hosts, options.probe);
        m_server = Cli::serveMetrics(options,
                                     [this](const PieceSink &sink) { m_metrics->writePage(sink); });
    }

    int exec()
    {
        if (m_hosts.hostCount() == 0)
            printError(QStringLiteral("%1 has no hosts (only comments): nothing is pinged")
                           .arg(m_options.listPath));
        m_options.setup.applyTo(m_ping);
        m_ping.start(runMode());
        const int status = m_loop.exec();
        clearProgress();
        return status;
    }

private:
    enum class Phase { Running, Stopping, Reloading };

    RunMode runMode() const
    {
        switch (m_options.mode) {
        case Mode::Once:
            return RunMode::Once;
        case Mode::Nonstop:
            return RunMode::Nonstop;
        case Mode::Repeat:
            break;
        }
        return RunMode::Repeating;
    }

    void visitPublished(int index)
    {
        if (m_phase != Phase::Running)
            return;
        if (m_options.format == Format::Jsonl && !m_options.quiet) {
            QJsonObject object = hostObject(m_hosts.entry(index));
            object.insert(QStringLiteral("pass"), m_pass + 1);
            m_output.write(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
            m_output.flush();
            stopIfOutputFailed();
        }
        showProgress();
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

    void passFinished(const PassSummary &summary)
    {
        if (m_phase != Phase::Running)
            return;
        // The last worker's own failure to open its echo comes in after it is counted out.
        QTimer::singleShot(0, this, [this] { tellOpenShortfalls(); });
        // The single pass gives its answer however far it came (a list whose every worker
        // could not start has nothing visited); repeated passes count only those that went
        // through the whole list, not one a reload or a stop cut short.
        if (summary.mode != RunMode::Once && !summary.complete())
            return;
        ++m_pass;
        if (m_metrics && summary.complete())
            m_metrics->passCompleted(summary.durationNs / 1e9);
        const bool everyHostGood = summary.hosts > 0 && summary.good == summary.hosts;
        if (summary.mode == RunMode::Once) {
            m_phase = Phase::Stopping;
            // After the shortfalls are told.
            QTimer::singleShot(0, this, [this, everyHostGood] {
                printPass();
                m_loop.exit(everyHostGood ? ExitOk : ExitBad);
            });
            return;
        }
        printPass();
        stopIfOutputFailed();
        if (m_options.passes > 0 && m_pass >= m_options.passes)
            deferStop(everyHostGood ? ExitOk : ExitBad);
    }

    // The output file cannot be had any more (a full disk): the passes still to come would be
    // lost too, and the run's answer is that failure.
    void stopIfOutputFailed()
    {
        if (m_output.failed())
            deferStop(ExitUsage);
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
        printStderrRaw(QStringLiteral("\r%1 / %2 hosts")
                           .arg(m_ping.tally().visited())
                           .arg(m_hosts.hostCount()));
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
        m_ping.stop();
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
        m_ping.stop();
    }

    // The controller rests after a stop: every worker ended and the pass closed.
    void runRests()
    {
        if (!m_ping.isIdle())
            return;
        switch (m_phase) {
        case Phase::Running:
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
            m_ping.start(runMode());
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
    RunController &m_ping;
    HostList &m_hosts;
    Output &m_output;
    const bool m_progress;
    SignalWatcher m_signals;
    std::unique_ptr<PingMetrics> m_metrics;
    std::unique_ptr<MetricsServer> m_server;
    QEventLoop m_loop;

    Phase m_phase = Phase::Running;
    int m_status = ExitOk;
    int m_pass = 0; // passes printed
    QElapsedTimer m_progressClock;
    bool m_progressShown = false;
    bool m_csvHeaderWritten = false;
    QString m_noIcmp;
    int m_liveWorkers = 0;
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
    if (options->metrics.listen)
        command.serveMetrics(options->metrics);
    // A list of TCP and HTTP(S) checks only needs no leave to send ICMP.
    if (session.hosts().hasEchoHosts() && probeIcmpAccess() == IcmpAccess::None)
        throw NoIcmpError(noIcmpText());
    keepHistoryAndEvents(*options, session);
    const int status = command.exec();
    if (!command.noIcmp().isEmpty())
        throw NoIcmpError(command.noIcmp() + QStringLiteral(". ") + noIcmpText());
    if (status == ExitOk || status == ExitBad || output.failed())
        output.finish();
    waitForEventCommands(session);
    return status;
}

} // namespace Cli
