// How the process's memory allocator is set up for a pool of worker threads.
#pragma once

namespace ProcessMemory {

// Called first thing in main, before any thread starts. glibc gives each thread that
// allocates an arena of its own (up to eight per core), and each arena keeps what was freed
// in it; the workers allocate little, so two arenas serve the process as well at a smaller
// peak. A limit the user set in the environment is left as it is.
void shareArenas();

} // namespace ProcessMemory
