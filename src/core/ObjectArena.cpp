/*
 * Hands out small blocks cut from huge-page chunks and takes them back on one free list per size.
 * A request first looks in its free list, then cuts the current chunk, then moves to the next
 * chunk, taking a new one from the system when none is left. CArenaObject's operators lead here,
 * or to the heap when ARENA_OBJECTS_ON_HEAP is set. Free repeats Allocate's choice between arena
 * and heap from size and alignment, so both must be given the same values.
 */
#include "core/ObjectArena.h"

#include "core/Assert.h"
#include "core/HugePages.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {
void DeleteFromHeap(void* block, [[maybe_unused]] size_t bytes, std::align_val_t alignment)
{
    // Clang declares the sized forms only with -fsized-deallocation.
#if defined(__cpp_sized_deallocation)
    ::operator delete(block, bytes, alignment);
#else
    ::operator delete(block, alignment);
#endif
}
} // namespace

CObjectArena::~CObjectArena()
{
    for (void* chunk : m_Chunks)
        FreeHugePages(chunk);
}

void* CObjectArena::Allocate(size_t bytes, size_t alignment)
{
    if (!Takes(bytes, alignment))
        return ::operator new(bytes, std::align_val_t(alignment));
    // 100 bytes take 2 steps, so 128 bytes. The step count is also the index of the free list, up
    // to 128 for MAX_BLOCK.
    const size_t steps = Steps(bytes);
    const size_t size = steps * BLOCK_STEP;
    std::lock_guard lock(m_Mutex);
    if (FreeBlock* block = m_Free[steps]) {
        m_Free[steps] = block->next;
        m_InUse += size;
        return block;
    }
    // After a reset m_Next is null and cutting starts at chunk 0, so chunks from before are used
    // again ahead of new ones.
    if (m_Left < size) {
        // The chunk's tail, less than one large block, stays unused.
        const size_t next = m_Next == nullptr ? 0 : m_Current + 1;
        if (next == m_Chunks.size()) {
            // Room in the vector is made first: push_back then cannot throw and lose the chunk
            // just allocated.
            m_Chunks.reserve(m_Chunks.size() + 1);
            void* chunk = AllocateHugePages(HUGE_PAGE_SIZE);
            if (chunk == nullptr)
                throw std::bad_alloc();
            m_Chunks.push_back(chunk);
        }
        m_Current = next;
        m_Next = static_cast<std::byte*>(m_Chunks[m_Current]);
        m_Left = HUGE_PAGE_SIZE;
    }
    void* block = m_Next;
    m_Next += size;
    m_Left -= size;
    m_InUse += size;
    return block;
}

void CObjectArena::Free(void* block, size_t bytes, size_t alignment)
{
    if (block == nullptr)
        return;
    if (!Takes(bytes, alignment)) {
        DeleteFromHeap(block, bytes, std::align_val_t(alignment));
        return;
    }
    // Owns locks m_Mutex itself, so it has to run before the lock below; the mutex is not
    // recursive.
    KORVANTH_ASSERT(Owns(block));
    const size_t steps = Steps(bytes);
    std::lock_guard lock(m_Mutex);
    // The list link is written into the freed block itself, over the old object's bytes, so the
    // lists need no memory of their own.
    FreeBlock* freed = ::new (block) FreeBlock{m_Free[steps]};
    m_Free[steps] = freed;
    m_InUse -= steps * BLOCK_STEP;
    if (m_InUse == 0) {
        // Empty (a game is over): the next objects are cut from the first chunk again, in the
        // order they are made, instead of from free lists in the order the last game left them.
        std::fill(std::begin(m_Free), std::end(m_Free), nullptr);
        m_Current = 0;
        m_Next = nullptr;
        m_Left = 0;
    }
}

size_t CObjectArena::BytesInUse() const
{
    std::lock_guard lock(m_Mutex);
    return m_InUse;
}

size_t CObjectArena::BytesReserved() const
{
    std::lock_guard lock(m_Mutex);
    return m_Chunks.size() * HUGE_PAGE_SIZE;
}

bool CObjectArena::Owns(const void* block) const
{
    const auto at = reinterpret_cast<uintptr_t>(block);
    std::lock_guard lock(m_Mutex);
    for (void* chunk : m_Chunks) {
        const auto start = reinterpret_cast<uintptr_t>(chunk);
        // Comparing the distance from the start avoids computing the chunk's end address, which
        // might wrap.
        if (at >= start && at - start < HUGE_PAGE_SIZE)
            return true;
    }
    return false;
}

CObjectArena& ObjectArena()
{
    // Never destroyed: objects held by other statics may still be deleted after this
    // function's own statics would be.
    static CObjectArena* const arena = new CObjectArena();
    return *arena;
}

namespace {
void* NewArenaObject(size_t bytes, std::align_val_t alignment)
{
    // The same constant decides in DeleteArenaObject, so a block returns to where it came from.
    if constexpr (ARENA_OBJECTS_ON_HEAP)
        return ::operator new(bytes, alignment);
    else
        return ObjectArena().Allocate(bytes, static_cast<size_t>(alignment));
}

void DeleteArenaObject(void* block, size_t bytes, std::align_val_t alignment)
{
    if constexpr (ARENA_OBJECTS_ON_HEAP)
        DeleteFromHeap(block, bytes, alignment);
    else
        ObjectArena().Free(block, bytes, static_cast<size_t>(alignment));
}

// Plain new and plain delete both pass this value, so Free sees the alignment the block was
// allocated with.
constexpr std::align_val_t kDefaultAlignment{__STDCPP_DEFAULT_NEW_ALIGNMENT__};
} // namespace

void* CArenaObject::operator new(size_t bytes) { return NewArenaObject(bytes, kDefaultAlignment); }
void* CArenaObject::operator new(size_t bytes, std::align_val_t alignment) { return NewArenaObject(bytes, alignment); }
void* CArenaObject::operator new[](size_t bytes) { return NewArenaObject(bytes, kDefaultAlignment); }
void* CArenaObject::operator new[](size_t bytes, std::align_val_t alignment) { return NewArenaObject(bytes, alignment); }
void CArenaObject::operator delete(void* block, size_t bytes) { DeleteArenaObject(block, bytes, kDefaultAlignment); }
void CArenaObject::operator delete(void* block, size_t bytes, std::align_val_t alignment)
{
    DeleteArenaObject(block, bytes, alignment);
}
void CArenaObject::operator delete[](void* block, size_t bytes) { DeleteArenaObject(block, bytes, kDefaultAlignment); }
void CArenaObject::operator delete[](void* block, size_t bytes, std::align_val_t alignment)
{
    DeleteArenaObject(block, bytes, alignment);
}
