// Nonstop passes over the main window's list, for the benchmark drivers.
#include "bench/BenchSupport.h"

#include "app/TForm_Main.h"
#include "ping/RunController.h"
#include "session/Session.h"

#include <QEventLoop>
#include <QTimer>

namespace Bench {

NonstopPasses runNonstop(TForm_Main &form, int passes, qint64 limitMs, int timerMs)
{
    RunController &run = form.session().ping();
    const int hosts = form.session().hosts().hostCount();
    const int firstVisit = run.visitCount();
    NonstopPasses result;
    QElapsedTimer clock;
    clock.start();
    qint64 passStart = 0;
    int ended = 0;
    QEventLoop loop;
    const auto stop = [&] {
        run.setPingChecked(false);
        loop.quit();
    };
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    QObject::connect(&check, &QTimer::timeout, &form, [&] {
        if (ended == passes)
            return;
        if (clock.elapsed() >= limitMs) {
            stop();
            return;
        }
        if (run.visitCount() - firstVisit < qint64(hosts) * (ended + 1))
            return;
        const qint64 now = clock.elapsed();
        result.seconds.push_back((now - passStart) / 1000.0);
        passStart = now;
        if (++ended == passes)
            stop();
    });
    Lateness late(timerMs);
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, &form, [&] { late.tick(); });
    ClickProbe probe;
    probe.watchThread("HistoryWriter");
    late.restart();
    ticks.start(timerMs);
    check.start(10);
    probe.restart();
    run.setPingChecked(true);
    loop.exec();
    check.stop();
    ticks.stop();
    result.worstClickMs = probe.worstMs();
    result.worstClickCause = probe.worstCause();
    result.worstLateMs = late.worst();
    QEventLoop idle;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &form, [&] {
        if (run.isIdle())
            idle.quit();
    });
    poll.start(10);
    idle.exec();
    return result;
}

} // namespace Bench
