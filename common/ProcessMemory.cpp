// How the process's memory allocator is set up for a pool of worker threads.
#include "common/ProcessMemory.h"

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ProcessMemory {

namespace {

#if defined(__GLIBC__)
// Whether the environment sets the allocator's setting: by its own variable, or among the
// tunables.
bool setByUser(const char *variable, const char *tunable)
{
    if (std::getenv(variable))
        return true;
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    return tunables && std::strstr(tunables, tunable);
}
#endif

} // namespace

void setUp()
{
#if defined(__GLIBC__)
    if (!setByUser("MALLOC_ARENA_MAX", "arena_max"))
        mallopt(M_ARENA_MAX, 2);
    // glibc's own starting value, now kept.
    if (!setByUser("MALLOC_MMAP_THRESHOLD_", "mmap_threshold"))
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

} // namespace ProcessMemory
