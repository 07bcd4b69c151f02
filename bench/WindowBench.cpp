// The window's long commands over 65,536 entries, driven through the real main window's
// controls (offscreen), each several times: Open of a 65,536-host list until its rows are
// drawn; Generate of 65,536 addresses and ">> Input  " of those lines on the IP Generator
// tab; a forward DNS walk over 65,536 dotted entries (answered by the resolver itself, nothing
// leaves the program); ">> Input  " of the Ping view's 65,536 rows. For each: the wall time,
// the processor time and the longest a posted click waited for the window.
//
//   bench_window [runs] [command,command,...]   (all of them by default)
#include "app/OutputTab.h"
#include "app/TForm_Main.h"
#include "bench/BenchSupport.h"
#include "common/HandOver.h"
#include "common/ProcessMemory.h"
#include "common/TextCodec.h"
#include "common/ui/RxSpinEdit.h"
#include "documents/DocumentDialogs.h"
#include "documents/ListDocument.h"
#include "documents/ui/InputTab.h"
#include "generator/ui/GeneratorController.h"
#include "generator/ui/GeneratorTab.h"
#include "iplist/HostTableModel.h"
#include "iplist/ListText.h"
#include "iplist/ui/HostListView.h"
#include "lookup/DnsWalk.h"
#include "ping/ui/PingTab.h"
#include "session/Session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

namespace {

constexpr int Entries = 65536;

// Answers every file dialog with one path; asks nothing else.
class FixedDialogs : public DocumentDialogs
{
public:
    explicit FixedDialogs(QString path) : m_path(std::move(path)) {}
    Answer askYesNoCancel(const QString &) override { return Answer::No; }
    void tell(const QString &) override {}
    std::optional<QString> chooseFileToOpen(const QString &) override { return m_path; }
    std::optional<QString> chooseFileToSave(const QString &) override { return std::nullopt; }
    void showError(const QString &text) override
    {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }

private:
    QString m_path;
};

QStringList hostLines()
{
    QStringList lines;
    lines.reserve(Entries);
    for (int i = 0; i < Entries; ++i)
        lines.append(QStringLiteral("host-%1.lan = 10.1.%2.%3 ; floor %4, desk %5")
                         .arg(i)
                         .arg(i / 256)
                         .arg(i % 256)
                         .arg(i / 1000)
                         .arg(i % 1000));
    return lines;
}

QStringList dottedLines()
{
    QStringList lines;
    lines.reserve(Entries);
    for (int i = 0; i < Entries; ++i)
        lines.append(QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256));
    return lines;
}

struct Figures
{
    std::vector<double> wall, cpu;
    double worstClickMs = 0;
};

// One run of command with the click probe beside it. The command is a click on the window;
// done tells when what it started has ended (most end inside the click).
bool chosen = true;

void measure(Figures &figures, Bench::ClickProbe &probe, const std::function<void()> &command,
             const std::function<bool()> &done = {})
{
    if (!chosen)
        return;
    QApplication::processEvents();
    probe.restart();
    QElapsedTimer clock;
    const double cpuStart = Bench::processCpuSeconds();
    clock.start();
    command();
    while (done && !done())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    figures.wall.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    figures.cpu.push_back(Bench::processCpuSeconds() - cpuStart);
    // A click still waiting when the command ended is answered now, with its full wait.
    QApplication::processEvents();
    figures.worstClickMs = std::max(figures.worstClickMs, probe.worstMs());
}

