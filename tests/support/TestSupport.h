// Helpers shared by the tests.
#pragma once

#include <QByteArray>
#include <functional>

namespace TestSupport {
// Pumps the window thread's queue until done() holds or timeoutMs passes; true if it held.
bool pumpUntil(const std::function<bool()> &done, int timeoutMs = 5000);
// Waits, pumping, until every worker thread of the process has ended.
bool waitForWorkers(int timeoutMs = 10000);
// True when the network lab tests may run (root); when they may not, a test calls
// GTEST_SKIP, unless VEXMAR_REQUIRE_NETLAB is set, which turns the skip into a failure.
bool netlabRequired();

// Sets an environment variable for its own life and gives it back its value after: a test's
// own XDG_CONFIG_HOME, say.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const QByteArray &value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *m_name;
    QByteArray m_saved;
    bool m_wasSet;
};
} // namespace TestSupport
