// Nonstop pinging over a long list of loopback hosts for many minutes, driven through the real
// main window (offscreen), with a forward DNS walk over the list and a trace to loopback in
// between (the Output pane cleared before each walk). Samples the resident memory and the Pings
// counter each minute and prints how much the memory grew and how steady the visit rate stayed.
//
//   bench_soak [minutes] [hosts]
//
// Hosts are 127.1.0.0 upwards. Meant to run in a network namespace of its own (see soak.sh),
// where every one of them is the namespace's own loopback.
#include "app/OutputTab.h"
#include "app/TForm_Main.h"
#include "bench/BenchSupport.h"
#include "common/HandOver.h"
#include "common/ProcessMemory.h"
#include "common/ui/PanelBar.h"
#include "common/ui/RxSpinEdit.h"
#include "iplist/HostTableModel.h"
#include "iplist/ListText.h"
#include "lookup/DnsWalk.h"
#include "ping/RunController.h"
#include "ping/ui/PingTab.h"
#include "ping/ui/SetupTab.h"
#include "session/Session.h"
#include "trace/TraceEngine.h"
#include "trace/ui/TraceController.h"
#include "trace/ui/TraceTab.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv)
{
    ProcessMemory::setUp(); // as the program does first
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int minutes = std::max(2, Bench::argument(argc, argv, 1, 60));
    const int hosts = std::clamp(Bench::argument(argc, argv, 2, 65536), 2, 65536);

    QApplication app(argc, argv);
    HandOverHub::install();
    QTemporaryDir folder;
    TForm_Main form(folder.path());
    if (!Bench::showStarted(form))
        return 1;
    form.PageControl->setCurrentWidget(form.TabSheet_Ping);

    ParseInput(Bench::loopbackHosts(hosts), form.session().hosts());
    QCoreApplication::processEvents();

    form.TabSheet_Setup->RxSpinEdit_Threads->setValue(128);
    form.TabSheet_Setup->RxSpinEdit_Per->setValue(4);
    form.TabSheet_Setup->RxSpinEdit_TimeOut->setValue(1000);
    form.TabSheet_Setup->CheckBox_Nonstop->setChecked(true);
    RunController &run = form.session().ping();
    form.TabSheet_Ping->CheckBox_Ping->click();
    std::printf("soak: %d minutes, %d hosts, Test Nonstop, threads %d, per %d, timeout %d ms; "
                "pinging %s\n",
                minutes, form.session().hosts().hostCount(), run.params().Threads, run.params().Per,
                run.params().TimeOut, run.isPingChecked() ? "on" : "OFF");
    std::fflush(stdout);

    // The worst lateness of the window's one-second timer within each minute.
    QElapsedTimer tickClock;
    tickClock.start();
    qint64 worstLate = 0;
    QObject::connect(&run.refreshTimer(), &QTimer::timeout, &app,
                     [&] { worstLate = std::max(worstLate, tickClock.restart() - 1000); });

    TraceEngine &trace = *form.TabSheet_Trace->controller()->engine();
    std::vector<long> rss;
    std::vector<double> rates;
    int walks = 0, traces = 0;
    int lastVisits = run.visitCount();
    QElapsedTimer clock;
    clock.start();
    qint64 lastSampleMs = 0;
    int minute = 0;
    QTimer everyMinute;
    everyMinute.setInterval(60 * 1000);
    QObject::connect(&everyMinute, &QTimer::timeout, &app, [&] {
        ++minute;
        const qint64 now = clock.elapsed();
        const int visits = run.visitCount();
        const double rate = (visits - lastVisits) * 1000.0 / double(now - lastSampleMs);
        lastVisits = visits;
        lastSampleMs = now;
        rss.push_back(Bench::rssKb());
        rates.push_back(rate);
        std::printf("minute %3d: rss %ld kB, visits %d (%.0f /s), live workers %d, worst 1 s "
                    "timer lateness %lld ms, Pings panel %s\n",
                    minute, rss.back(), visits, rate, run.liveWorkers(),
                    static_cast<long long>(worstLate),
                    qPrintable(form.TabSheet_Ping->StatusBar_Ping->panelText(5)));
        std::fflush(stdout);
        worstLate = 0;
        if (minute >= minutes) {
            QCoreApplication::quit();
            return;
        }
        // Every other minute a walk or a trace, in turn, while the pool goes on pinging.
        if (minute % 4 == 1 && form.session().lookups().isDnsEnabled()) {
            // The Output pane keeps every walk's 65,536 lines until the user clears it, as
            // a user of a long run would before each walk; what stays is what the run holds.
            form.TabSheet_Output->Button6->click();
            form.TabSheet_Ping->Button_DNS->click();
            ++walks;
        } else if (minute % 4 == 3 && trace.isTraceIdle()) {
            form.TabSheet_Trace->Edit_Trace->setCurrentText(QStringLiteral("127.0.0.1"));
            form.TabSheet_Trace->Button_Trace->click();
            ++traces;
        }
    });
    everyMinute.start();
    QApplication::exec();

    form.TabSheet_Ping->CheckBox_Ping->click();
    QElapsedTimer stopping;
    stopping.start();
    while (!run.isIdle() && stopping.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    // The first minute fills the caches and the table's texts, the first walk (at its end)
    // the Output pane, which then holds one walk's lines: growth counts from minute 2.
    const std::size_t first = rss.size() > 2 ? 1 : 0;
    const long base = rss[first];
    const long peak = *std::max_element(rss.begin(), rss.end());
    const double growth = 100.0 * double(rss.back() - base) / double(base);
    const std::vector<double> steadyRates(rates.begin() + 1, rates.end());
    const double rateMedian = Bench::median(steadyRates);
    const auto [low, high] = std::minmax_element(steadyRates.begin(), steadyRates.end());
    std::printf("summary: minutes=%d rss_minute%zu_kb=%ld rss_last_kb=%ld rss_peak_kb=%ld "
                "growth_pct=%.1f growth_kb_per_hour=%.0f visit_rate_median=%.0f "
                "visit_rate_min=%.0f visit_rate_max=%.0f walks=%d traces=%d stopped=%s\n",
                minutes, first + 1, base, rss.back(), peak, growth,
                double(rss.back() - base) * 60.0 /
                    double(std::max<std::size_t>(1, rss.size() - 1 - first)),
                rateMedian, *low, *high, walks, traces, run.isIdle() ? "yes" : "no");
    return 0;
}
