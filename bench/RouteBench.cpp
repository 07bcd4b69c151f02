// The watched route through the real main window (offscreen): the Trace tab with Repeat over a
// route for some seconds, a round every interval; how long a click waited for the window
// meanwhile, the program's processor time and its peak memory.
//
//   bench_route DESTINATION [seconds, default 60] [interval ms, default 1000]
//
// Meant to run as root inside the client namespace of a route that bench/route.sh builds.
#include "app/TForm_Main.h"
#include "bench/BenchSupport.h"
#include "common/HandOver.h"
#include "common/ProcessMemory.h"
#include "trace/RouteWatch.h"
#include "trace/TraceEngine.h"
#include "trace/ui/TraceController.h"
#include "trace/ui/TraceTab.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    ProcessMemory::setUp(); // as the program does first
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_route DESTINATION [seconds] [interval ms]\n");
        return 2;
    }
    const QString destination = QString::fromLocal8Bit(argv[1]);
    const int seconds = std::clamp(Bench::argument(argc, argv, 2, 60), 1, 24 * 3600);
    const int intervalMs = std::clamp(Bench::argument(argc, argv, 3, 1000),
                                      RouteWatch::MinIntervalMs, RouteWatch::MaxIntervalMs);

    QApplication app(argc, argv);
    HandOverHub::install();
    QTemporaryDir folder;
    TForm_Main form(folder.path());
    if (!Bench::showStarted(form))
        return 1;
    TraceTab &tab = *form.TabSheet_Trace;
    TraceEngine &engine = *tab.controller()->engine();
    form.PageControl->setCurrentWidget(&tab);
    tab.CheckBox_TraceRepeat->click();
    tab.SpinBox_RouteInterval->setValue(intervalMs / 1000.0);
    tab.Edit_Trace->setEditText(destination);
    // The route's view and graph are drawn at each round, as a user watching it sees them.
    tab.ListView_Route->selectRow(0);

    const double cpuBefore = Bench::processCpuSeconds();
    Bench::ClickProbe probe;
    // The window's own event loop runs meanwhile, idle between its events as it is for a user.
    QEventLoop watching;
    QTimer::singleShot(seconds * 1000, &watching, &QEventLoop::quit);
    tab.Button_Trace->click();
    watching.exec();
    tab.Button_TraceCancel->click();
    QEventLoop ending;
    QObject::connect(&engine, &TraceEngine::traceEnded, &ending, &QEventLoop::quit);
    QTimer::singleShot(30000, &ending, &QEventLoop::quit);
    if (!engine.isTraceIdle())
        ending.exec();
    const double cpu = Bench::processCpuSeconds() - cpuBefore;
    const RouteStats &stats = engine.route().stats();
    const HopStats *last = stats.hop(int(stats.hops().size()));
    std::printf("window: %d rounds over %d hops in %d s, the destination %s; worst click wait "
                "%.0f ms (%s)\n",
                stats.rounds(), int(stats.hops().size()), seconds,
                last && last->isDestination() ? "answered" : "did not answer", probe.worstMs(),
                qPrintable(probe.worstCause()));
    std::printf("summary: rounds=%d hops=%d click_ms=%.0f cpu_s=%.2f peak_rss_kb=%ld\n",
                stats.rounds(), int(stats.hops().size()), probe.worstMs(), cpu, Bench::peakRssKb());
    return engine.isTraceIdle() ? 0 : 1;
}
