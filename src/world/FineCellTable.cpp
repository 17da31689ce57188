/*
 * Allocates the cell table and moves a cell's list between its in-place entries and a block of the
 * overflow store. Grow runs when the room is full, Shrink once removals leave few enough entries.
 * A block a cell gives up goes to GiveBack, and TakeBlock hands it to the next cell that needs
 * that capacity. m_Blocks owns the blocks until Clear, so slots and free lists hold plain
 * pointers.
 */
#include "world/FineCellTable.h"

#include <algorithm>
#include <bit>

bool CFineCellTable::Init(size_t cells)
{
    Clear();
    if (cells == 0)
        return true;
    // Zeroed memory is a table of empty cells in place.
    m_Cells.reset(static_cast<Slot*>(AllocateHugePages(cells * sizeof(Slot))));
    if (!m_Cells)
        return false;
    m_Count = cells;
    return true;
}

void CFineCellTable::Clear()
{
    m_Cells.reset();
    m_Count = 0;
    m_FreeBlocks.clear();
    m_Blocks.clear();
}

CHandle** CFineCellTable::TakeBlock(uint32_t capacity)
{
    // Capacities are kFirstBlock doubled k times, so the quotient is a power of two: 32 / 8 = 4
    // gives k = 2.
    const size_t k = static_cast<size_t>(std::countr_zero(capacity / kFirstBlock));
    if (k < m_FreeBlocks.size() && !m_FreeBlocks[k].empty()) {
        CHandle** block = m_FreeBlocks[k].back();
        m_FreeBlocks[k].pop_back();
        return block;
    }
    m_Blocks.push_back(std::make_unique<CHandle*[]>(capacity));
    return m_Blocks.back().get();
}

void CFineCellTable::GiveBack(CHandle** block, uint32_t capacity)
{
    const size_t k = static_cast<size_t>(std::countr_zero(capacity / kFirstBlock));
    if (m_FreeBlocks.size() <= k)
        m_FreeBlocks.resize(k + 1);
    m_FreeBlocks[k].push_back(block);
}

void CFineCellTable::Grow(Slot& slot)
{
    const uint32_t capacity = slot.capacity == 0 ? kFirstBlock : slot.capacity * 2;
    CHandle** block = TakeBlock(capacity);
    std::copy(slot.Data(), slot.Data() + slot.count, block);
    if (slot.capacity != 0)
        GiveBack(slot.block, slot.capacity);
    slot.block = block;
    slot.capacity = capacity;
}

void CFineCellTable::Shrink(Slot& slot)
{
    // block shares its storage with items, so it is read out before the copy into items overwrites
    // it.
    CHandle** const block = slot.block;
    const uint32_t capacity = slot.capacity;
    CHandle* kept[kInline];
    std::copy(block, block + slot.count, kept);
    std::copy(kept, kept + slot.count, slot.items);
    slot.capacity = 0;
    GiveBack(block, capacity);
}

void CFineCellTable::MoveAllToBackSlow(Slot& slot, CHandle* handle)
{
    CHandle** const data = slot.Data();
    CHandle** const end = data + slot.count;
    CHandle** out = std::find(data, end, handle);
    if (out == end) {
        if (slot.count == (slot.capacity == 0 ? kInline : slot.capacity))
            Grow(slot);
        // Grow may have moved the list, so Data() is asked again instead of using data.
        slot.Data()[slot.count++] = handle;
        return;
    }
    // Closes the gaps in place: A H B H becomes A B, then H goes last and the count drops from 4
    // to 3.
    for (CHandle** in = out + 1; in != end; ++in)
        if (*in != handle)
            *out++ = *in;
    *out++ = handle;
    slot.count = static_cast<uint32_t>(out - data);
    if (slot.capacity != 0 && slot.count <= kInline)
        Shrink(slot);
}
