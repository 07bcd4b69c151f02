// Handing a target to the desktop through xdg-open.
#include "app/ShellOpener.h"

#include "common/WorkerThread.h"

#include <cerrno>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace ShellOpener {
namespace {

struct Slot
{
    // Workers of earlier requests may read the opener while a test swaps it.
    std::mutex mutex;
    Opener opener;
};

// Never destroyed: a request still waiting for the desktop when the program ends must
// not find a freed slot on its way out.
Slot &slot()
{
    static Slot *instance = new Slot;
    return *instance;
}

int desktopOpener(const QString &target)
{
    return run(QStringLiteral("xdg-open"), desktopTarget(target));
}

class BackgroundRequest : public WorkerThread
{
public:
    BackgroundRequest(const QString &target, std::function<void(int code)> failed)
        : m_target(target), m_failed(std::move(failed))
    {}

protected:
    void body() override
    {
        const int code = OpenThroughShell(m_target);
        if (code <= 32 && m_failed)
            handOver([this, code] { m_failed(code); });
    }

private:
    QString m_target;
    std::function<void(int code)> m_failed;
};

} // namespace

Opener setOpener(Opener opener)
{
    std::lock_guard lock(slot().mutex);
    Opener previous = std::move(slot().opener);
    slot().opener = std::move(opener);
    return previous;
}

QString desktopTarget(const QString &target)
{
    const QLatin1String share("\\\\");
    if (!target.startsWith(share))
        return target;
    QString path = target.mid(share.size());
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QStringLiteral("smb://") + path;
}

int resultCode(bool started, int exitStatus)
{
    if (!started)
        return 2;
    switch (exitStatus) {
    case 0:
        return 42;
    case 2: // xdg-open: file not found
        return 2;
    default: // 3: no program for this kind of target; anything else alike
        return 31;
    }
}

int run(const QString &program, const QString &target)
{
    const QByteArray file = program.toLocal8Bit();
    const QByteArray argument = target.toLocal8Bit();
    char *argv[] = {const_cast<char *>(file.constData()), const_cast<char *>(argument.constData()),
                    nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, file.constData(), nullptr, nullptr, argv, environ) != 0)
        return resultCode(false, 0);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return resultCode(false, 0);
    }
    if (!WIFEXITED(status))
        return resultCode(true, -1);
    return resultCode(true, WEXITSTATUS(status));
}

} // namespace ShellOpener

int OpenThroughShell(const QString &target)
{
    ShellOpener::Opener opener;
    {
        std::lock_guard lock(ShellOpener::slot().mutex);
        opener = ShellOpener::slot().opener;
    }
    return opener ? opener(target) : ShellOpener::desktopOpener(target);
}

void OpenThroughShellInBackground(const QString &target)
{
    OpenThroughShellInBackground(target, {});
}

void OpenThroughShellInBackground(const QString &target, std::function<void(int code)> failed)
{
    (new ShellOpener::BackgroundRequest(target, std::move(failed)))->start();
}
