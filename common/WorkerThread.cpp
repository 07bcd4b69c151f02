// Base of the program's worker threads.
#include "common/WorkerThread.h"

#include "common/HandOver.h"

#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {
std::atomic<int> g_liveThreads{0};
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
