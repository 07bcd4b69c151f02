// One "1 x Ping" pass over a long list of loopback hosts, driven through the real main
// window's controls (offscreen): the pass's wall time, the peak memory, and how late the
// window thread's timers ran during the pass (how long the window did not respond).
//
//   vexmar_bench_pingpass [hosts] [threads] [per] [timeout-ms] [passes]
//
// Hosts are 127.1.0.0 upwards. Meant to run in a network namespace of its own (see
// ping-pass.sh), where every one of them is the namespace's own loopback.
#include "app/TForm_Main.h"
#include "bench/BenchSupport.h"
#include "common/HandOver.h"
#include "common/ProcessMemory.h"
#include "common/ui/RxSpinEdit.h"
#include "documents/ui/InputTab.h"
#include "iplist/HostTableModel.h"
#include "iplist/ListText.h"
#include "ping/RunController.h"
#include "ping/ui/PingTab.h"
#include "ping/ui/SetupTab.h"
#include "session/Session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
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
    const int hosts = std::clamp(Bench::argument(argc, argv, 1, 65536), 2, 65536);
    const int threads = Bench::argument(argc, argv, 2, 128);
    const int per = Bench::argument(argc, argv, 3, 4);
    const int timeoutMs = Bench::argument(argc, argv, 4, 1000);
    const int passes = std::max(1, Bench::argument(argc, argv, 5, 3));

    QApplication app(argc, argv);
    HandOverHub::install();
    QTemporaryDir folder;
    TForm_Main form(folder.path());
    if (!Bench::showStarted(form))
        return 1;
    form.PageControl->setCurrentWidget(form.TabSheet_Ping);

    QElapsedTimer clock;
    clock.start();
    form.TabSheet_Input->RichEdit_Input->setPlainText(Bench::loopbackHosts(hosts).join(u'\n'));
    ParseInput(form.TabSheet_Input->RichEdit_Input->toPlainText().split(u'\n'),
               form.session().hosts());
    QCoreApplication::processEvents();
    std::printf("list of %d hosts loaded and shown in %.2f s\n", form.session().hosts().hostCount(),
                clock.elapsed() / 1000.0);

    form.TabSheet_Setup->RxSpinEdit_Threads->setValue(threads);
    form.TabSheet_Setup->RxSpinEdit_Per->setValue(per);
    form.TabSheet_Setup->RxSpinEdit_TimeOut->setValue(timeoutMs);
    RunController &run = form.session().ping();
    std::printf("threads %d, per %d, timeout %d ms\n", run.params().Threads, run.params().Per,
                run.params().TimeOut);

    Bench::Lateness second(1000);
    QObject::connect(&run.refreshTimer(), &QTimer::timeout, &app, [&] { second.tick(); });
    Bench::Lateness fine(10);
    QTimer fineTimer;
    fineTimer.setTimerType(Qt::PreciseTimer);
    fineTimer.setInterval(10);
    QEventLoop loop;
    QObject::connect(&fineTimer, &QTimer::timeout, &app, [&] {
        fine.tick();
        if (run.isIdle())
            loop.quit();
    });
    // The pass's workers have all ended when the count last falls to 0 (it can touch 0
    // earlier, between two creations, when the first workers end before the last start).
    qint64 workersEndedMs = -1;
    QObject::connect(&run, &RunController::liveWorkersChanged, &app, [&](int live) {
        if (live == 0)
            workersEndedMs = clock.elapsed();
    });

    Bench::ClickProbe probe;
    std::vector<double> passSeconds;
    double worstClick = 0;
    qint64 worstSecond = 0;
    qint64 worstFine = 0;
    for (int pass = 1; pass <= passes; ++pass) {
        workersEndedMs = -1;
        // The one-second timer's phase is left as it is: the user's click comes at any time.
        second.restart();
        fine.restart();
        fineTimer.start();
        probe.restart();
        clock.restart();
        form.TabSheet_Ping->Button_1Ping->click();
        const qint64 startMs = clock.elapsed();
        loop.exec();
        const qint64 idleMs = clock.elapsed();
        fineTimer.stop();
        QCoreApplication::processEvents();
        const double click = probe.worstMs();
        int good = 0;
        for (int row = 0; row < form.TabSheet_Ping->Hosts->rowCount(); ++row)
            good += form.TabSheet_Ping->Hosts->rowImage(row) == HostTableModel::GoodImage;
        std::printf("pass %d: workers ended after %.3f s, idle after %.3f s (start took %.3f s); "
                    "%d of %d rows good; worst lateness: 1 s timer %lld ms, 10 ms timer %lld "
                    "ms; worst click wait %.0f ms\n",
                    pass, workersEndedMs / 1000.0, idleMs / 1000.0, startMs / 1000.0, good,
                    form.session().hosts().hostCount(), static_cast<long long>(second.worst()),
                    static_cast<long long>(fine.worst()), click);
        std::fflush(stdout);
        passSeconds.push_back(workersEndedMs / 1000.0);
        worstClick = std::max(worstClick, click);
        worstSecond = std::max(worstSecond, second.worst());
        worstFine = std::max(worstFine, fine.worst());
    }
    // One line for the script to read.
    std::printf("summary: median_pass_s=%.3f tick_late_ms=%lld fine_late_ms=%lld "
                "click_ms=%.0f peak_rss_kb=%ld\n",
                Bench::median(passSeconds), static_cast<long long>(worstSecond),
                static_cast<long long>(worstFine), worstClick, Bench::peakRssKb());
    return 0;
}
