/*
 * Checks that blocks from AllocateHugePages are non-null even for zero bytes, aligned to
 * HUGE_PAGE_SIZE, zero-filled and writable over the requested length.
 */
#include "core/HugePages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

TEST(HugePages, TablesAreZeroedAlignedAndWritableToTheEnd)
{
    // The sizes straddle one page, where rounding up matters.
    for (size_t bytes : {size_t{0}, size_t{1}, HUGE_PAGE_SIZE - 1, HUGE_PAGE_SIZE, HUGE_PAGE_SIZE + 1}) {
        SCOPED_TRACE(bytes);
        std::unique_ptr<uint8_t[], HugePagesDeleter> table(static_cast<uint8_t*>(AllocateHugePages(bytes)));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(table.get()) % HUGE_PAGE_SIZE, 0u);
        EXPECT_TRUE(std::all_of(table.get(), table.get() + bytes, [](uint8_t b) { return b == 0; }));
        if (bytes > 0)
            std::memset(table.get(), 0xAB, bytes);
    }
}
