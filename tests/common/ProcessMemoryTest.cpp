// The allocator shared by the workers: however many threads allocate, the process keeps two
// arenas, and large blocks go back to the system when freed. A process of its own, as the
// settings hold for the process.
#include "common/ProcessMemory.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The arenas glibc reports, from its own description of the heap.
int arenaCount()
{
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    if (!out)
        return -1;
    malloc_info(0, out);
    std::fclose(out);
    const std::string info(text, size);
    std::free(text);
    int count = 0;
    for (size_t at = info.find("<heap nr="); at != std::string::npos;
         at = info.find("<heap nr=", at + 1))
        ++count;
    return count;
}
#endif

} // namespace

TEST(ProcessMemory, ManyThreadsThatAllocateShareTwoArenas)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "glibc's own allocator only";
#else
    if (std::getenv("MALLOC_ARENA_MAX") || std::getenv("GLIBC_TUNABLES"))
        GTEST_SKIP() << "the environment sets the allocator";
    ProcessMemory::setUp();
    constexpr int Threads = 16;
    // Every thread holds what it allocated until all have allocated, so that none can take
    // over an arena another one left.
    std::barrier allocated(Threads + 1), counted(Threads + 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; ++i) {
        threads.emplace_back([&] {
            std::vector<std::string> held;
            for (int j = 0; j < 256; ++j)
                held.emplace_back(1024, 'x');
            allocated.arrive_and_wait();
            counted.arrive_and_wait();
        });
    }
    allocated.arrive_and_wait();
    const int arenas = arenaCount();
    counted.arrive_and_wait();
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_GE(arenas, 1);
    EXPECT_LE(arenas, 2);
#endif
}

TEST(ProcessMemory, LargeBlocksAreGivenBackWhenFreedEvenAfterALargerOneWas)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "glibc's own allocator only";
#else
    if (std::getenv("MALLOC_MMAP_THRESHOLD_") || std::getenv("GLIBC_TUNABLES"))
        GTEST_SKIP() << "the environment sets the allocator";
    ProcessMemory::setUp();
    constexpr size_t MB = 1024 * 1024;
    // Left to itself, glibc would take this block's size as its threshold once it is freed.
    void *larger = std::malloc(8 * MB);
    ASSERT_NE(larger, nullptr);
    std::memset(larger, 1, 8 * MB);
    std::free(larger);

    const size_t before = mallinfo2().hblkhd;
    void *block = std::malloc(2 * MB);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, 2 * MB);
    const size_t held = mallinfo2().hblkhd;
    std::free(block);
    const size_t after = mallinfo2().hblkhd;
    EXPECT_GE(held, before + 2 * MB); // mapped of its own
    EXPECT_EQ(after, before);         // and unmapped at the free
#endif
}
