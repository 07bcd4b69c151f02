// How long Open takes for a list of 65,536 hosts on the real main window, off screen: from
// the click on the toolbar button, the file dialog answered at once, until the rows are shown
// and the window has drawn them.
#include "app/TForm_Main.h"
#include "common/HandOver.h"
#include "common/TextCodec.h"
#include "documents/DocumentDialogs.h"
#include "documents/ListDocument.h"
#include "iplist/ui/HostListView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr int Hosts = 65536;
constexpr int Runs = 7;

// The processor time this process has used, in milliseconds: on a machine shared with other
// work the wall clock also counts the time others had the processor.
double processorMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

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
    lines.reserve(Hosts);
    for (int i = 0; i < Hosts; ++i)
        lines.append(QStringLiteral("host-%1.lan = 10.1.%2.%3 ; floor %4, desk %5")
                         .arg(i)
                         .arg(i / 256)
                         .arg(i % 256)
                         .arg(i / 1000)
                         .arg(i % 1000));
    return lines;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    HandOverHub::install();

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("Big.IP"));
    QString error;
    if (!TextCodec::writeLinesFile(file, hostLines(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const qint64 bytes = QFileInfo(file).size();

    TForm_Main form(folder.path());
    FixedDialogs dialogs(file);
    form.Documents->setDialogs(dialogs);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;

    QList<double> times, processor;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const double processorStart = processorMs();
        form.ToolButton2->click();
        form.repaint();
        QApplication::processEvents();
        times.append(double(timer.nsecsElapsed()) / 1e6);
        processor.append(processorMs() - processorStart);
        if (form.ListView->model()->rowCount() != Hosts) {
            std::fprintf(stderr, "expected %d rows, got %d\n", Hosts,
                         form.ListView->model()->rowCount());
            return 1;
        }
    }
    std::sort(times.begin(), times.end());
    std::sort(processor.begin(), processor.end());
    std::printf("Open of %d hosts (%lld bytes), %d runs\n"
                "  wall clock: median %.0f ms, best %.0f ms, worst %.0f ms (the reload's first "
                "pumping wait sleeps 50 ms of it)\n"
                "  processor:  median %.0f ms, best %.0f ms, worst %.0f ms\n",
                Hosts, static_cast<long long>(bytes), Runs, times[Runs / 2], times.first(),
                times.last(), processor[Runs / 2], processor.first(), processor.last());
    return 0;
}
