// SIGTERM, SIGHUP and the session manager's commit request, turned into one notice.
#include "app/EndSessionWatcher.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};

extern "C" void noteSignal(int number)
{
    // Only what is safe in a signal handler: one write, errno kept for the interrupted code.
    const int saved = errno;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

bool EndSessionWatcher::installSignalHandlers()
{
    if (g_pipe[0] >= 0)
        return true;
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: a program that does not end after the first request can still be ended
    // by a second one.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    return sigaction(SIGTERM, &action, nullptr) == 0 && sigaction(SIGHUP, &action, nullptr) == 0;
}

EndSessionWatcher::EndSessionWatcher(QObject *parent) : QObject(parent)
{
    if (g_pipe[0] >= 0) {
        auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            char bytes[16];
            while (read(g_pipe[0], bytes, sizeof bytes) > 0) {
            }
            notice();
        });
    }
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager &) { notice(); });
    }
}

void EndSessionWatcher::notice()
{
    if (m_noticed)
        return;
    m_noticed = true;
    Q_EMIT endRequested();
}
