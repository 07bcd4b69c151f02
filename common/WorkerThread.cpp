// Base of the program's worker threads.
#include "common/WorkerThread.h"

#include "common/HandOver.h"

#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {
std::atomic<int> g_liveThreads{0};
}

void WorkerThread::Handle::requestStop()
{
    {
        // Under the lock, so that a worker between its look at the flag and its wait cannot
        // miss the wake-up.
        std::lock_guard lock(m_waitLock);
        stop.store(true);
    }
    m_stopped.notify_all();
}

bool WorkerThread::Handle::waitForStop(std::chrono::steady_clock::time_point until)
{
    std::unique_lock lock(m_waitLock);
    return m_stopped.wait_until(lock, until, [this] { return stop.load(); });
}

WorkerThread::WorkerThread() : m_handle(std::make_shared<Handle>()) {}

WorkerThread::~WorkerThread() = default;

void WorkerThread::start()
{
    m_handle->running.store(true);
    g_liveThreads.fetch_add(1);
    std::thread(&WorkerThread::threadMain, this).detach();
}

int WorkerThread::liveThreads() noexcept
{
    return g_liveThreads.load();
}

bool WorkerThread::handOver(const std::function<void()> &step)
{
    HandOverHub *hub = HandOverHub::instance();
    return hub && hub->run(step);
}

bool WorkerThread::handOff(std::function<void()> step)
{
    HandOverHub *hub = HandOverHub::instance();
    return hub && hub->post(std::move(step));
}

void WorkerThread::threadMain(WorkerThread *self)
{
    // One step below normal: Linux keeps a nice value per thread, so raising this thread's
    // by one lowers it alone (QThread::LowPriority has no effect on Linux).
    const id_t tid = static_cast<id_t>(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, tid);
    if (errno == 0)
        setpriority(PRIO_PROCESS, tid, nice + 1);

    std::shared_ptr<Handle> handle = self->m_handle;
    self->body();
    delete self;
    handle->running.store(false);
    g_liveThreads.fetch_sub(1);
}
