#pragma once
// The game's castle tools as far as the HUD's wall tool needs them. The wall line tool plans
// whole castle cells of a lot along the lines the player clicks (the planner's click lists and
// their trace: straight runs, diagonals as slopes); building the plan commits the lines as the
// lot's wall patterns and lays each cell's pieces as building sites the player's workers raise:
// an arm towards every side its piece joins, met in the middle or, for a slope, across the
// corner, so lines join at corners, crossings and diagonals. The gate tool's line starts with a
// gate. Every step arrives as a player command, so all of it depends on shared state only.
//
// The plan's price is the price of the sites building it would lay now; it is kept as the
// costs of the plan's own object type, which the build command pays in one go and the HUD's
// tooltip shows while the player plans.
//
// Objects the player marked for removal go when the plan is built, a wall piece with the
// planning of its castle cell; they give back up to half their price, as much as they have
// hit points left. A removal click on a planned cell not built yet takes it out of the plan.
//
// TODO: the pieces stand as generic wall pieces, not yet as objects of their patterns; corner
// variants, towers and entrances and the building placement click of the pattern engine are
// not built: those tools change nothing.
#include "core/RecordForms.h"
#include "objects/HID.h"
#include "world/CastleTools.h"

#include <cstdint>
#include <vector>

class CCastlePlanner;
class CHandle;
class CHandleManager;

inline constexpr GUID WALL_PIECE_GUID = 5204;
inline constexpr GUID WALL_GATE_GUID = 5205;
// The object type whose costs are the price of the player's castle plan.
inline constexpr GUID CASTLE_PLAN_GUID = 6800;
// Tool types besides the line tool (-1): the gate.
inline constexpr int32_t WALL_TOOL_LINE = -1;
inline constexpr int32_t WALL_TOOL_GATE = 6670;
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

// A map cell of a planned wall and the way it runs.
struct WallPiece {
    int32_t x = 0;
    int32_t z = 0;
    bool alongZ = false;
    bool operator==(const WallPiece&) const = default;
};
// The pieces of a castle cell's piece value: an arm towards each side it joins, and the middle,
// or for a slope the map cell across the corner between its two sides; a gate its middle.
std::vector<WallPiece> WallPiecesOfValue(const CCastlePlanner& planner, int32_t row, int32_t column, uint32_t value);
// The same for the piece the cell shows in the plan (the line being drawn, else the wall).
std::vector<WallPiece> WallPiecesOfCell(const CCastlePlanner& planner, int32_t row, int32_t column);

// Whether the line tool may plan the castle cell of the slot's lot: inside the lot, and no
// building or blocked ground under its nine map cells unless it is planned already.
bool MayPlanWallCell(const CHandleManager& manager, int32_t slot, const CastleCell& cell);

// A site that building the plan lays.
struct WallSite {
    GUID guid = 0;
    WallPiece piece;
};

class CWallLineTools : public ICastleTools {
public:
    explicit CWallLineTools(CHandleManager& manager) : m_Manager(manager) {}

    void LineToolStep(int32_t slot, int32_t cellX, int32_t cellZ, int32_t button, const Vector3& world) override;
    bool CancelLine(int32_t slot, int32_t worldX, int32_t worldZ) override;
    void LoadTemplate(int32_t, int32_t) override {}
    bool BuildCastle(int32_t player) override;
    void DiscardPlan(int32_t slot, bool reopen) override;
    void PatternCommand(int32_t, int32_t, int32_t) override {}
    bool BuildOnPattern(int32_t, GUID, int32_t, int32_t) override { return false; }
    // The building placement click arrives through the handle manager's own command.
    bool SetBuildingClick(const BuildingClick&) override { return false; }
    bool RebuildCastlePart(HID) override { return false; }
    // The wall object's cell becomes a gatehouse of the same turn: paid, linked, the object
    // showing the new pattern with the old one's damage. False, and nothing changed, when the
    // object, its pattern, its lot or the price is missing.
    bool ConvertToGatehouse(HID hid) override;
    void DropPlannedAt(int32_t player, int32_t x, int32_t z) override;
    void RefreshPlanning(int32_t player) override { UpdateCastleCosts(player, true); }
    void UpdateCastleCosts(int32_t player, bool notify) override;

    // The sites building the player's plan would lay now: every planned cell's pieces (built
    // cells too, for their arms towards new neighbours) where nothing stands yet.
    std::vector<WallSite> PendingSites(int32_t player) const;

private:
    bool BuildingStandsAt(int32_t player, int32_t x, int32_t z) const;
    // The player's lot cell that holds the map cell: its planner, or null.
    CCastlePlanner* PlannerAt(int32_t player, int32_t x, int32_t z, CastleCell& cell) const;
    // Removes the objects the player marked; whether any went.
    bool RemoveMarked(int32_t player);
    // A wall piece of the player standing on the map cell, or null.
    CHandle* WallPieceAt(int32_t player, int32_t x, int32_t z) const;
    // Pieces of committed cells that the line being drawn changes and whose new piece lacks
    // them (the far arm of a wall end that now turns a corner) go.
    int32_t RemoveReplacedPieces(int32_t player, const CCastlePlanner& planner);

    CHandleManager& m_Manager;
};
