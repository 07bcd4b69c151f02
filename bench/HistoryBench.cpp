// The history at full size, through the real main window (offscreen): passes over a long list
// of loopback hosts nonstop for some minutes with the history kept or not; the passes' times,
// how late a 1 s timer and a click on the window came meanwhile, the peak memory, and the
// history file's size against its limit.
//
//   bench_history on|off [hosts] [minutes] [threads]
//
// Meant to run as root in a network namespace of its own that holds only its loopback (see
// history.sh): the hosts are 127.1.0.0 upwards.
#include "app/TForm_Main.h"
#include "bench/BenchSupport.h"
#include "common/HandOver.h"
#include "common/ProcessMemory.h"
#include "common/ui/RxSpinEdit.h"
#include "history/History.h"
#include "history/ui/HistoryPane.h"
#include "iplist/ListText.h"
#include "ping/RunController.h"
#include "ping/ui/PingTab.h"
#include "ping/ui/SetupTab.h"
#include "session/Session.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

qint64 logBytes(const QString &path)
{
    return QFileInfo(path + QStringLiteral("-wal")).size();
}

qint64 fileBytes(const QString &path)
{
    return QFileInfo(path).size() + logBytes(path);
}

} // namespace

int main(int argc, char **argv)
{
    ProcessMemory::setUp(); // as the program does first
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool keeping = argc < 2 || qstrcmp(argv[1], "off") != 0;
    const int hosts = std::clamp(Bench::argument(argc, argv, 2, 65536), 2, 65536);
    const int minutes = std::clamp(Bench::argument(argc, argv, 3, 10), 1, 24 * 60);
    const int threads = Bench::argument(argc, argv, 4, 128);

    // Nothing of the bench's lands in the user's folders.
    QTemporaryDir folder;
    qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", folder.filePath(QStringLiteral("config")).toLocal8Bit());
    QApplication app(argc, argv);
    HandOverHub::install();
    TForm_Main form(folder.path());
    const QString path = folder.filePath(QStringLiteral("history.db"));
    form.history().setPath(path);
    if (!Bench::showStarted(form))
        return 1;
    form.PageControl->setCurrentWidget(form.TabSheet_Ping);
    form.Panel_History->CheckBox_History->setChecked(keeping);
    const qint64 limitBytes = qint64(form.Panel_History->SpinEdit_HistoryLimit->value()) << 20;
    ParseInput(Bench::loopbackHosts(hosts), form.session().hosts());
    form.TabSheet_Setup->RxSpinEdit_Threads->setValue(threads);
    form.TabSheet_Setup->RxSpinEdit_Per->setValue(1);
    form.TabSheet_Setup->RxSpinEdit_TimeOut->setValue(1000);
    form.TabSheet_Setup->CheckBox_Nonstop->click();
    QCoreApplication::processEvents();

    // The file with its log, looked at every second while the passes go on.
    qint64 peakFileBytes = 0;
    QTimer sizes;
    QObject::connect(&sizes, &QTimer::timeout,
                     [&] { peakFileBytes = std::max(peakFileBytes, fileBytes(path)); });
    sizes.start(1000);
    // A pass of 65,536 loopback hosts takes seconds: a cap far above what the time allows.
    const double cpuBefore = Bench::processCpuSeconds();
    const Bench::NonstopPasses run =
        Bench::runNonstop(form, minutes * 60 * 20, qint64(minutes) * 60000, 1000);
    // The first pass brings the list in; it is not counted.
    std::vector<double> counted(run.seconds.begin() + std::min<size_t>(1, run.seconds.size()),
                                run.seconds.end());
    // What the writer still holds goes into the file before it is measured.
    HistoryStore &store = form.history().store();
    const quint64 queued = store.lastQueued();
    store.flushSoon();
    QElapsedTimer wait;
    wait.start();
    while (store.lastWritten() < queued && wait.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    sizes.stop();
    peakFileBytes = std::max(peakFileBytes, fileBytes(path));
    std::printf("history %s: %zu passes in %d min, median %.3f s; worst click wait %.0f ms, "
                "1 s timer late %lld ms; peak RSS %.1f MB; file %.1f MB (its log %.1f MB) of "
                "%lld MB, at most %.1f MB during the run; %lld visits dropped\n",
                keeping ? "on" : "off", run.seconds.size(), minutes, Bench::median(counted),
                run.worstClickMs, static_cast<long long>(run.worstLateMs),
                Bench::peakRssKb() / 1024.0, fileBytes(path) / 1048576.0,
                logBytes(path) / 1048576.0, static_cast<long long>(limitBytes >> 20),
                peakFileBytes / 1048576.0, static_cast<long long>(store.droppedVisits()));
    std::printf("worst click: %s\n", qPrintable(run.worstClickCause));
    const double processCpu = Bench::processCpuSeconds() - cpuBefore;
    const double writerCpu = Bench::threadCpuSeconds("HistoryWriter");
    std::printf("processor time: %.1f s, of which the history's writer %.1f s (%.1f %%)\n",
                processCpu, writerCpu, processCpu > 0 ? 100 * writerCpu / processCpu : 0.0);
    std::printf("summary: history=%s median_pass_s=%.3f click_ms=%.0f timer_late_ms=%lld "
                "peak_rss_kb=%ld file_bytes=%lld log_bytes=%lld peak_file_bytes=%lld "
                "limit_bytes=%lld dropped=%lld\n",
                keeping ? "on" : "off", Bench::median(counted), run.worstClickMs,
                static_cast<long long>(run.worstLateMs), Bench::peakRssKb(),
                static_cast<long long>(fileBytes(path)), static_cast<long long>(logBytes(path)),
                static_cast<long long>(peakFileBytes), static_cast<long long>(limitBytes),
                static_cast<long long>(store.droppedVisits()));
    return 0;
}
