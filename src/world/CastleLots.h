#pragma once
// The players' castle building lots: per lot slot an owner, an origin, the mask of the lot's
// cells and the castle planner that plans the walls on it. A lot is divided into castle cells of
// 3 x 3 map cells; castle row 0 lies at the highest z of the lot and rows grow towards smaller
// z. The building placement asks here whether a building stands inside a lot.
//
// The handle manager sets the lots up from the level's "buildinglot" areas (TODO: with the
// nation's pattern templates once the pattern engine loads them).
#include "core/RecordForms.h"
#include "objects/HID.h"
#include "world/BitGrid.h"
#include "world/CastlePlanner.h"
#include "world/PatternRecords.h"

#include <cstdint>
#include <memory>
#include <vector>

inline constexpr int32_t CASTLE_LOT_SLOTS = 8;

// Wall tool modes besides a lot slot.
inline constexpr int32_t LINETOOL_OFF = -1;
inline constexpr int32_t LINETOOL_NEAR_BUILDINGS = -2;  // sight around finished buildings
inline constexpr int32_t LINETOOL_OWN_LOTS = -3;        // only the player's own lots
inline constexpr int32_t LINETOOL_VISIBLE = -4;         // what is in sight
inline constexpr int32_t LINETOOL_NEAR_HEADQUARTERS = -5; // in sight around the headquarters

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

    // Wall tool mode the fog display shows: LINETOOL_OFF, one of the LINETOOL_ overlays, or the
    // lot slot 0..7 being planned. The build mode of this machine's player: never saved.
    int32_t GetLineToolMode() const { return m_EnableLineTool; }
    void SetLineToolMode(int32_t mode) { m_EnableLineTool = mode; }
    // Objects each player marked for removal when the castle plan is built.
    std::vector<HID> (&PlannedRemoveLists())[CASTLE_LOT_SLOTS] { return m_PlannedRemoveList; }
    const std::vector<HID> (&PlannedRemoveLists() const)[CASTLE_LOT_SLOTS] { return m_PlannedRemoveList; }
    // The last click of each slot's wall line tool (x row, y column), (-1, -1) while no line
    // is being drawn.
    IntXY (&LineToolLastClicks())[CASTLE_LOT_SLOTS] { return m_LineToolLastClick; }
    const IntXY (&LineToolLastClicks() const)[CASTLE_LOT_SLOTS] { return m_LineToolLastClick; }
    // The lots have been set up for this game.
    bool IsLineToolInitialized() const { return m_LineToolInitialized; }
    void SetLineToolInitialized(bool on) { m_LineToolInitialized = on; }
    // Lots that change hands at the next tick: bit i for slot i, with its new owner (~player
    // when the buildings on the lot keep their owner).
    int32_t& LineToolAssimilate() { return m_LineToolAssimilate; }
    int32_t (&LineToolNewOwners())[CASTLE_LOT_SLOTS] { return m_LineToolNewOwner; }
    // Patterns each player's plan adds without a line (a castle template's): no wall object yet.
    std::vector<int32_t> (&AddPatternLists())[CASTLE_LOT_SLOTS] { return m_AddPatternList; }
    const std::vector<int32_t> (&AddPatternLists() const)[CASTLE_LOT_SLOTS] { return m_AddPatternList; }
    // Standing wall patterns each player's plan replaces (by a corner variant): they go with
    // their wall objects when the plan is built.
    std::vector<int32_t> (&RemovePatternLists())[CASTLE_LOT_SLOTS] { return m_RemovePatternList; }
    // Towers and tower entrances each player's plan builds, paid with the plan.
    std::vector<AddTowerRequest> (&AddTowerLists())[CASTLE_LOT_SLOTS] { return m_AddTowerList; }
    const std::vector<AddTowerRequest> (&AddTowerLists() const)[CASTLE_LOT_SLOTS] { return m_AddTowerList; }
    // Tower and entrance objects each player's plan replaces: they go when the plan is built.
    std::vector<HID> (&RemoveTowerLists())[CASTLE_LOT_SLOTS] { return m_RemoveTowerList; }

private:
    int32_t m_EnableLineTool = LINETOOL_OFF;
    std::vector<HID> m_PlannedRemoveList[CASTLE_LOT_SLOTS];
    IntXY m_LineToolLastClick[CASTLE_LOT_SLOTS] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1},
                                                   {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
    bool m_LineToolInitialized = false;
    int32_t m_LineToolAssimilate = 0;
    int32_t m_LineToolNewOwner[CASTLE_LOT_SLOTS] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<int32_t> m_AddPatternList[CASTLE_LOT_SLOTS];
    std::vector<int32_t> m_RemovePatternList[CASTLE_LOT_SLOTS];
    std::vector<AddTowerRequest> m_AddTowerList[CASTLE_LOT_SLOTS];
    std::vector<HID> m_RemoveTowerList[CASTLE_LOT_SLOTS];
    CastleLot m_Lots[CASTLE_LOT_SLOTS];
};
