// Drives the IP Generator tab of the real main window through its buttons: Generate over
// x.y.0.0 to x.y.255.255 (65,536 addresses), then ">> Input  " of its lines. Prints the wall
// time of each and the longest the window went without serving a 10 ms timer.
#include "app/TForm_Main.h"
#include "common/ui/RxSpinEdit.h"
#include "generator/ui/GeneratorController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

struct Figures
{
    double seconds = 0;
    double cpuSeconds = 0; // the process's, so that a busy machine shows apart from slow code
    double worstGapMs = 0;
};

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Runs the command with a 10 ms timer beside it; the timer's ticks are served only when the
// command pumps, so the longest gap between two of them is how long the window was deaf.
Figures measure(const std::function<void()> &command)
{
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 worstGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        const qint64 now = clock.nsecsElapsed();
        worstGap = std::max(worstGap, now - lastTick);
        lastTick = now;
    });
    const double cpuStart = processCpuSeconds();
    clock.start();
    ticker.start();
    command();
    const qint64 end = clock.nsecsElapsed();
    const double cpu = processCpuSeconds() - cpuStart;
    ticker.stop();
    // The stretch after the last tick counts as well.
    worstGap = std::max(worstGap, end - lastTick);
    return {static_cast<double>(end) / 1e9, cpu, static_cast<double>(worstGap) / 1e6};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = args.size() > 1 ? args[1].toInt() : 3;
    const int lastThird = args.size() > 2 ? args[2].toInt() : 255;

    QTemporaryDir folder;
    TForm_Main form(folder.path());
    form.PageControl->setCurrentWidget(form.TabSheet_Gen);
    form.show();
    QApplication::setActiveWindow(&form);
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200)
        QApplication::processEvents();

    // 10.20.0.0 up to 10.20.lastThird.255; nothing is sent anywhere.
    const int values[] = {10, 20, 0, 0, lastThird, 255};
    RxSpinEdit *fields[] = {form.RxSpinEdit1, form.RxSpinEdit2, form.RxSpinEdit3,
                            form.RxSpinEdit4, form.RxSpinEdit5, form.RxSpinEdit6};
    for (int i = 0; i < 6; ++i)
        fields[i]->setValue(values[i]);

    std::vector<Figures> generates, inputs;
    std::printf("addresses %d, runs %d\n", (lastThird + 1) * 256, runs);
    for (int run = 1; run <= runs; ++run) {
        form.PageControl->setCurrentWidget(form.TabSheet_Gen);
        form.Button1->click();
        const Figures generate = measure([&] { form.Button3->click(); });
        const int lines = form.generator()->paneLineCount();
        const Figures input = measure([&] { form.Button4->click(); });
        const bool shown = form.PageControl->currentWidget() == form.TabSheet_Input;
        const int inputLines = form.RichEdit_Input->document()->blockCount();
        std::printf("run %d: Generate %.2f s (cpu %.2f s, worst gap %.1f ms, %d lines); "
                    ">> Input %.2f s (cpu %.2f s, worst gap %.1f ms, %d lines, Input tab %s)\n",
                    run, generate.seconds, generate.cpuSeconds, generate.worstGapMs, lines,
                    input.seconds, input.cpuSeconds, input.worstGapMs, inputLines,
                    shown ? "shown" : "NOT shown");
        std::fflush(stdout);
        generates.push_back(generate);
        inputs.push_back(input);
    }
    const auto medians = [](const std::vector<Figures> &all) {
        std::vector<double> wall, cpu, gap;
        for (const Figures &f : all) {
            wall.push_back(f.seconds);
            cpu.push_back(f.cpuSeconds);
            gap.push_back(f.worstGapMs);
        }
        return Figures{median(wall), median(cpu), median(gap)};
    };
    const Figures generate = medians(generates);
    const Figures input = medians(inputs);
    std::printf("median: Generate %.2f s (cpu %.2f s, worst gap %.1f ms); "
                ">> Input %.2f s (cpu %.2f s, worst gap %.1f ms)\n",
                generate.seconds, generate.cpuSeconds, generate.worstGapMs, input.seconds,
                input.cpuSeconds, input.worstGapMs);
    return 0;
}
