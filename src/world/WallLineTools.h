#pragma once
// The game's castle tools as far as the HUD's wall tool needs them. The wall line tool plans
// whole castle cells of a lot along the lines the player clicks (the planner's click lists and
// their trace: straight runs, diagonals as slopes); building the plan commits the lines as the
// lot's wall patterns, and every new pattern gets its wall object, which rises from the ground
// to its full height and then blocks the paths and enters the height map. A committed cell the
// new line changes (a wall end that now turns a corner) gets a new pattern and wall object in
// place of the old one. The gate tool's line starts with a gate. Every step arrives as a player
// command, so all of it depends on shared state only.
//
// The plan's price is the price of the wall objects of its new patterns; it is kept as the costs
// of the plan's own object type, which the build command pays in one go and the HUD's tooltip
// shows while the player plans.
//
// Objects the player marked for removal go when the plan is built, a wall object with its
// castle cell; they give back up to half their price, as much as they have hit points left. A
// removal click on a planned cell not built yet takes it out of the plan.
//
// The corner tools switch the lot's corner template (corner, curve, flattened corner) and plan a
// standing corner anew in that variant; the tower tools plan a tower of their type on a standing
// wall with the entrance on the side of the castle's middle, the entrance tool another entrance
// of a standing or planned tower. All of it is paid and built with the plan; the old corner,
// tower or entrance goes then.
#include "core/RecordForms.h"
#include "objects/HID.h"
#include "world/CastleTools.h"

#include <cstdint>
#include <vector>

class CCastlePlanner;
struct CPattern;
class CHandle;
class CHandleManager;

inline constexpr GUID WALL_PIECE_GUID = 5204;
inline constexpr GUID WALL_GATE_GUID = 5205;
// The object type whose costs are the price of the player's castle plan.
inline constexpr GUID CASTLE_PLAN_GUID = 6800;
// Tool types besides the line tool (-1): the gate and the towers of type 0 and 1.
inline constexpr int32_t WALL_TOOL_LINE = -1;
inline constexpr int32_t WALL_TOOL_GATE = 6670;
inline constexpr int32_t WALL_TOOL_TOWER0 = 6802;
inline constexpr int32_t WALL_TOOL_TOWER1 = 6803;
inline constexpr int32_t WALL_TOOL_ENTRANCE = 6804;
// The corner tools: the corner, the curve and the flattened corner.
inline constexpr int32_t WALL_TOOL_CORNERS[3] = {6610, 6690, 6700};
// Kinds of a tower plan record besides the tower types 0 and 1.
inline constexpr int32_t TOWER_PLAN_ENTRANCE = 2;
// The first nation's tower entrance.
inline constexpr GUID WALL_ENTRANCE_GUID = 1810;
// The towers' GUIDs of the first nation by type: 0 the small, 1 the large.
inline constexpr GUID WALL_TOWER_GUIDS[2] = {1790, 1780};
// The kind index of a line's first piece after a gate tool click.
inline constexpr int32_t WALL_FIRST_GATE = 5;

struct CastleCell {
    int32_t row = 0;
    int32_t column = 0;
    bool operator==(const CastleCell&) const = default;
};

// The castle cells of a wall line from one cell to another, both included, as the line tool
// traces them.
std::vector<CastleCell> WallLineCells(CastleCell from, CastleCell to);

// Whether the line tool may plan the castle cell of the slot's lot: inside the lot, and no
// building or blocked ground under its nine map cells unless it is planned already.
bool MayPlanWallCell(const CHandleManager& manager, int32_t slot, const CastleCell& cell);

// A castle cell that building the plan gives a new wall object: the GUID of its template.
struct PlannedWall {
    GUID guid = 0;
    int32_t row = 0;
    int32_t column = 0;
};

// The height a new wall object rises by: the top of its pattern's walk on the wall, at least
// one map cell.
int32_t WallRiseHeight(const CPattern& pattern);

class CWallLineTools : public ICastleTools {
public:
    explicit CWallLineTools(CHandleManager& manager) : m_Manager(manager) {}

