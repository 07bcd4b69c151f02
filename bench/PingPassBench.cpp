// One "1 x Ping" pass over a long list of loopback hosts, driven through the real main
// window's controls (offscreen): the pass's wall time, the peak memory, and how late the
// window thread's timers ran during the pass (how long the window did not respond).
//
//   vexmar_bench_pingpass [hosts] [threads] [per] [timeout-ms] [passes]
//
// Hosts are 127.1.0.0 upwards. Meant to run in a network namespace of its own (see
// ping-pass.sh), where every one of them is the namespace's own loopback.
#include "app/TForm_Main.h"
#include "common/HandOver.h"
#include "common/ui/RxSpinEdit.h"
#include "iplist/HostTableModel.h"
#include "iplist/ListText.h"
#include "ping/PingRun.h"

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
#include <sys/resource.h>

namespace {

int argument(int argc, char **argv, int index, int fallback)
{
    return argc > index ? std::atoi(argv[index]) : fallback;
}

// The worst lateness of a repeating timer: the longest gap between two of its ticks beyond
// its interval.
class Lateness
{
public:
    explicit Lateness(int intervalMs) : m_interval(intervalMs) {}
    void restart()
    {
        m_clock.start();
        m_worst = 0;
    }
    void tick()
    {
        const qint64 gap = m_clock.restart();
        m_worst = std::max(m_worst, gap - m_interval);
    }
    qint64 worst() const { return m_worst; }

private:
    qint64 m_interval;
    QElapsedTimer m_clock;
    qint64 m_worst = 0;
};

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int hosts = std::clamp(argument(argc, argv, 1, 65536), 2, 65536);
    const int threads = argument(argc, argv, 2, 128);
    const int per = argument(argc, argv, 3, 4);
    const int timeoutMs = argument(argc, argv, 4, 1000);
    const int passes = std::max(1, argument(argc, argv, 5, 3));

    QApplication app(argc, argv);
    HandOverHub::install();
    QTemporaryDir folder;
    TForm_Main form(folder.path());
    form.PageControl->setCurrentWidget(form.TabSheet_Ping);
    form.show();

    QElapsedTimer clock;
    clock.start();
    QStringList lines;
    lines.reserve(hosts);
    for (int i = 0; i < hosts; ++i)
        lines << QStringLiteral("127.1.%1.%2").arg(i >> 8).arg(i & 255);
    form.RichEdit_Input->setPlainText(lines.join(u'\n'));
    ParseInput(form.RichEdit_Input->toPlainText().split(u'\n'), form.Hosts->table());
    form.Hosts->ShowIPList();
    QCoreApplication::processEvents();
    std::printf("list of %d hosts loaded and shown in %.2f s\n", form.Hosts->hostCount(),
                clock.elapsed() / 1000.0);

    form.RxSpinEdit_Threads->setValue(threads);
    form.RxSpinEdit_Per->setValue(per);
    form.RxSpinEdit_TimeOut->setValue(timeoutMs);
    PingRun &run = *form.Ping;
    std::printf("threads %d, per %d, timeout %d ms\n", run.params().Threads, run.params().Per,
                run.params().TimeOut);

    Lateness second(1000);
    QObject::connect(&run.refreshTimer(), &QTimer::timeout, &app, [&] { second.tick(); });
    Lateness fine(10);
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
    QObject::connect(&run, &PingRun::liveWorkersChanged, &app, [&](int live) {
        if (live == 0)
            workersEndedMs = clock.elapsed();
    });

    QList<double> passSeconds;
    qint64 worstSecond = 0;
    qint64 worstFine = 0;
    for (int pass = 1; pass <= passes; ++pass) {
        workersEndedMs = -1;
        // The one-second timer's phase is left as it is: the user's click comes at any time.
        second.restart();
        fine.restart();
        fineTimer.start();
        clock.restart();
        form.Button_1Ping->click();
        const qint64 startMs = clock.elapsed();
        loop.exec();
        const qint64 idleMs = clock.elapsed();
        fineTimer.stop();
        int good = 0;
        for (int row = 0; row < form.Hosts->rowCount(); ++row)
            good += form.Hosts->rowImage(row) == HostTableModel::GoodImage;
        std::printf("pass %d: workers ended after %.3f s, idle after %.3f s (start took %.3f s); "
                    "%d of %d rows good; worst lateness: 1 s timer %lld ms, 10 ms timer %lld "
                    "ms\n",
                    pass, workersEndedMs / 1000.0, idleMs / 1000.0, startMs / 1000.0, good,
                    form.Hosts->hostCount(), static_cast<long long>(second.worst()),
                    static_cast<long long>(fine.worst()));
        std::fflush(stdout);
        passSeconds << workersEndedMs / 1000.0;
        worstSecond = std::max(worstSecond, second.worst());
        worstFine = std::max(worstFine, fine.worst());
    }
    std::sort(passSeconds.begin(), passSeconds.end());
    // One line for the script to read.
    std::printf("summary: median_pass_s=%.3f tick_late_ms=%lld fine_late_ms=%lld peak_rss_kb=%ld\n",
                passSeconds[passSeconds.size() / 2], static_cast<long long>(worstSecond),
                static_cast<long long>(worstFine), peakRssKb());
    return 0;
}
