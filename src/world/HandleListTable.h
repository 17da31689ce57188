#pragma once
// CHandleListTable: many short ordered lists of objects in one flat table, as the sector grid
// keeps its sectors' lists and its fine cells (the movers whose disc covers a cell). Nearly
// every such list holds no more than a few objects, so each keeps its first entries in place
// and only a crowded one moves them to a block of the overflow store: a step reads a list's
// line, not a list header and then its entries somewhere on the heap. The table lies in huge
// pages. Order within a list is the order of filing, which searches that keep the first of
// equals depend on.
//
// Threads: game thread only.
#include "core/HugePages.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CHandle;

// The operations a walker's step runs are forced inline (the grid's callers are hot), the
// moves to and from the store kept out of line.
//
// Inline entries in place: with the count and the block's capacity a list fills
// (Inline + 1) * 8 bytes, so 3 for half a cache line, 7 for a whole one.
template <uint32_t Inline>
class CHandleListTable {
public:
    static constexpr uint32_t kInline = Inline;
    static constexpr uint32_t kFirstBlock = std::bit_ceil(Inline * 2);

    CHandleListTable() = default;
    CHandleListTable(const CHandleListTable&) = delete;
    CHandleListTable& operator=(const CHandleListTable&) = delete;

    // All lists empty; false when the memory was refused.
    bool Init(size_t lists)
    {
        Clear();
        if (lists == 0)
            return true;
        // Zeroed memory is a table of empty lists in place.
        m_Lists.reset(static_cast<Slot*>(AllocateHugePages(lists * sizeof(Slot))));
        if (!m_Lists)
            return false;
        m_Count = lists;
        return true;
    }
    void Clear()
    {
        m_Lists.reset();
        m_Count = 0;
        m_FreeBlocks.clear();
        m_Blocks.clear();
    }
    bool empty() const { return m_Count == 0; }
    size_t size() const { return m_Count; }

    std::span<CHandle* const> List(size_t index) const
    {
        const Slot& slot = m_Lists[index];
        return {slot.Data(), slot.count};
    }
    bool IsEmpty(size_t index) const { return m_Lists[index].count == 0; }
    // The entries in order, writable in place, for a reorder that keeps the same entries.
    std::span<CHandle*> Entries(size_t index)
    {
        Slot& slot = m_Lists[index];
        return {slot.Data(), slot.count};
    }