    void LineToolStep(int32_t slot, int32_t cellX, int32_t cellZ, int32_t button, const Vector3& world) override;
    bool CancelLine(int32_t slot, int32_t worldX, int32_t worldZ) override;
    // The slot's corner template switched to the tool's variant.
    void LoadTemplate(int32_t slot, int32_t templateId) override;
    bool BuildCastle(int32_t player) override;
    void DiscardPlan(int32_t slot, bool reopen) override;
    // A castle template (index a, orientation b) laid out on the lot as its plan.
    void PatternCommand(int32_t slot, int32_t a, int32_t b) override;
    // A tower of the GUID on the player's standing wall: the slot of the GUID's tower type
    // nearest to the pattern's middle, its object rising on the wall. False, and nothing
    // changed, for a wall still being built, a wall with a tower on it or beside it, another
    // player's wall or a GUID of no tower type. Entrances are not built yet.
    bool BuildOnPattern(int32_t player, GUID guid, int32_t pid, int32_t entrance) override;
    // The building placement click arrives through the handle manager's own command.
    bool SetBuildingClick(const BuildingClick&) override { return false; }
    // A wall object is built anew from its GUID's template: paid, the new pattern in the old
    // one's cell, linked, with its tower, rising in place of the old object; its tower is built
    // anew with it. A tower object is built anew on its wall: paid, a new tower of its type
    // rising in place of the old one. False, and nothing changed, for an object of no pattern,
    // a pattern outside the owner's lots, a GUID without template or a price the owner cannot
    // pay.
    bool RebuildCastlePart(HID hid) override;
    // The wall object's cell becomes a gatehouse of the same turn: paid, linked, the object
    // showing the new pattern with the old one's damage. False, and nothing changed, when the
    // object, its pattern, its lot or the price is missing.
    bool ConvertToGatehouse(HID hid) override;
    void DropPlannedAt(int32_t player, int32_t x, int32_t z) override;
    void RefreshPlanning(int32_t player) override { UpdateCastleCosts(player, true); }
    void UpdateCastleCosts(int32_t player, bool notify) override;

    // The cells building the player's plan would give new wall objects now.
    std::vector<PlannedWall> PendingWalls(int32_t player) const;

private:
    // The last of the player's lots whose committed cell holds the pattern: its slot, or -1.
    int32_t LotOfPattern(int32_t player, const CPattern& pattern) const;
    // The player's lot cell that holds the map cell: its planner, or null.
    CCastlePlanner* PlannerAt(int32_t player, int32_t x, int32_t z, CastleCell& cell) const;
    // Removes the objects the player marked; whether any went.
    bool RemoveMarked(int32_t player);
    // The wall object of a committed pattern, lowered by its height to rise while it is built;
    // a tower the pattern took over from the one it replaced stands on it. Null when the
    // object cannot be made.
    CHandle* RaiseWallObject(int32_t player, int32_t pid);
    // A tower tool's click on the cell of the slot's lot: a tower of its type planned on the
    // cell's standing wall, with its entrance; false when none was planned.
    bool TowerToolClick(int32_t slot, const CastleCell& cell, int32_t tool);
    // A corner tool's click: the standing corner of the cell planned anew as the lot's corner
    // template; false when nothing was planned.
    bool CornerToolClick(int32_t slot, const CastleCell& cell);
    // The entrance tool's click: the entrance of the cell's tower nearest to the world point
    // planned; false when nothing was planned.
    bool EntranceToolClick(int32_t slot, const CastleCell& cell, const Vector3& world);
    // The wall object of the cell's committed pattern is still rising.
    bool IsRising(const CPattern& pattern) const;
    // Builds the player's planned towers and entrances and removes the objects they replace;
    // how many objects were made.
    int32_t BuildPlannedTowers(int32_t player);
    // The entrance object of the record's entrance (index) on the pattern's tower; null when
    // it cannot be made.
    CHandle* CreateEntranceObject(int32_t tid, GUID guid, int32_t slot, CPattern& pattern, int32_t index);
    // The tower of the GUID on the player's standing wall, without the toolbar's leave.
    bool PlaceTower(int32_t player, GUID guid, int32_t pid);
    // A tower object built anew on its wall (RebuildCastlePart of a tower).
    bool RebuildTower(CHandle& tower);
    // The template patterns of the player's plan that stand in the slot's lot: built, each a
    // rising wall object; the others are dropped.
    int32_t RaiseTemplatePatterns(int32_t player, int32_t slot);
    // A pattern that a new one replaced goes with its wall object, which frees its cells first.
    void RemoveReplacedPattern(CCastlePlanner& planner, int32_t pid);

    CHandleManager& m_Manager;
};
