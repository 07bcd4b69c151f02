// What the benchmark drivers share.
#include "bench/BenchSupport.h"

#include "app/TForm_Main.h"

#include <QApplication>

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>

namespace Bench {

int argument(int argc, char **argv, int index, int fallback)
{
    return argc > index ? std::atoi(argv[index]) : fallback;
}

QStringList loopbackHosts(int count)
{
    const bool ipv6 = qEnvironmentVariable("VEXMAR_BENCH_FAMILY") == QLatin1String("ipv6");
    QStringList hosts;
    hosts.reserve(count);
    for (int i = 0; i < count; ++i) {
        hosts << (ipv6 ? QStringLiteral("%1%2").arg(QLatin1String(Ipv6LocalPrefix)).arg(i, 0, 16)
                       : QStringLiteral("127.1.%1.%2").arg(i >> 8).arg(i & 255));
    }
    return hosts;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool showStarted(TForm_Main &form)
{
    form.show();
    QApplication::setActiveWindow(&form);
    QElapsedTimer waited;
    waited.start();
    while (!form.activated() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return form.activated();
}

long rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

namespace {
const QEvent::Type ClickEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
}

ClickProbe::ClickProbe(int intervalMs)
{
    m_clock.start();
    m_button.setWindowTitle(QStringLiteral("click probe"));
    m_button.setText(QStringLiteral("probe"));
    m_button.resize(60, 24);
    m_button.show();
    connect(&m_button, &QPushButton::clicked, this, [this] {
        const qint64 posted = m_postedNs.load();
        if (posted < 0)
            return;
        m_worstNs = std::max(m_worstNs, m_clock.nsecsElapsed() - posted);
        ++m_answered;
        m_postedNs.store(-1);
    });
    m_thread = std::thread([this, intervalMs] {
        while (!m_stop.load()) {
            qint64 expected = -1;
            if (m_postedNs.compare_exchange_strong(expected, m_clock.nsecsElapsed()))
                QCoreApplication::postEvent(this, new QEvent(ClickEvent));
            std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
        }
    });
}

ClickProbe::~ClickProbe()
{
    m_stop.store(true);
    m_thread.join();
}

bool ClickProbe::event(QEvent *event)
{
    if (event->type() != ClickEvent)
        return QObject::event(event);
    m_button.click();
    return true;
}

void ClickProbe::restart()
{
    m_worstNs = 0;
}

double ClickProbe::worstMs() const
{
    const qint64 posted = m_postedNs.load();
    const qint64 waiting = posted < 0 ? 0 : m_clock.nsecsElapsed() - posted;
    return static_cast<double>(std::max(m_worstNs, waiting)) / 1e6;
}

} // namespace Bench
