// Synchronous hand-over of a step from a worker thread to the window thread.
#include "common/HandOver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimerEvent>
#include <atomic>
#include <climits>
#include <cstdint>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<HandOverHub *> g_hub{nullptr};

// Posted by the worker whose step finds the list empty.
const QEvent::Type RunHandedType = static_cast<QEvent::Type>(QEvent::registerEventType());

long futex(std::atomic<std::uint32_t> *word, int op, std::uint32_t value)
{
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free);
    return syscall(SYS_futex, reinterpret_cast<std::uint32_t *>(word), op, value, nullptr, nullptr,
                   0);
}

} // namespace

struct HandOverHub::Step
{
    const std::function<void()> *body = nullptr;
    Step *next = nullptr;
    bool ran = false;
    // The body of a posted step, which nobody waits for.
    std::function<void()> posted;
    // Set once the step ran or was dropped; the worker may return and free the step as soon
    // as it sees it, so nothing of the step is touched after this store.
    std::atomic<std::uint32_t> done{0};
};

void HandOverHub::install()
{
    if (!g_hub.load())
        g_hub.store(new HandOverHub); // lives as long as the process
}

HandOverHub *HandOverHub::instance()
{
    return g_hub.load();
}

// The hand-over's ordering rests on std atomics (the list's exchange one way, the done word's
// release and acquire the other), not on Qt's queue and semaphore, whose locks the thread
// sanitizer cannot see; the sleep is a futex of its own (std::binary_semaphore is avoided:
// GCC 12's can miss a wake-up and sleep for ever, and a condition variable costs each
// hand-over more system calls). Steps go on a lock-free list and only the one that finds it
// empty posts an event: a pass of many hosts costs the window thread one event per go, not
// one per host, and a worker never waits for another one's post.
bool HandOverHub::run(const std::function<void()> &step)
{
    Q_ASSERT(QThread::currentThread() != thread());
    if (m_closed.load())
        return false;
    Step mine;
    mine.body = &step;
    hand(&mine);
    // Asleep on the hub's word, not on one of its own: the window thread wakes every worker
    // whose step is done with one call (see runHanded). A wake-up that finds its step not done
    // yet sleeps again; one that comes between the look at the word and the sleep makes the
    // sleep return at once, as the word has changed.
    for (;;) {
        const std::uint32_t seen = m_wakes.load(std::memory_order_acquire);
        if (mine.done.load(std::memory_order_acquire) != 0)
            break;
        futex(&m_wakes, FUTEX_WAIT_PRIVATE, seen);
    }
    return mine.ran;
}

bool HandOverHub::post(std::function<void()> step)
{
    Q_ASSERT(QThread::currentThread() != thread());
    if (m_closed.load())
        return false;
    // A window thread that falls behind (a slow reader of the output, a busy machine) holds
    // the workers back once PostedLimit steps wait: the queue, and the time a stop takes to
    // work through it, stay bounded. The waiter counts itself before it looks, and the window
    // thread lowers the count before it looks for waiters, so one of them sees the other.
    if (m_posted.load() >= PostedLimit) {
        m_postWaiters.fetch_add(1);
        for (;;) {
            const std::uint32_t seen = m_wakes.load(std::memory_order_acquire);
            if (m_posted.load() < PostedLimit || m_closed.load())
                break;
            futex(&m_wakes, FUTEX_WAIT_PRIVATE, seen);
        }
        m_postWaiters.fetch_sub(1);
        if (m_closed.load())
            return false;
    }
    m_posted.fetch_add(1);
    auto *posted = new Step;
    posted->posted = std::move(step);
    posted->body = &posted->posted;
    // From here on the step is the hub's: it may be run and freed before hand() returns.
    hand(posted);
    return true;
}

void HandOverHub::hand(Step *step)
{
    Step *head = m_handed.load(std::memory_order_relaxed);
    do {
        step->next = head;
    } while (!m_handed.compare_exchange_weak(head, step));
    if (head == nullptr) {
        std::lock_guard lock(m_postMutex);
        if (!m_closed.load())
            QCoreApplication::postEvent(this, new QEvent(RunHandedType));
    }
    // A close() between the look in run() or post() and the step's joining the list may have
    // missed it (closing takes the list after marking the hub closed): whoever sees the mark
    // drops what is on the list.
    if (m_closed.load())
        dropHanded();
}

bool HandOverHub::finish(Step *step, bool ran)
{
    if (step->body == &step->posted) {
        delete step;
        m_posted.fetch_sub(1);
        return false;
    }
    step->ran = ran;
    step->done.store(1, std::memory_order_release);
    return true;
}

void HandOverHub::wakeFinished()
{
    m_wakes.fetch_add(1, std::memory_order_release);
    futex(&m_wakes, FUTEX_WAKE_PRIVATE, INT_MAX);
}

void HandOverHub::runHanded()
{
    // The list holds the newest step first; turned round, it joins the steps still waiting
    // from an outer go (when a step serves the queue in a wait of its own) at their end.
    Step *oldestFirst = nullptr;
    for (Step *step = m_handed.exchange(nullptr); step;) {
        Step *next = step->next;
        step->next = oldestFirst;
        oldestFirst = step;
        step = next;
    }
    Step **tail = &m_taken;
    while (*tail)
        tail = &(*tail)->next;
    *tail = oldestFirst;

    while (Step *step = m_taken) {
        m_taken = step->next;
        // A step that serves the queue in a wait of its own (a message box, a pump) must find
        // the steps behind it there, or a wait for one of their workers would never end: a
        // timer of no delay, which only a wait inside a step sees fire, runs them. A timer, not
        // a posted event: an event per go would join the workers' in the queue the window
        // thread serves before its other work.
        if (m_taken && m_takenTimer == 0)
            m_takenTimer = startTimer(0);
        const bool run = !m_closed.load();
        if (run)
            (*step->body)();
        if (finish(step, run))
            ++m_unwoken;
    }
    if (m_takenTimer != 0) {
        killTimer(m_takenTimer);
        m_takenTimer = 0;
    }
    // The workers are woken once the steps taken are done: a pass of many hosts costs one
    // wake-up call per go instead of one per host.
    if (m_unwoken != 0 || m_postWaiters.load() != 0) {
        m_unwoken = 0;
        wakeFinished();
    }
}

void HandOverHub::dropHanded()
{
    Step *step = m_handed.exchange(nullptr);
    if (!step)
        return;
    while (step) {
        Step *next = step->next;
        finish(step, false);
        step = next;
    }
    wakeFinished();
}

void HandOverHub::close()
{
    Q_ASSERT(QThread::currentThread() == thread());
    {
        std::lock_guard lock(m_postMutex);
        m_closed.store(true);
    }
    while (Step *step = m_taken) {
        m_taken = step->next;
        finish(step, false);
    }
    dropHanded();
    wakeFinished();
    m_unwoken = 0;
    QCoreApplication::removePostedEvents(this, RunHandedType);
    if (m_takenTimer != 0) {
        killTimer(m_takenTimer);
        m_takenTimer = 0;
    }
}

bool HandOverHub::event(QEvent *e)
{
    if (e->type() == RunHandedType) {
        runHanded();
        return true;
    }
    return QObject::event(e);
}

void HandOverHub::timerEvent(QTimerEvent *e)
{
    if (e->timerId() == m_takenTimer)
        runHanded();
}