void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char **argv)
{
    ProcessMemory::setUp(); // as the program does first
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    HandOverHub::install();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("Big.IP"));
    QString error;
    if (!TextCodec::writeLinesFile(file, hostLines(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QStringList dotted = dottedLines();

    TForm_Main form(folder.path());
    FixedDialogs dialogs(file);
    form.TabSheet_Input->document().setDialogs(dialogs);
    if (!Bench::showStarted(form))
        return 1;
    Bench::ClickProbe probe;
    settle(200);

    // 10.20.0.0 up to 10.20.255.255 on the generator; nothing is sent anywhere.
    const int values[] = {10, 20, 0, 0, 255, 255};
    RxSpinEdit *fields[] = {form.TabSheet_Gen->RxSpinEdit1, form.TabSheet_Gen->RxSpinEdit2,
                            form.TabSheet_Gen->RxSpinEdit3, form.TabSheet_Gen->RxSpinEdit4,
                            form.TabSheet_Gen->RxSpinEdit5, form.TabSheet_Gen->RxSpinEdit6};
    for (int i = 0; i < 6; ++i)
        fields[i]->setValue(values[i]);

    std::map<QString, Figures> all;
    const QStringList order = {QStringLiteral("open"), QStringLiteral("generate"),
                               QStringLiteral("gen_to_input"), QStringLiteral("dns_walk"),
                               QStringLiteral("list_to_input")};
    const QStringList only = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(u',') : order;
    const auto pick = [&](const QString &key) -> Figures & {
        // ">> Input  " of the generator needs its lines.
        chosen = only.contains(key) || (key == QStringLiteral("generate") &&
                                        only.contains(QStringLiteral("gen_to_input")));
        return all[key];
    };
    for (int run = 1; run <= runs; ++run) {
        form.PageControl->setCurrentWidget(form.TabSheet_Ping);
        measure(pick(QStringLiteral("open")), probe, [&] {
            form.ToolButton2->click();
            form.repaint();
        });
        const int openRows = form.TabSheet_Ping->ListView->model()->rowCount();

        form.PageControl->setCurrentWidget(form.TabSheet_Gen);
        form.TabSheet_Gen->Button1->click();
        settle(50);
        measure(pick(QStringLiteral("generate")), probe,
                [&] { form.TabSheet_Gen->Button3->click(); });
        const int genLines = form.TabSheet_Gen->generator()->paneLineCount();
        measure(pick(QStringLiteral("gen_to_input")), probe,
                [&] { form.TabSheet_Gen->Button4->click(); });
        const int inputLines = form.TabSheet_Input->RichEdit_Input->document()->blockCount();
        const bool inputShown = form.PageControl->currentWidget() == form.TabSheet_Input;

        form.PageControl->setCurrentWidget(form.TabSheet_Ping);
        ParseInput(dotted, form.session().hosts());
        form.TabSheet_Output->RichEdit_Output->clear();
        settle(50);
        measure(
            pick(QStringLiteral("dns_walk")), probe,
            [&] { form.TabSheet_Ping->Button_DNS->click(); },
            [&] { return !form.session().lookups().isRunning(); });
        const int outputLines = form.TabSheet_Output->RichEdit_Output->document()->blockCount();

        form.PageControl->setCurrentWidget(form.TabSheet_Ping);
        settle(50);
        measure(pick(QStringLiteral("list_to_input")), probe,
                [&] { form.TabSheet_Ping->Button_PingToInput->click(); });
        const int listLines = form.TabSheet_Input->RichEdit_Input->document()->blockCount();

        std::printf("run %d:", run);
        for (const QString &key : only)
            std::printf(" %s %.3f s (cpu %.3f s);", qPrintable(key), all[key].wall.back(),
                        all[key].cpu.back());
        std::printf(" rows opened %d, generator lines %d, input lines %d (Input tab %s), "
                    "output lines %d, list lines %d\n",
                    openRows, genLines, inputLines, inputShown ? "shown" : "NOT shown", outputLines,
                    listLines);
        std::fflush(stdout);
    }
    for (const QString &key : only) {
        const Figures &f = all[key];
        std::printf("summary: %s median_s=%.3f cpu_s=%.3f click_ms=%.0f\n", qPrintable(key),
                    Bench::median(f.wall), Bench::median(f.cpu), f.worstClickMs);
    }
    std::printf("summary: peak_rss_kb=%ld clicks_answered=%d\n", Bench::peakRssKb(),
                probe.answered());
    return 0;
}
