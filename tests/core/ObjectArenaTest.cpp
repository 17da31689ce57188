#include "core/HugePages.h"
#include "core/ObjectArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(ObjectArena, BlocksComeInCacheLineStepsAndTheRestFromTheHeap)
{
    struct Row {
        const char* name;
        size_t bytes;
        size_t alignment;
        size_t arenaBytes; // 0: from ::operator new
    };
    const Row rows[] = {
        {"empty", 0, 16, 64},
        {"one byte", 1, 8, 64},
        {"one line", 64, 64, 64},
        {"a byte over a line", 65, 16, 128},
        {"an object's size", 2560, 64, 2560},
        {"the largest block", CObjectArena::MAX_BLOCK, 64, CObjectArena::MAX_BLOCK},
        {"a byte over the largest", CObjectArena::MAX_BLOCK + 1, 16, 0},
        {"aligned beyond a line", 64, 128, 0},
        {"large and aligned to a page", 100000, 4096, 0},
    };
    CObjectArena arena;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        void* block = arena.Allocate(row.bytes, row.alignment);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Address(block) % row.alignment, 0u);
        EXPECT_EQ(arena.Owns(block), row.arenaBytes != 0);
        EXPECT_EQ(arena.BytesInUse(), row.arenaBytes);
        std::memset(block, 0xA5, row.bytes);
        arena.Free(block, row.bytes, row.alignment);
        EXPECT_EQ(arena.BytesInUse(), 0u);
    }
}

TEST(ObjectArena, ConsecutiveBlocksLieOneAfterTheOther)
{
    // An object and the behaviours it makes right after, of the sizes they have.
    const size_t sizes[] = {2560, 320, 1000, 64, 130, 2560};
    CObjectArena arena;
    std::vector<void*> blocks;
    for (size_t bytes : sizes)
        blocks.push_back(arena.Allocate(bytes, 64));
    for (size_t i = 1; i < blocks.size(); ++i) {
        const size_t rounded = (sizes[i - 1] + 63) / 64 * 64;
        EXPECT_EQ(Address(blocks[i]), Address(blocks[i - 1]) + rounded) << "block " << i;
    }
    for (size_t i = 0; i < blocks.size(); ++i)
        arena.Free(blocks[i], sizes[i], 64);
}

TEST(ObjectArena, AFreedBlockIsHandedOutAgainForItsSizeOnly)
{
    CObjectArena arena;
    void* a = arena.Allocate(100, 16);
    void* b = arena.Allocate(100, 16);
    void* large = arena.Allocate(200, 16);
    arena.Free(a, 100, 16);
    arena.Free(large, 200, 16);
    // A request of another size is cut fresh, not from either freed block.
    void* small = arena.Allocate(64, 16);
    EXPECT_NE(small, a);
    EXPECT_NE(small, large);
    // 128 bytes are the same step as 100.
    EXPECT_EQ(arena.Allocate(128, 64), a);
    EXPECT_EQ(arena.Allocate(250, 8), large);
    EXPECT_EQ(arena.BytesInUse(), 64u + 128u + 128u + 256u);
    arena.Free(a, 128, 64);
    arena.Free(b, 100, 16);
    arena.Free(large, 250, 8);
    arena.Free(small, 64, 16);
    EXPECT_EQ(arena.BytesInUse(), 0u);
}

TEST(ObjectArena, NoBlockCrossesTheEndOfItsChunk)
{
    // 3,008-byte blocks do not divide a chunk: each chunk leaves a tail unused.
    constexpr size_t kBytes = 3000, kBlock = 3008;
    CObjectArena arena;
    std::vector<void*> blocks;
    while (arena.BytesReserved() < 3 * HUGE_PAGE_SIZE)
        blocks.push_back(arena.Allocate(kBytes, 64));
    std::set<uintptr_t> distinct;
    for (void* block : blocks) {
        EXPECT_LE(Address(block) % HUGE_PAGE_SIZE + kBlock, HUGE_PAGE_SIZE);
        distinct.insert(Address(block));
    }
    EXPECT_EQ(distinct.size(), blocks.size());
    EXPECT_EQ(arena.BytesInUse(), blocks.size() * kBlock);
    for (void* block : blocks)
        arena.Free(block, kBytes, 64);
    // The chunks stay for the next objects, which fill them again in the same order.
    for (void* block : blocks) {
        EXPECT_EQ(arena.Allocate(kBytes, 64), block);
    }
    EXPECT_EQ(arena.BytesReserved(), 3 * HUGE_PAGE_SIZE);
    for (void* block : blocks)
        arena.Free(block, kBytes, 64);
}

