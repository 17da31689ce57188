#pragma once
// Memory for large tables the simulation walks every step, in whole huge pages where the
// system grants them: a step touches a few lines of thousands of objects spread over tens
// of megabytes, and with small pages nearly every one of those touches also misses the TLB
// (under a hypervisor a miss walks two page tables).
//
// Threads: any.
#include <cstddef>
#include <memory>

inline constexpr size_t HUGE_PAGE_SIZE = size_t{2} << 20;

// Zeroed, aligned to a huge page and rounded up to whole ones; nullptr when out of memory.
// Free with FreeHugePages.
void* AllocateHugePages(size_t bytes);
void FreeHugePages(void* memory);

struct HugePagesDeleter {
    void operator()(void* memory) const { FreeHugePages(memory); }
};
