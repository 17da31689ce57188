#pragma once
// CFineCellTable: the sector grid's fine cells, each the ordered list of the movers whose disc
// covers it, in one flat table. Nearly every cell holds no more than a few movers, so a cell
// keeps its first entries in place and only a crowded one moves its list to a block of the
// overflow store: the pair search and the movement costs read a cell's line, not a list
// somewhere on the heap. Order within a cell is filing order, as in any list of the grid.
//
// Threads: game thread only.
#include "core/HugePages.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CHandle;

class CFineCellTable {
public:
    // In place: with the count and the block's capacity a cell fills half a cache line.
    static constexpr uint32_t kInline = 3;
    static constexpr uint32_t kFirstBlock = 8;

    CFineCellTable() = default;
    CFineCellTable(const CFineCellTable&) = delete;
    CFineCellTable& operator=(const CFineCellTable&) = delete;

    // All cells empty; false when the memory was refused.
    bool Init(size_t cells);
    void Clear();
    bool empty() const { return m_Count == 0; }
    size_t size() const { return m_Count; }

    std::span<CHandle* const> Cell(size_t index) const
    {
        const Slot& slot = m_Cells[index];
        return {slot.Data(), slot.count};
    }
    bool IsEmpty(size_t index) const { return m_Cells[index].count == 0; }

    void PushBack(size_t index, CHandle* handle)
    {
        Slot& slot = m_Cells[index];
        if (slot.count == (slot.capacity == 0 ? kInline : slot.capacity))
            Grow(slot);
        slot.Data()[slot.count++] = handle;
    }
    // Every entry of the handle goes; the others keep their order. Inline: every walker's
    // cell change takes it out of each of its cells.
    void EraseAll(size_t index, CHandle* handle)
    {
        Slot& slot = m_Cells[index];
        CHandle** const data = slot.Data();
        uint32_t kept = 0;
        for (uint32_t i = 0; i < slot.count; ++i)
            if (data[i] != handle)
                data[kept++] = data[i];
        if (kept == slot.count)
            return;
        slot.count = kept;
        if (slot.capacity != 0 && kept <= kInline)
            Shrink(slot);
    }
    // What EraseAll and PushBack leave, in one pass from the first entry on.
    void MoveAllToBack(size_t index, CHandle* handle)
    {
        Slot& slot = m_Cells[index];
        CHandle** const data = slot.Data();
        // Most cells hold the one walker that refiles there.
        if (slot.count == 1 && data[0] == handle)
            return;
        MoveAllToBackSlow(slot, handle);
    }
    // The entries in order, writable in place, for a reorder that keeps the same entries.
    std::span<CHandle*> Entries(size_t index)
    {
        Slot& slot = m_Cells[index];
        return {slot.Data(), slot.count};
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
    static_assert(sizeof(Slot) == 32, "two cells a cache line");

    void Grow(Slot& slot);
    void MoveAllToBackSlow(Slot& slot, CHandle* handle);
    // Back in place once the entries fit again (count <= kInline), the block to the store.
    void Shrink(Slot& slot);
    CHandle** TakeBlock(uint32_t capacity);
    void GiveBack(CHandle** block, uint32_t capacity);

    std::unique_ptr<Slot[], HugePagesDeleter> m_Cells;
    size_t m_Count = 0;
    // The overflow store: every block it ever handed out, and the free ones by capacity
    // (kFirstBlock << k), reused without asking the heap again.
    std::vector<std::unique_ptr<CHandle*[]>> m_Blocks;
    std::vector<std::vector<CHandle**>> m_FreeBlocks;
};
