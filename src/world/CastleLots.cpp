/*
 * Keeps the castle lots in a fixed array of slots and answers which lot a map cell belongs to.
 * Setting up a slot fills its mask and creates its planner, and the planner's presence is what
 * makes a slot count as a lot. The cell queries share one test: the planner turns the map cell
 * into a castle cell, then the mask is read.
 */
#include "world/CastleLots.h"

#include <algorithm>

namespace {
bool ValidLotSlot(int32_t slot) { return slot >= 0 && slot < CASTLE_LOT_SLOTS; }
} // namespace

bool CCastleLots::SetupLot(int32_t slot, int32_t owner, int32_t originX, int32_t originZ, int32_t rows, int32_t columns)
{
    constexpr int32_t kMaxCastleCells = 256;
    // The checks run before the slot is touched, so a refused call leaves the old lot in place.
    // With cells of side 3 the cap limits the mask to 768 x 768.
    if (!ValidLotSlot(slot) || rows < 1 || columns < 1 || rows > kMaxCastleCells || columns > kMaxCastleCells)
        return false;
    CastleLot& lot = m_Lots[slot];
    lot.owner = owner;
    lot.originX = originX;
    lot.originZ = originZ;
    const int32_t w = columns * CASTLE_CELL_SIDE, h = rows * CASTLE_CELL_SIDE;
    lot.mask.Create(w, h, 1);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            lot.mask.SetBit(x, y, true);
    lot.planner = std::make_unique<CCastlePlanner>(originX, originZ, rows, columns);
    return true;
}

void CCastleLots::ClearLot(int32_t slot)
{
    if (ValidLotSlot(slot))
        m_Lots[slot] = CastleLot();
}

CastleLot* CCastleLots::GetLot(int32_t slot) { return ValidLotSlot(slot) ? &m_Lots[slot] : nullptr; }
const CastleLot* CCastleLots::GetLot(int32_t slot) const { return ValidLotSlot(slot) ? &m_Lots[slot] : nullptr; }

bool CCastleLots::LotContains(int32_t slot, int32_t x, int32_t z) const
{
    const CastleLot* lot = GetLot(slot);
    if (!lot || !lot->planner)
        return false;
    int32_t row = 0, column = 0;
    lot->planner->MapCellToCastleCell(x, z, row, column);
    if (!lot->planner->IsValidCell(row, column))
        return false;
    // The mask holds the castle cell's first column and, counted from its far side, its row.
    const int32_t maskX = CASTLE_CELL_SIDE * column;
    // With 4 rows the mask is 12 high: row 0 reads maskY 9 and row 3 reads maskY 0.
    const int32_t maskY = lot->mask.GetYSize() - CASTLE_CELL_SIDE * row - CASTLE_CELL_SIDE;
    return lot->mask.IsInside(maskX, maskY) && lot->mask.GetBit(maskX, maskY);
}

int32_t CCastleLots::FindOwnLotAt(int32_t player, int32_t x, int32_t z) const
{
    int32_t found = -1;
    for (int32_t slot = 0; slot < CASTLE_LOT_SLOTS; ++slot)
        if (m_Lots[slot].owner == player && LotContains(slot, x, z))
            found = slot;
    return found;
}

bool CCastleLots::IsInsideAnyLot(int32_t x, int32_t z) const
{
    for (int32_t slot = 0; slot < CASTLE_LOT_SLOTS; ++slot)
        if (LotContains(slot, x, z))
            return true;
    return false;
}

int32_t CCastleLots::FindSlotOf(int32_t player) const
{
    for (int32_t slot = 0; slot < CASTLE_LOT_SLOTS; ++slot)
        if (m_Lots[slot].owner == player && m_Lots[slot].planner)
            return slot;
    return -1;
}

void CCastleLots::MarkMapCell(int32_t x, int32_t z, bool blocked)
{
    for (CastleLot& lot : m_Lots)
        if (lot.planner)
            lot.planner->MarkMapCell(x, z, blocked);
}
