// Times a forward walk over 65,536 dotted entries (10.0.0.0 to 10.0.255.255, as the IP
// Generator makes them), each answered inside its start call: on the engine alone, then
// through a click on the DNS button of the real main window (rows, selection, Output pane).
// Usage: bench_dnswalk [rounds]
#include "app/TForm_Main.h"
#include "iplist/HostTableModel.h"
#include "iplist/ListText.h"
#include "lookup/DnsWalk.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int EntryCount = 65536;

QStringList dottedList()
{
    QStringList lines;
    lines.reserve(EntryCount);
    for (int i = 0; i < EntryCount; ++i)
        lines.append(QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256));
    return lines;
}

void fill(HostTableModel &hosts, const QStringList &lines)
{
    ParseInput(lines, hosts.table());
    hosts.ShowIPList();
}

// Milliseconds of one walk on the engine, its lines only counted.
qint64 engineWalk(const QStringList &lines)
{
    HostTableModel hosts;
    fill(hosts, lines);
    DnsWalk walk(hosts);
    int count = 0;
    QObject::connect(&walk, &DnsWalk::outputLines, &walk,
                     [&count](const QStringList &lines) { count += lines.size(); });
    QElapsedTimer clock;
    clock.start();
    walk.Button_DNSClick();
    const qint64 ms = clock.elapsed();
    if (walk.isRunning() || count != EntryCount)
        std::fprintf(stderr, "engine walk did not finish inside the call (%d lines)\n", count);
    return ms;
}

// Milliseconds of one click on the window's DNS button.
qint64 windowWalk(const QStringList &lines, const QString &folder)
{
    TForm_Main form(folder);
    form.PageControl->setCurrentWidget(form.TabSheet_Ping);
    form.show();
    fill(*form.Hosts, lines);
    form.RichEdit_Output->clear();
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    form.Button_DNS->click();
    const qint64 ms = clock.elapsed();
    const int outputLines = form.RichEdit_Output->document()->blockCount();
    if (form.Dns->isRunning() || outputLines != EntryCount)
        std::fprintf(stderr, "window walk did not finish inside the click (%d lines)\n",
                     outputLines);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir folder;
    const QStringList lines = dottedList();

    std::printf("forward walk over %d dotted entries, %d rounds (ms)\n", EntryCount, rounds);
    for (int round = 1; round <= rounds; ++round) {
        const qint64 engine = engineWalk(lines);
        const qint64 window = windowWalk(lines, folder.path());
        std::printf("round %d: engine %lld, window click %lld\n", round,
                    static_cast<long long>(engine), static_cast<long long>(window));
    }
    return 0;
}
