// vexmar-cli: the engine of Vexmar from the command line, without widgets.
#include "cli/ListCommands.h"
#include "cli/PingCommand.h"
#include "cli/SignalWatcher.h"
#include "cli/TraceCommand.h"
#include "cli/VexmarCliCommandLine.h"
#include "common/HandOver.h"
#include "common/ProcessMemory.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

const char *const Usage =
    "Usage: vexmar-cli COMMAND [options] [arguments]\n"
    "\n"
    "Vexmar's network checks from the command line, on the same engine and settings file as "
    "the window.\n"
    "\n"
    "Commands:\n"
    "  ping LIST.IP      ping every host of a list file once, repeatedly or nonstop; rows as a\n"
    "                    table, CSV, JSON or JSON lines; metrics for Prometheus\n"
    "  dns LIST.IP       look up every host's name; print the list with the addresses found\n"
    "  revdns LIST.IP    look up every host's address; print the list with the names found\n"
    "  trace HOST        the route to a host, hop by hop, with the hops' names; with\n"
    "                    --cycles or --nonstop watched round after round, per hop its\n"
    "                    loss and round trips as mtr --report gives them\n"
    "  generate          a list of addresses over a range or a subnet\n"
    "\n"
    "Each command has --help. Exit status: 0 all good, 1 something bad (a host, a lookup, the\n"
    "route), 2 a usage error or a list that cannot be read, 3 ICMP is not permitted here.\n";

} // namespace

int main(int argc, char *argv[])
{
    // Before any thread exists, so that every thread inherits them.
    ProcessMemory::setUp();
    Cli::SignalWatcher::blockSignals();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vexmar-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VEXMAR_VERSION));
    HandOverHub::install();

    QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString command = arguments.isEmpty() ? QString() : arguments.takeFirst();
    try {
        if (command == u"ping")
            return Cli::runPing(arguments);
        if (command == u"dns" || command == u"revdns")
            return Cli::runLookups(arguments, command == u"dns");
        if (command == u"trace")
            return Cli::runTrace(arguments);
        if (command == u"generate")
            return Cli::runGenerate(arguments);
        if (command == u"--help" || command == u"-h" || command == u"help") {
            std::fputs(Usage, stdout);
            return Cli::ExitOk;
        }
        if (command == u"--version") {
            std::printf("vexmar-cli %s\n", VEXMAR_VERSION);
            return Cli::ExitOk;
        }
        throw Cli::UsageError(
            command.isEmpty()
                ? QStringLiteral("no command given (see vexmar-cli --help)")
                : QStringLiteral("unknown command '%1' (see vexmar-cli --help)").arg(command));
    } catch (const Cli::CommandError &e) {
        Cli::printError(e.message());
        return e.status();
    }
}
