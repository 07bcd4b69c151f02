// Host changes at full size, through the real main window (offscreen): passes over a long list
// of loopback hosts nonstop with the watching of host states on and off, then every host
// going down in one pass: how many notifications that gives, and how long the window did not
// answer meanwhile.
//
//   bench_events on|off [hosts] [threads] [passes]
//
// Meant to run as root in a network namespace of its own that holds only its loopback (see
// events.sh): the hosts are 127.1.0.0 upwards, and the bench itself adds the nftables rule
// that refuses their echo requests. The notifications go to a notification service of the
// bench's own on a private session bus.
#include "app/EventsPage.h"
#include "app/TForm_Main.h"
#include "bench/BenchSupport.h"
#include "common/HandOver.h"
#include "common/ProcessMemory.h"
#include "common/ui/RxSpinEdit.h"
#include "events/DesktopNotifier.h"
#include "events/EventTableModel.h"
#include "events/HostWatch.h"
#include "events/ui/EventsTab.h"
#include "iplist/ListText.h"
#include "ping/RunController.h"
#include "ping/ui/PingTab.h"
#include "ping/ui/SetupTab.h"
#include "session/Session.h"
#include "support/PrivateBus.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The passes end well before this; a run that hangs stops here.
constexpr qint64 PassesLimitMs = 30 * 60 * 1000;

bool nft(const QByteArray &script)
{
    QProcess nft;
    nft.start(QStringLiteral("nft"), {QStringLiteral("-f"), QStringLiteral("-")});
    nft.waitForStarted(5000);
    nft.write(script);
    nft.closeWriteChannel();
    return nft.waitForFinished(10000) && nft.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    ProcessMemory::setUp(); // as the program does first
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool watching = argc < 2 || qstrcmp(argv[1], "off") != 0;
    const int hosts = std::clamp(Bench::argument(argc, argv, 2, 65536), 2, 65536);
    const int threads = Bench::argument(argc, argv, 3, 128);
    const int passes = std::max(1, Bench::argument(argc, argv, 4, 3));

    QApplication app(argc, argv);
    HandOverHub::install();
    TestSupport::PrivateBus bus;
    if (!bus.isRunning()) {
        std::fprintf(stderr, "no private bus: %s\n", qPrintable(bus.error()));
        return 1;
    }
    TestSupport::NotificationService service(bus);
    QTemporaryDir folder;
    TForm_Main form(folder.path());
    if (!Bench::showStarted(form))
        return 1;
    form.eventsPage().setNotificationBus(bus.connect(QStringLiteral("program")));
    form.PageControl->setCurrentWidget(form.TabSheet_Ping);
    ParseInput(Bench::loopbackHosts(hosts), form.session().hosts());
    form.TabSheet_Setup->RxSpinEdit_Threads->setValue(threads);
    form.TabSheet_Setup->RxSpinEdit_Per->setValue(1);
    form.TabSheet_Setup->RxSpinEdit_TimeOut->setValue(1000);
    form.TabSheet_Setup->CheckBox_Nonstop->click();
    QCoreApplication::processEvents();

    if (!watching)
        QObject::disconnect(&form.session().hosts(), nullptr, &form.session().events().states(),
                            nullptr);
    // The first pass brings the list in; it is not counted.
    const Bench::NonstopPasses steady = Bench::runNonstop(form, passes + 1, PassesLimitMs, 10);
    std::vector<double> counted(steady.seconds.begin() + 1, steady.seconds.end());
    std::printf("events %s: passes", watching ? "on" : "off");
    for (double s : steady.seconds)
        std::printf(" %.3f", s);
    std::printf(" s; worst click wait %.0f ms, 10 ms timer late %lld ms\n", steady.worstClickMs,
                static_cast<long long>(steady.worstLateMs));
    std::printf("summary: events=%s median_pass_s=%.3f\n", watching ? "on" : "off",
                Bench::median(counted));
    std::fflush(stdout);
    if (!watching)
        return 0;

    // Every host refused from now on: the second refused pass (the damping) changes them all.
    const QByteArray table = "table ip vexmar_events_bench";
    if (!nft(table + " {\n chain input {\n  type filter hook input priority 0;\n"
                     "  icmp type echo-request reject with icmp type host-unreachable\n }\n}\n")) {
        std::fprintf(stderr, "nft could not add the rule (root in a namespace of its own?)\n");
        return 1;
    }
    const int before = static_cast<int>(service.received.size());
    const Bench::NonstopPasses down = Bench::runNonstop(form, 2, PassesLimitMs, 10);
    nft("delete " + table + "\n");
    // The notifications' answers come through the bus.
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const int told = static_cast<int>(service.received.size()) - before;
    std::printf("every host down: passes %.3f %.3f s; %d events, %d down; %d notification(s): "
                "\"%s\"; worst click wait %.0f ms, 10 ms timer late %lld ms\n",
                down.seconds[0], down.seconds[1], form.eventsPage().tab()->Events->rowCount(),
                form.session().events().states().downCount(), told,
                told > 0 ? qPrintable(service.received.last().summary) : "", down.worstClickMs,
                static_cast<long long>(down.worstLateMs));
    std::printf("summary: down_notifications=%d down_click_ms=%.0f down_fine_late_ms=%lld\n", told,
                down.worstClickMs, static_cast<long long>(down.worstLateMs));
    return 0;
}
