#include "core/HugePages.h"

#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void* AllocateHugePages(size_t bytes)
{
    const size_t rounded = (bytes + HUGE_PAGE_SIZE - 1) / HUGE_PAGE_SIZE * HUGE_PAGE_SIZE;
    void* memory = std::aligned_alloc(HUGE_PAGE_SIZE, rounded == 0 ? HUGE_PAGE_SIZE : rounded);
    if (memory == nullptr)
        return nullptr;
#if defined(__linux__)
    // Only a hint: without transparent huge pages the memory is ordinary and works the same.
    madvise(memory, rounded, MADV_HUGEPAGE);
#endif
    std::memset(memory, 0, rounded);
    return memory;
}

void FreeHugePages(void* memory) { std::free(memory); }