TEST(ObjectArena, AnEmptiedArenaCutsItsBlocksInOrderAgain)
{
    // A game's objects go in any order; the next game's must lie together again, not where
    // the free lists would hand them out.
    CObjectArena arena;
    void* object = arena.Allocate(2560, 64);
    void* behaviour = arena.Allocate(300, 64);
    void* other = arena.Allocate(2560, 64);
    arena.Free(object, 2560, 64);
    arena.Free(other, 2560, 64);
    arena.Free(behaviour, 300, 64);
    EXPECT_EQ(arena.Allocate(2560, 64), object);
    EXPECT_EQ(arena.Allocate(300, 64), behaviour);
    EXPECT_EQ(arena.Allocate(2560, 64), other);
    arena.Free(object, 2560, 64);
    arena.Free(behaviour, 300, 64);
    arena.Free(other, 2560, 64);
}

TEST(ObjectArena, ThreadsGetBlocksOfTheirOwn)
{
    constexpr int kThreads = 4, kRounds = 3000;
    CObjectArena arena;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&arena, t] {
            // Each block holds its owner's mark until it is freed: a block handed to two
            // threads at once shows in the other's mark.
            struct Held {
                uint32_t* block;
                size_t bytes;
                uint32_t mark;
            };
            std::vector<Held> held;
            for (int i = 0; i < kRounds; ++i) {
                const size_t bytes = 64 + static_cast<size_t>((i * 7 + t) % 20) * 40;
                const uint32_t mark = static_cast<uint32_t>(t << 24 | i);
                auto* block = static_cast<uint32_t*>(arena.Allocate(bytes, 64));
                for (size_t w = 0; w < bytes / 4; ++w)
                    block[w] = mark;
                held.push_back({block, bytes, mark});
                if (i % 3 == 2) {
                    // Free the oldest two of every three, so that freed blocks come round again.
                    for (int k = 0; k < 2; ++k) {
                        const Held h = held[held.size() - 3 + static_cast<size_t>(k)];
                        for (size_t w = 0; w < h.bytes / 4; ++w)
                            ASSERT_EQ(h.block[w], h.mark);
                        arena.Free(h.block, h.bytes, 64);
                    }
                    held.erase(held.end() - 3, held.end() - 1);
                }
            }
            for (const Held& h : held) {
                for (size_t w = 0; w < h.bytes / 4; ++w)
                    ASSERT_EQ(h.block[w], h.mark);
                arena.Free(h.block, h.bytes, 64);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(arena.BytesInUse(), 0u);
}

// A behaviour-like hierarchy: deleted through the base, by the size of what it is.
class alignas(64) ArenaBase : public CArenaObject {
public:
    virtual ~ArenaBase() = default;
    int32_t m_Value = 1;
};
class ArenaDerived : public ArenaBase {
public:
    char m_Payload[700] = {};
};
// Not over-aligned: the plain operator new.
class Plain : public CArenaObject {
public:
    int64_t m_Value = 2;
};

TEST(ObjectArena, ArenaObjectsComeFromTheProcesssArenaAndGoBackByTheirOwnSize)
{
    if constexpr (ARENA_OBJECTS_ON_HEAP)
        GTEST_SKIP() << "under AddressSanitizer arena objects live on the heap";
    CObjectArena& arena = ObjectArena();
    const size_t before = arena.BytesInUse();
    auto derived = std::unique_ptr<ArenaBase>(std::make_unique<ArenaDerived>());
    // The address as a number: the block is compared after it was freed, never used.
    const void* firstBlock = derived.get();
    const uintptr_t first = reinterpret_cast<uintptr_t>(firstBlock);
    EXPECT_TRUE(arena.Owns(firstBlock));
    EXPECT_EQ(arena.BytesInUse() - before, (sizeof(ArenaDerived) + 63) / 64 * 64);
    derived.reset();
    EXPECT_EQ(arena.BytesInUse(), before);
    // Freed for the derived size, so the next derived object takes the same block.
    derived = std::make_unique<ArenaDerived>();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(derived.get()), first);
    auto plain = std::make_unique<Plain>();
    EXPECT_TRUE(arena.Owns(plain.get()));
    EXPECT_EQ(plain->m_Value, 2);
    plain.reset();
    derived.reset();
    EXPECT_EQ(arena.BytesInUse(), before);
    // Arrays, as a ring of steps holds them, go back by the size they came with.
    auto plains = std::make_unique<Plain[]>(100);
    EXPECT_TRUE(arena.Owns(plains.get()));
    EXPECT_GE(arena.BytesInUse() - before, 100 * sizeof(Plain));
    plains.reset();
    EXPECT_EQ(arena.BytesInUse(), before);
}

} // namespace
