// What the benchmark drivers share.
#include "bench/BenchSupport.h"

#include "app/TForm_Main.h"

#include <QApplication>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace Bench {

int argument(int argc, char **argv, int index, int fallback)
{
    // Text that is no number gives 0, not fallback, so callers clamp the result to their own
    // range.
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

// Sorts its own copy, so the caller's order stays. An even count gives the upper of the two middle
// values: 1, 2, 3, 4 gives 3.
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
        // The line reads like "VmRSS:   1234 kB": past the six characters of the label, the first
        // word is the figure.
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

// A thread can end between being listed and being read; its file then reads as empty, and callers
// take missing fields as 0 or "?".
QByteArray readProc(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A thread's time on a CPU and waiting for one, in nanoseconds.
void schedOf(qint64 tid, qint64 out[2])
{
    const QList<QByteArray> fields =
        readProc(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid)).split(' ');
    out[0] = fields.value(0).toLongLong();
    out[1] = fields.value(1).toLongLong();
}

// The mapping of the process that holds address: its file, or for an anonymous one whether
// the address sits at the start of a 64 MB heap (where the allocator keeps an arena's lock).
QByteArray mappingOf(quint64 address)
{
    for (const QByteArray &line : readProc(QStringLiteral("/proc/self/maps")).split('\n')) {
        // Fields are range, permissions, offset, device, inode and path; simplified() removes the
        // padding before the path, which makes it field 5.
        const QList<QByteArray> fields = line.simplified().split(' ');
        const QList<QByteArray> range = fields.value(0).split('-');
        bool ok1 = false, ok2 = false;
        const quint64 from = range.value(0).toULongLong(&ok1, 16);
        const quint64 to = range.value(1).toULongLong(&ok2, 16);
        if (!ok1 || !ok2 || address < from || address >= to)
            continue;
        const QByteArray name = fields.value(5);
        if (!name.isEmpty())
            return name.mid(name.lastIndexOf('/') + 1) + "+0x" +
                   QByteArray::number(address - from, 16);
        // Keeps the low 26 bits, the offset within a 64 MB block: 0x7f0004000030 gives 0x30 and so
        // "arena@30".
        const quint64 inHeap = address & ((quint64(64) << 20) - 1);
        return inHeap < 0x1000 ? "arena@" + QByteArray::number(inHeap, 16)
                               : QByteArray("anonymous");
    }
    return "unmapped";
}

// owners ends the mutual recursion: ownerOf() asks for the holder's state with false, so a chain
// of waiting threads is followed one step only.
QByteArray stateOf(qint64 tid, bool owners = true);

// For the futex word of a POSIX mutex (std::mutex), the thread that holds it: glibc keeps the
// owner's id 8 bytes after the word. Read through /proc/self/mem, so that a word of another
// kind of lock reads as no thread of this process rather than faulting.
QByteArray ownerOf(quint64 word)
{
    QFile memory(QStringLiteral("/proc/self/mem"));
    qint32 owner = 0;
    if (!memory.open(QIODevice::ReadOnly) || !memory.seek(qint64(word + 8)) ||
        memory.read(reinterpret_cast<char *>(&owner), sizeof owner) != sizeof owner || owner <= 0)
        return {};
    const QByteArray name =
        readProc(QStringLiteral("/proc/self/task/%1/comm").arg(owner)).trimmed();
    // Only ids of this process's threads have an entry under /proc/self/task, so a stray number
    // read from another kind of lock ends here.
    if (name.isEmpty())
        return {};
    return " held by " + name + ' ' + stateOf(owner, false);
}

// A thread's state letter, and for a sleeping one the syscall it sleeps in.
QByteArray stateOf(qint64 tid, bool owners)
{
    const QByteArray stat = readProc(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    // The thread name may itself hold spaces or parentheses, so the last ')' is the one that ends
    // it; the state letter follows after one space.
    const int close = stat.lastIndexOf(')');
    if (close < 0 || close + 2 >= stat.size())
        return "?";
    const char state = stat.at(close + 2);
    if (state == 'R')
        return "R";
    const QList<QByteArray> call =
        readProc(QStringLiteral("/proc/self/task/%1/syscall").arg(tid)).trimmed().split(' ');
    QByteArray said = QByteArray(1, state) + '(' + call.value(0);
    // A futex: where its word lies, so that a lock of the allocator tells from others.
    if (call.value(0) == "202") {
        // The call's first argument is the address of the futex word, written as hex with 0x,
        // which base 16 accepts.
        bool ok = false;
        const quint64 word = call.value(1).toULongLong(&ok, 16);
        if (ok)
            said += ' ' + mappingOf(word) + (owners ? ownerOf(word) : QByteArray());
    }
    return said + ')';
}

// Gives 0 when no thread matches, which is never a thread id. The kernel keeps only 15 characters
// of a name, so a longer one finds nothing.
qint64 threadNamed(const QByteArray &name)
{
    if (name.isEmpty())
        return 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (readProc(tasks.filePath(tid) + QStringLiteral("/comm")).trimmed() == name)
            return tid.toLongLong();
    }
    return 0;
}
} // namespace

