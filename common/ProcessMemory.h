// How the process's memory allocator is set up for a pool of worker threads.
#pragma once

namespace ProcessMemory {

// Called first thing in main, before any thread starts. A setting the user made in the
// environment is left as it is.
// - Two arenas: glibc gives each thread that allocates an arena of its own (up to eight per
//   core), and each arena keeps what was freed in it; the workers allocate little, so two
//   arenas serve the process as well at a smaller peak.
// - Large blocks mapped of their own: glibc raises its threshold for that to the size of
//   every mapped block freed, so after the first large vector is freed, the next ones
//   (the history's batches, a list's rows) come from the arenas and their room stays with
//   the process after they are freed. A fixed threshold gives that room back at each free.
void setUp();

} // namespace ProcessMemory
