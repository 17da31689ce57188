#pragma once
// Memory for the simulation's long-lived objects (game objects, their behaviours, the walkers'
// step windows), in huge pages and in the order they are made: a step touches a few lines of
// every object and of each of its behaviours, and with a heap block for each of them those
// touches spread over tens of megabytes and miss the TLB nearly every time. Cut one after the
// other from one running chunk, an object and the behaviours it makes right after lie together.
//
// Blocks come in steps of a cache line; a freed block goes on the free list of its size and
// is handed out again before the chunk is cut further. Chunks are never given back while the
// arena lives (the process's arena lives as long as the process): a game makes and deletes
// objects all the time, and the next game reuses the memory of the last, cut again from the
// first chunk once every block has come back.
// Addresses decide nothing in the simulation; that an object lies where it lies is only speed.
//
// Threads: any (one mutex: objects are made far more rarely than they are used, some on the
// loading thread).
#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

class CObjectArena {
public:
    static constexpr size_t BLOCK_STEP = 64;
    // Larger requests, and those aligned beyond a block step, go to ::operator new.
    static constexpr size_t MAX_BLOCK = 8192;

    CObjectArena() = default;
    // Gives the chunks back: no block may be used after.
    ~CObjectArena();
    CObjectArena(const CObjectArena&) = delete;
    CObjectArena& operator=(const CObjectArena&) = delete;

    // Throws std::bad_alloc when out of memory, as operator new does.
    void* Allocate(size_t bytes, size_t alignment);
    // With the size and alignment the block was asked for.
    void Free(void* block, size_t bytes, size_t alignment);

    // The blocks handed out and not freed, in bytes (rounded up to block steps; not the
    // requests that went to ::operator new, which the heap counts itself).
    size_t BytesInUse() const;
    // The chunks taken from the system.
    size_t BytesReserved() const;
    bool Owns(const void* block) const;

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    static bool Takes(size_t bytes, size_t alignment) { return bytes <= MAX_BLOCK && alignment <= BLOCK_STEP; }
    static size_t Steps(size_t bytes) { return bytes == 0 ? 1 : (bytes + BLOCK_STEP - 1) / BLOCK_STEP; }

    mutable std::mutex m_Mutex;
    FreeBlock* m_Free[MAX_BLOCK / BLOCK_STEP + 1] = {};
    std::vector<void*> m_Chunks;
    size_t m_Current = 0; // the chunk being cut
    std::byte* m_Next = nullptr; // nullptr: none cut yet
    size_t m_Left = 0;
    size_t m_InUse = 0;
};

// The process's arena, used by every CArenaObject. Under AddressSanitizer those objects come
// from ::operator new instead, so that the sanitizer still sees a use after delete.
CObjectArena& ObjectArena();
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool ARENA_OBJECTS_ON_HEAP = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool ARENA_OBJECTS_ON_HEAP = true;
#else
inline constexpr bool ARENA_OBJECTS_ON_HEAP = false;
#endif
#else
inline constexpr bool ARENA_OBJECTS_ON_HEAP = false;
#endif

// A base whose new and delete place the objects (and arrays) of every derived class in
// ObjectArena(). Deletes pass the size of the object deleted, so a class deleted through a
// base pointer needs a virtual destructor (as it does anyway).
class CArenaObject {
public:
    static void* operator new(size_t bytes);
    static void* operator new(size_t bytes, std::align_val_t alignment);
    static void* operator new[](size_t bytes);
    static void* operator new[](size_t bytes, std::align_val_t alignment);
    static void operator delete(void* block, size_t bytes);
    static void operator delete(void* block, size_t bytes, std::align_val_t alignment);
    static void operator delete[](void* block, size_t bytes);
    static void operator delete[](void* block, size_t bytes, std::align_val_t alignment);
};
