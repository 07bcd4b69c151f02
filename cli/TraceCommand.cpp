// vexmar-cli trace.
#include "cli/TraceCommand.h"

#include "cli/CommandLine.h"
#include "cli/PingCommand.h"
#include "cli/Records.h"
#include "cli/SetupValues.h"
#include "cli/SignalWatcher.h"
#include "ping/IcmpAccess.h"
#include "session/Session.h"
#include "trace/TraceEngine.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>

namespace Cli {

namespace {

const QList<SetupParams::Field> TraceFields{SetupParams::Bytes, SetupParams::TimeOut};

Records hopRecords(const TraceRowModel &rows)
{
    Records records({
        {QStringLiteral("hop"), QStringLiteral("HOP"), Column::Number},
        {QStringLiteral("name"), QStringLiteral("IP Name"), Column::FreeText},
        {QStringLiteral("address"), QStringLiteral("IP Number"), Column::Text},
        {QStringLiteral("time_ms"), QStringLiteral("Time [ms]"), Column::Number},
        {QStringLiteral("named"), QStringLiteral("Named"), Column::Text},
    });
    for (int row = 0; row < rows.rowCount(); ++row) {
        records.append({rows.data(rows.index(row, 0)).toString().toInt(),
                        rows.subItem(row, TraceRowModel::SubIPName),
                        rows.subItem(row, TraceRowModel::SubIPNumber),
                        rows.subItem(row, TraceRowModel::SubTime).toInt(),
                        rows.image(row) == TraceRowModel::ImageNameFound});
    }
    return records;
}

} // namespace

int runTrace(const QStringList &arguments)
{
    SubcommandParser parser(
        QStringLiteral("trace"),
        QStringLiteral("Traces the route to HOST as the window's Trace tab does: one echo request "
                       "after another with the time-to-live 1, 2, 3, ... up to 64, until the "
                       "host itself answers or an attempt gets no answer; every hop that "
                       "answers is a row with its number, name, address and round trip. The "
                       "hops' name lookups' answers and the last result go to stderr.\n"
                       "Exit status: 0 when the host itself answered, 1 when it did not or its "
                       "name was not found, 2 for a usage error, 3 when this machine does not let "
                       "the program send ICMP."),
        QStringLiteral("HOST"));
    SetupValues::addOptions(parser, TraceFields);
    parser.addOption({QStringLiteral("format"), QStringLiteral("table (the default), csv or json."),
                      QStringLiteral("format"), QStringLiteral("table")});
    parser.addOption(outputOption());
    if (!parser.parse(arguments, 1, 1))
        return ExitOk;
    const QString destination = parser.positional().constFirst();
    if (destination.trimmed().isEmpty())
        throw UsageError(QStringLiteral("trace needs a host name or address"));
    const Format format = parseFormat(parser.value(QStringLiteral("format")), false);
    const QString outputPath = parser.value(QStringLiteral("output"));
    refuseOutputOverInput(
        outputPath, {{SetupValues::settingsFile(parser), QStringLiteral("the settings file")}});
    SetupValues setup;
    setup.read(parser, TraceFields);
    Output output(outputPath);
    if (probeIcmpAccess() == IcmpAccess::None)
        throw NoIcmpError(noIcmpText());

    Session session;
    setup.applyTo(session.ping());
    TraceEngine &trace = session.trace();
    QObject::connect(&trace, &TraceEngine::outputLine, &trace, &printStderr);
    QObject::connect(&trace, &TraceEngine::startRefused, &trace, &printError);
    SignalWatcher watcher;
    bool interrupted = false;
    QObject::connect(&watcher, &SignalWatcher::received, &trace, [&](int) {
        interrupted = true;
        trace.Button_TraceCancelClick();
    });

    trace.setDestination(destination);
    trace.Button_TraceClick();
    // Over when Trace is back and the hops' names are all in.
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (trace.isTraceIdle() && !trace.WSocket_Trace()->isLookupPending())
            loop.quit();
    });
    poll.start();
    loop.exec();
    printStderr(QStringLiteral("Last result: ") + trace.statusText());

    const Records records = hopRecords(*trace.rows());
    bool reached = false;
    for (const QList<QJsonValue> &row : records.rows())
        reached = reached || row.value(2).toString() == trace.traceTarget();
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
        document.insert(QStringLiteral("target"), trace.traceTarget());
        document.insert(QStringLiteral("reached"), reached);
        document.insert(QStringLiteral("result"), trace.statusText());
        document.insert(QStringLiteral("hops"), records.objects());
        output.write(QJsonDocument(document).toJson(QJsonDocument::Indented));
        break;
    }
    }
    if (interrupted)
        return ExitBad;
    output.finish();
    return reached ? ExitOk : ExitBad;
}

} // namespace Cli
