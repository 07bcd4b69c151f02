// What the benchmark drivers share: medians, memory and processor figures, and the probe that
// measures how long the window takes to answer a click.
#pragma once

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QPushButton>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class TForm_Main;

namespace Bench {

// The integer argument at index, or fallback when there is none.
int argument(int argc, char **argv, int index, int fallback);
// count loopback addresses from 127.1.0.0 upwards, as the ping benchmarks' host lists; with
// VEXMAR_BENCH_FAMILY=ipv6 in the environment, from Ipv6LocalPrefix upwards instead (a /112
// that bench/ipv6.sh makes local to its namespace).
inline constexpr const char *Ipv6LocalPrefix = "2001:db8:ffff::";
QStringList loopbackHosts(int count);
double median(std::vector<double> values);
// Peak resident memory of this process so far, and the current one, in kB.
long peakRssKb();
long rssKb();
// Processor time of this process (all threads): on a shared machine the wall clock also
// counts the time others had the processor.
double processCpuSeconds();
// The processor time of this process's thread of that name (its first), 0 when there is none.
double threadCpuSeconds(const QByteArray &name);

// Shows the main window and serves it until its first activation has run, which loads the
// remembered list (here none) and would replace a list given before it. False after 10 s.
bool showStarted(TForm_Main &form);

// Clicks a button of its own window, posted from a thread of its own every intervalMs as
// the window system would post a user's click, and keeps the longest time from a post until
// the button's click handler ran: how long the window did not answer. Only one click is in
// flight at a time; one still waiting counts with its age so far.
class ClickProbe : public QObject
{
public:
    explicit ClickProbe(int intervalMs = 20);
    ~ClickProbe() override;

    // Forgets the worst so far (a click in flight keeps its post time).
    void restart();
    double worstMs() const;
    int answered() const { return m_answered; }
    // What the window thread did while the worst click waited: its time on a CPU and in the
    // run queue (from the kernel's scheduler statistics), and its state as sampled every
    // 2 ms once the click had waited 20 ms (with the syscall it slept in, and the state of
    // the thread named by watchThread at the same moments).
    QString worstCause() const;
    void watchThread(const QByteArray &name) { m_watched = name; }

protected:
    bool event(QEvent *event) override;

private:
    QElapsedTimer m_clock;
    QPushButton m_button;
    std::atomic<qint64> m_postedNs{-1};
    std::atomic<bool> m_stop{false};
    qint64 m_worstNs = 0;
    int m_answered = 0;
    QByteArray m_watched;
    mutable std::mutex m_causeMutex;
    qint64 m_postedSched[2] = {0, 0}; // the window thread's run and wait at the post
    QMap<QByteArray, int> m_samples;  // of the click in flight
    QString m_worstCause;
    std::thread m_thread;
};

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

// The figures of nonstop passes over the window's list.
struct NonstopPasses
{
    std::vector<double> seconds; // each whole pass, from its start to its last visit
    double worstClickMs = 0;     // the longest a click waited for the window
    QString worstClickCause;     // what the window thread did meanwhile
    qint64 worstLateMs = 0;      // the worst lateness of a timer of the window's thread
};
// Pings the window's list nonstop until passes have ended or limitMs have gone by, then stops
// and waits until the run is idle. Meanwhile a click probe and a timer of timerMs tell how
// late the window answers. The workers of a nonstop run never end: a pass is as many visits
// as the list has hosts. (bench/NonstopRun.cpp: only the drivers of the main window use it.)
NonstopPasses runNonstop(TForm_Main &form, int passes, qint64 limitMs, int timerMs);

} // namespace Bench
