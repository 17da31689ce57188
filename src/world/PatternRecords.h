#pragma once
// Records of the castle-wall pattern system as the savegame holds them: the state of a placed
// pattern's pieces, wall registrations, the castle planner's slots, cells and clicks, and the
// queued tower requests.
#include "core/Point2D.h"

#include <cstdint>
#include <string>

class CPatternObjectDef;
class CTextArchive;

inline constexpr int32_t PATTERN_CELL_GRID = 9;

// "SubTileInfo%d": "m_Hitpoints", "IsMatrixSet" bool, "m_nUpgrade", "m_nDemolition". The
// variants shown (owned by the pattern engine) are not saved: a load resolves them again.
struct PatternSubTileState {
    int32_t m_Hitpoints = 0;
    bool IsMatrixSet = false;
    int32_t m_nUpgrade = -1;
    int32_t m_nDemolition = -1;
    const CPatternObjectDef* m_UpgradeDef = nullptr;
    const CPatternObjectDef* m_DemolitionDef = nullptr;
};

// "m_Registrations" of walls and towers: "hid", "radius", "target" point, "timelabel".
struct PatternRegistration {
    int32_t hid = 0;
    int32_t radius = 0;
    CPoint2D target;
    int32_t timelabel = 0;
};

// "m_Patterns" of the castle planner: "GUID", "filename", "PID".
struct PlannerPatternSlot {
    int32_t GUID = 0;
    std::string filename;
    int32_t PID = 0;
};

// A cell of a planner matrix: "val" dword, "PID", "grid" (9 bools).
struct PatternMatrixCell {
    uint32_t val = 0;
    int32_t PID = 0;
    bool grid[PATTERN_CELL_GRID] = {};
};

// "m_StartPos": "x", "y" floats.
struct FloatXY {
    float x = 0.0f;
    float y = 0.0f;
};

// "m_PositionList": "x", "y" ("%d"), "click".
struct PlannerClick {
    int32_t x = 0;
    int32_t y = 0;
    int32_t click = 0;
};

// "m_AddTowerList" entries.
// TODO: applying a loaded request to the world (the tower's entrance, or its type and
// placement from the pattern at row and col of the player's committed planner matrix) comes
// with the pattern engine; until then a loaded request is only stored.
struct AddTowerRequest {
    int32_t LineToolID = 0;
    int32_t row = 0;
    int32_t col = 0;
    int32_t TowerType = 0;
    int32_t EntranceIndex = 0;
    int32_t TowerID = 0;
    int32_t guid = 0;
};

bool SerializeRecord(CTextArchive& archive, PatternSubTileState& state, int flags);
bool SerializeRecord(CTextArchive& archive, PatternRegistration& registration, int flags);
bool SerializeRecord(CTextArchive& archive, PlannerPatternSlot& slot, int flags);
bool SerializeRecord(CTextArchive& archive, PatternMatrixCell& cell, int flags);
bool SerializeRecord(CTextArchive& archive, FloatXY& point, int flags);
bool SerializeRecord(CTextArchive& archive, PlannerClick& click, int flags);
bool SerializeRecord(CTextArchive& archive, AddTowerRequest& request, int flags);