double threadCpuSeconds(const QByteArray &name)
{
    const qint64 tid = threadNamed(name);
    if (!tid)
        return 0;
    const QByteArray stat = readProc(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    // After the name in parentheses: state is field 3, utime and stime fields 14 and 15.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // The list starts at field 3, so field 14 is at index 11 and field 15 at 12. Both count clock
    // ticks: at 100 ticks a second, 250 ticks are 2.5 s.
    const double ticks = double(fields.value(11).toLongLong() + fields.value(12).toLongLong());
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// Must run on the window thread, which must be the process's main thread, since getpid() serves as
// its thread id. The posting thread starts last, once the clock runs and the click handler is
// connected.
ClickProbe::ClickProbe(int intervalMs)
{
    m_clock.start();
    m_button.setWindowTitle(QStringLiteral("click probe"));
    m_button.setText(QStringLiteral("probe"));
    m_button.resize(60, 24);
    m_button.show();
    connect(&m_button, &QPushButton::clicked, this, [this] {
        // Negative means no probe click is in flight, so any other click on the button is not
        // counted.
        const qint64 posted = m_postedNs.load();
        if (posted < 0)
            return;
        const qint64 waited = m_clock.nsecsElapsed() - posted;
        // The cause is put together only for a new worst, before the next post clears the samples
        // and the scheduler baseline it is made from.
        if (waited > m_worstNs) {
            qint64 sched[2];
            schedOf(getpid(), sched);
            std::lock_guard lock(m_causeMutex);
            QStringList states;
            for (auto it = m_samples.cbegin(); it != m_samples.cend(); ++it)
                states << QStringLiteral("%1 x%2").arg(QString::fromLatin1(it.key())).arg(*it);
            m_worstCause = QStringLiteral("on CPU %1 ms, in run queue %2 ms; samples: %3")
                               .arg((sched[0] - m_postedSched[0]) / 1e6, 0, 'f', 1)
                               .arg((sched[1] - m_postedSched[1]) / 1e6, 0, 'f', 1)
                               .arg(states.isEmpty() ? QStringLiteral("none")
                                                     : states.join(QStringLiteral(", ")));
        }
        m_worstNs = std::max(m_worstNs, waited);
        ++m_answered;
        // Comes last: it lets the other thread post again and overwrite what was just read.
        m_postedNs.store(-1);
    });
    m_thread = std::thread([this, intervalMs] {
        const qint64 window = getpid();
        qint64 watched = 0;
        while (!m_stop.load()) {
            // Only this thread posts, so a click answered stays so until the next post.
            if (m_postedNs.load() < 0) {
                {
                    // The baseline is taken and the old samples dropped before the post time is
                    // set, and that before the event is posted, so the handler finds all three
                    // belonging to its click.
                    std::lock_guard lock(m_causeMutex);
                    schedOf(window, m_postedSched);
                    m_samples.clear();
                }
                m_postedNs.store(m_clock.nsecsElapsed());
                QCoreApplication::postEvent(this, new QEvent(ClickEvent));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
            // A click still waiting: what the window thread is doing, every 2 ms.
            for (;;) {
                const qint64 posted = m_postedNs.load();
                // A click younger than 20 ms (20000000 ns) is left alone; the outer loop sleeps
                // another interval and looks again.
                if (posted < 0 || m_stop.load() || m_clock.nsecsElapsed() - posted < 20000000)
                    break;
                // Looked up until found, as the watched thread may start later than the probe;
                // after that the id is kept.
                if (!watched)
                    watched = threadNamed(m_watched);
                QByteArray sample = "window " + stateOf(window);
                if (watched)
                    sample += " / " + m_watched + ' ' + stateOf(watched);
                {
                    // The slow reads of /proc are done before locking, so the click handler waits
                    // at most for one count to be added.
                    std::lock_guard lock(m_causeMutex);
                    ++m_samples[sample];
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
    });
}

ClickProbe::~ClickProbe()
{
    // The flag must be set before the join, or the loop would never end. The join waits out the
    // current sleep, and keeps the thread from using members already destroyed.
    m_stop.store(true);
    m_thread.join();
}

bool ClickProbe::event(QEvent *event)
{
    if (event->type() != ClickEvent)
        return QObject::event(event);
    // click() emits clicked within this call, so the handler connected in the constructor has run
    // by the time it returns.
    m_button.click();
    return true;
}

void ClickProbe::restart()
{
    // m_worstNs has no lock because only the window thread uses it; call restart() and worstMs()
    // there. The lock is for the cause.
    m_worstNs = 0;
    std::lock_guard lock(m_causeMutex);
    m_worstCause.clear();
}

QString ClickProbe::worstCause() const
{
    std::lock_guard lock(m_causeMutex);
    return m_worstCause;
}

double ClickProbe::worstMs() const
{
    const qint64 posted = m_postedNs.load();
    // Counts a click still waiting: with a worst of 5 ms and one posted 12 ms ago, the result is
    // 12.
    const qint64 waiting = posted < 0 ? 0 : m_clock.nsecsElapsed() - posted;
    return static_cast<double>(std::max(m_worstNs, waiting)) / 1e6;
}

} // namespace Bench