    [[gnu::always_inline]] void PushBack(size_t index, CHandle* handle)
    {
        Slot& slot = m_Lists[index];
        if (slot.count == (slot.capacity == 0 ? kInline : slot.capacity))
            Grow(slot);
        slot.Data()[slot.count++] = handle;
    }
    // The first entry of the handle goes, the rest close up; false when it was not listed.
    [[gnu::always_inline]] bool EraseFirst(size_t index, const CHandle* handle)
    {
        Slot& slot = m_Lists[index];
        CHandle** const data = slot.Data();
        CHandle** const end = data + slot.count;
        CHandle** const it = std::find(data, end, handle);
        if (it == end)
            return false;
        std::copy(it + 1, end, it);
        --slot.count;
        ShrinkIfFits(slot);
        return true;
    }
    // Every entry of the handle goes; the others keep their order. Returns how many went.
    [[gnu::always_inline]] uint32_t EraseAll(size_t index, const CHandle* handle)
    {
        Slot& slot = m_Lists[index];
        CHandle** const data = slot.Data();
        const uint32_t count = slot.count;
        uint32_t kept = 0;
        for (uint32_t i = 0; i < count; ++i)
            if (data[i] != handle)
                data[kept++] = data[i];
        if (kept == count)
            return 0;
        slot.count = kept;
        ShrinkIfFits(slot);
        return count - kept;
    }
    // EraseAll over every list; returns how many entries went.
    size_t EraseEverywhere(const CHandle* handle)
    {
        size_t removed = 0;
        for (size_t i = 0; i < m_Count; ++i)
            if (m_Lists[i].count != 0)
                removed += EraseAll(i, handle);
        return removed;
    }
    // The entry at position goes last, the ones behind it close up.
    [[gnu::always_inline]] void ShiftToBack(size_t index, size_t position)
    {
        Slot& slot = m_Lists[index];
        CHandle** const data = slot.Data();
        CHandle* const handle = data[position];
        std::copy(data + position + 1, data + slot.count, data + position);
        data[slot.count - 1] = handle;
    }
    // What EraseFirst and PushBack leave, without the pass when the handle is last already
    // (for lists that hold an object once); true when it was not listed and is now pushed.
    bool MoveFirstToBack(size_t index, CHandle* handle)
    {
        Slot& slot = m_Lists[index];
        CHandle** const data = slot.Data();
        CHandle** const end = data + slot.count;
        if (slot.count != 0 && end[-1] == handle)
            return false;
        CHandle** const it = std::find(data, end, handle);
        if (it == end) {
            PushBack(index, handle);
            return true;
        }
        ShiftToBack(index, static_cast<size_t>(it - data));
        return false;
    }
    // What EraseAll and PushBack leave, in one pass from the first entry on.
    void MoveAllToBack(size_t index, CHandle* handle)
    {
        Slot& slot = m_Lists[index];
        CHandle** const data = slot.Data();
        // Most fine cells hold the one walker that refiles there.
        if (slot.count == 1 && data[0] == handle)
            return;
        CHandle** const end = data + slot.count;
        CHandle** out = std::find(data, end, handle);
        if (out == end) {
            PushBack(index, handle);
            return;
        }
        for (CHandle** in = out + 1; in != end; ++in)
            if (*in != handle)
                *out++ = *in;
        *out++ = handle;
        slot.count = static_cast<uint32_t>(out - data);
        ShrinkIfFits(slot);
    }

private:
    struct Slot {
        // capacity 0: the entries are in items; else in block.
        union {
            CHandle* items[kInline];
            CHandle** block;
        };
        uint32_t count;
        uint32_t capacity;
        CHandle** Data() { return capacity == 0 ? items : block; }
        CHandle* const* Data() const { return capacity == 0 ? items : block; }
    };
    static_assert(sizeof(Slot) == (kInline + 1) * sizeof(CHandle*), "a list fills whole words");

    [[gnu::noinline]] void Grow(Slot& slot)
    {
        const uint32_t capacity = slot.capacity == 0 ? kFirstBlock : slot.capacity * 2;
        CHandle** const block = TakeBlock(capacity);
        std::copy(slot.Data(), slot.Data() + slot.count, block);
        if (slot.capacity != 0)
            GiveBack(slot.block, slot.capacity);
        slot.block = block;
        slot.capacity = capacity;
    }
    // Back in place once the entries fit again, the block to the store.
    void ShrinkIfFits(Slot& slot)
    {
        if (slot.capacity != 0 && slot.count <= kInline)
            Shrink(slot);
    }
    [[gnu::noinline]] void Shrink(Slot& slot)
    {
        CHandle** const block = slot.block;
        const uint32_t capacity = slot.capacity;
        std::copy(block, block + slot.count, slot.items);
        slot.capacity = 0;
        GiveBack(block, capacity);
    }
    static size_t SizeClass(uint32_t capacity) { return static_cast<size_t>(std::countr_zero(capacity / kFirstBlock)); }
    CHandle** TakeBlock(uint32_t capacity)
    {
        const size_t k = SizeClass(capacity);
        if (k < m_FreeBlocks.size() && !m_FreeBlocks[k].empty()) {
            CHandle** const block = m_FreeBlocks[k].back();
            m_FreeBlocks[k].pop_back();
            return block;
        }
        m_Blocks.push_back(std::make_unique<CHandle*[]>(capacity));
        return m_Blocks.back().get();
    }
    void GiveBack(CHandle** block, uint32_t capacity)
    {
        const size_t k = SizeClass(capacity);
        if (m_FreeBlocks.size() <= k)
            m_FreeBlocks.resize(k + 1);
        m_FreeBlocks[k].push_back(block);
    }

    std::unique_ptr<Slot[], HugePagesDeleter> m_Lists;
    size_t m_Count = 0;
    // The overflow store: every block it ever handed out, and the free ones by capacity
    // (kFirstBlock << k), reused without asking the heap again.
    std::vector<std::unique_ptr<CHandle*[]>> m_Blocks;
    std::vector<std::vector<CHandle**>> m_FreeBlocks;
};
