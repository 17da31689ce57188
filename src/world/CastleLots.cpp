#include "world/CastleLots.h"

#include <algorithm>

namespace {
// Floor division: cells left of or above a lot get negative castle cells.
int32_t FloorDivCastle(int32_t value, int32_t side)
{
    return value >= 0 ? value / side : -((-value + side - 1) / side);
}
bool ValidLotSlot(int32_t slot) { return slot >= 0 && slot < CASTLE_LOT_SLOTS; }
} // namespace

CCastlePlanner::CCastlePlanner(int32_t originX, int32_t originZ, int32_t rows, int32_t columns)
    : m_OriginX(originX), m_OriginZ(originZ), m_Rows(rows), m_Columns(columns),
      m_Marked(static_cast<size_t>(rows) * CASTLE_CELL_SIDE * static_cast<size_t>(columns) * CASTLE_CELL_SIDE, 0),
      m_Planned(static_cast<size_t>(rows) * static_cast<size_t>(columns), 0)
{
}

bool CCastlePlanner::IsValidCell(int32_t row, int32_t column) const
{
    return row >= 0 && column >= 0 && row < m_Rows && column < m_Columns;
}

void CCastlePlanner::MapCellToCastleCell(int32_t x, int32_t z, int32_t& row, int32_t& column) const
{
    column = FloorDivCastle(x - m_OriginX, CASTLE_CELL_SIDE);
    row = FloorDivCastle(m_OriginZ - 1 - z, CASTLE_CELL_SIDE);
}

bool CCastlePlanner::FineIndex(int32_t x, int32_t z, size_t& index) const
{
    const int32_t fineRow = m_OriginZ - z - 1;
    const int32_t fineColumn = x - m_OriginX;
    if (fineRow < 0 || fineColumn < 0 || fineRow >= m_Rows * CASTLE_CELL_SIDE || fineColumn >= m_Columns * CASTLE_CELL_SIDE)
        return false;
    index = static_cast<size_t>(fineRow) * static_cast<size_t>(m_Columns * CASTLE_CELL_SIDE) + static_cast<size_t>(fineColumn);
    return true;
}

void CCastlePlanner::MarkMapCell(int32_t x, int32_t z, bool blocked)
{
    size_t index = 0;
    if (FineIndex(x, z, index))
        m_Marked[index] = blocked ? 1 : 0;
}

bool CCastlePlanner::IsMapCellMarked(int32_t x, int32_t z) const
{
    size_t index = 0;
    return FineIndex(x, z, index) && m_Marked[index] != 0;
}

void CCastlePlanner::SetPlanned(int32_t row, int32_t column, bool planned)
{
    if (IsValidCell(row, column))
        m_Planned[static_cast<size_t>(row) * static_cast<size_t>(m_Columns) + static_cast<size_t>(column)] = planned ? 1 : 0;
}

bool CCastlePlanner::IsPlanned(int32_t row, int32_t column) const
{
    return IsValidCell(row, column) &&
           m_Planned[static_cast<size_t>(row) * static_cast<size_t>(m_Columns) + static_cast<size_t>(column)] != 0;
}

bool CCastlePlanner::IsMapCellUsed(int32_t x, int32_t z) const
{
    int32_t row = 0, column = 0;
    MapCellToCastleCell(x, z, row, column);
    return IsPlanned(row, column);
}

int32_t CCastlePlanner::ClearPlanned()
{
    const int32_t n = CountPlanned();
    std::fill(m_Planned.begin(), m_Planned.end(), 0);
    return n;
}

int32_t CCastlePlanner::CountPlanned() const
{
    int32_t n = 0;
    for (uint8_t p : m_Planned)
        n += p ? 1 : 0;
    return n;
}

bool CCastleLots::SetupLot(int32_t slot, int32_t owner, int32_t originX, int32_t originZ, int32_t rows, int32_t columns)
{
    constexpr int32_t kMaxCastleCells = 256;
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
    const int32_t maskY = lot->mask.m_YSize - CASTLE_CELL_SIDE * row - CASTLE_CELL_SIDE;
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
