// A run of the program whose two requests to the desktop are still waiting when the window
// closes: one until the window is gone, one far longer. The program must end at once anyway.
// The test in ProgramRunTest.cpp runs this as a child process; the folder is its argument.
#include "app/OutputTab.h"
#include "app/ProgramEntry.h"
#include "app/ShellOpener.h"
#include "app/TForm_Main.h"
#include "iplist/HostTableModel.h"
#include "iplist/ListText.h"
#include "iplist/ui/HostListView.h"
#include "ping/ui/PingTab.h"
#include "session/Session.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdio>

namespace {

std::atomic<bool> g_windowGone{false};

// Destroyed with the window's children, after the window's own destructor.
class GoneFlag : public QObject
{
public:
    using QObject::QObject;
    ~GoneFlag() override { g_windowGone = true; }
};

int slowOpener(const QString &target)
{
    // The share waits for the window to go, then answers into a program that is ending; the
    // web page does not answer for a minute.
    const bool untilGone = target.startsWith(QLatin1String("\\\\"));
    for (int i = 0; i < 6000 && !(untilGone && g_windowGone); ++i)
        QThread::msleep(10);
    return 42;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ProgramRun run;
    run.programDir = QString::fromLocal8Bit(argv[1]);
    run.started = [](TForm_Main &form) {
        ShellOpener::setOpener(slowOpener);
        new GoneFlag(&form);
        ParseInput({QStringLiteral("localhost")}, form.session().hosts());
        form.TabSheet_Ping->ListView->selectRow(0);
        form.TabSheet_Ping->PopupMenuPopup();
        form.TabSheet_Ping->OpenIPName1->trigger();
        form.TabSheet_Ping->OpenhttpIPName1->trigger();
        auto *poll = new QTimer(&form);
        QObject::connect(poll, &QTimer::timeout, &form, [&form, poll] {
            if (form.TabSheet_Output->RichEdit_Output1->toPlainText().count(
                    QLatin1String("Start ... ")) < 2)
                return;
            poll->stop();
            std::printf("both started\n");
            std::fflush(stdout);
            form.close();
        });
        poll->start(10);
    };
    const int code = runProgram(argc, argv, run);
    std::printf("ended %d\n", code);
    std::fflush(stdout);
    return code;
}
