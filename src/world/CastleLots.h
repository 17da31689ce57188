#pragma once
// The players' castle building lots: per lot slot an owner, an origin, the mask of the lot's
// cells and the castle planner that plans the walls on it. A lot is divided into castle cells of
// 3 x 3 map cells; castle row 0 lies at the highest z of the lot and rows grow towards smaller
// z. The building placement asks here whether a building stands inside a lot.
//
// TODO: the lots are set up from the level's named areas with the nation's pattern templates
// (castle set-up of the world map); until then a lot is made by SetupLot.
#include "objects/HID.h"
#include "world/BitGrid.h"

#include <cstdint>
#include <memory>
#include <vector>

inline constexpr int32_t CASTLE_LOT_SLOTS = 8;
inline constexpr int32_t CASTLE_CELL_SIDE = 3;

// The least castle planner: the lot's castle cells, the map cells marked blocked in its plan and
// the castle cells that hold a planned wall.
class CCastlePlanner {
public:
    CCastlePlanner(int32_t originX, int32_t originZ, int32_t rows, int32_t columns);
    int32_t GetRows() const { return m_Rows; }
    int32_t GetColumns() const { return m_Columns; }
    bool IsValidCell(int32_t row, int32_t column) const;
    // Castle cell of a map cell by the floor rule (also for cells beside the lot).
    void MapCellToCastleCell(int32_t x, int32_t z, int32_t& row, int32_t& column) const;
    // Blocked marks of map cells inside the lot (fine row oz - z - 1, fine column x - ox).
    void MarkMapCell(int32_t x, int32_t z, bool blocked);
    bool IsMapCellMarked(int32_t x, int32_t z) const;
    // A planned wall occupies its whole castle cell.
    void SetPlanned(int32_t row, int32_t column, bool planned);
    bool IsPlanned(int32_t row, int32_t column) const;
    bool IsMapCellUsed(int32_t x, int32_t z) const;
    // Drops every planned wall; returns how many there were.
    int32_t ClearPlanned();
    int32_t CountPlanned() const;

private:
    bool FineIndex(int32_t x, int32_t z, size_t& index) const;
    int32_t m_OriginX;
    int32_t m_OriginZ;
    int32_t m_Rows;
    int32_t m_Columns;
    std::vector<uint8_t> m_Marked;  // fine cells, row by row
    std::vector<uint8_t> m_Planned; // castle cells, row by row
};

struct CastleLot {
    int32_t owner = -1;
    int32_t originX = 0; // leftmost column
    int32_t originZ = 0; // bottom row + 1
    CBitGrid mask;       // 3 x columns by 3 x rows cells of the lot
    std::unique_ptr<CCastlePlanner> planner;
};

class CCastleLots {
public:
    // A lot of rows x columns castle cells whose every cell belongs to it; false for a bad slot
    // or size.
    bool SetupLot(int32_t slot, int32_t owner, int32_t originX, int32_t originZ, int32_t rows, int32_t columns);
    void ClearLot(int32_t slot);
    // Null for a slot outside 0..7.
    CastleLot* GetLot(int32_t slot);
    const CastleLot* GetLot(int32_t slot) const;
    // Whether the map cell lies in the lot of the slot: a planner exists, the castle cell is
    // valid in it and the lot mask holds the cell.
    bool LotContains(int32_t slot, int32_t x, int32_t z) const;
    // The last slot owned by the player whose lot holds the cell, -1 none.
    int32_t FindOwnLotAt(int32_t player, int32_t x, int32_t z) const;
    bool IsInsideAnyLot(int32_t x, int32_t z) const;
    // The first slot owned by the player, -1 none.
    int32_t FindSlotOf(int32_t player) const;
    // Every lot's planner marks the map cell (the building grid keeps the planners in step).
    void MarkMapCell(int32_t x, int32_t z, bool blocked);

    // Objects a player marked for removal when the castle plan is built.
    std::vector<HID> m_PlannedRemoveList[CASTLE_LOT_SLOTS];

private:
    CastleLot m_Lots[CASTLE_LOT_SLOTS];
};
