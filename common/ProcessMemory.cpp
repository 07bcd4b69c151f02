// How the process's memory allocator is set up for a pool of worker threads.
#include "common/ProcessMemory.h"

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ProcessMemory {

void shareArenas()
{
#if defined(__GLIBC__)
    if (std::getenv("MALLOC_ARENA_MAX"))
        return;
    if (const char *tunables = std::getenv("GLIBC_TUNABLES");
        tunables && std::strstr(tunables, "arena_max"))
        return;
    mallopt(M_ARENA_MAX, 2);
#endif
}

} // namespace ProcessMemory
