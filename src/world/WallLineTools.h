#pragma once
// The game's castle tools as far as the HUD's wall tool needs them. The wall line tool plans
// whole castle cells of a lot along the lines the player clicks; building the plan lays wall
// pieces on every planned cell (a piece in the middle and one towards each planned neighbour,
// so lines join at corners and crossings) as building sites the player's workers raise, and a
// gate on a straight cell the gate tool marked. Every step arrives as a player command, so all
// of it depends on shared state only.
//
// TODO: pattern templates, corner variants, towers and entrances, the plan's cost display,
// wall removal and the building placement click of the pattern engine are not built: those
// tools change nothing, and a plan is paid piece by piece as it is laid.
#include "core/RecordForms.h"
#include "objects/HID.h"
#include "world/CastleTools.h"

#include <cstdint>
#include <vector>

class CCastlePlanner;
class CHandleManager;

inline constexpr GUID WALL_PIECE_GUID = 5204;
inline constexpr GUID WALL_GATE_GUID = 5205;
// Tool types besides the line tool (-1): the gate.
inline constexpr int32_t WALL_TOOL_LINE = -1;
inline constexpr int32_t WALL_TOOL_GATE = 6670;

struct CastleCell {
    int32_t row = 0;
    int32_t column = 0;
    bool operator==(const CastleCell&) const = default;
};

// The castle cells of a wall line from one cell to another, both included: along the row
// first, then along the column (a corner at (from.row, to.column)).
std::vector<CastleCell> WallLineCells(CastleCell from, CastleCell to);

// A map cell of a planned wall and the way it runs.
struct WallPiece {
    int32_t x = 0;
    int32_t z = 0;
    bool alongZ = false;
    bool operator==(const WallPiece&) const = default;
};
// The pieces of a planned castle cell, from its planned neighbours: the middle, and an arm to
// each neighbour; a cell without neighbours on one axis runs straight along the other.
std::vector<WallPiece> WallPiecesOfCell(const CCastlePlanner& planner, int32_t row, int32_t column);

// Whether the line tool may plan the castle cell of the slot's lot: inside the lot, and no
// building or blocked ground under its nine map cells unless it is planned already.
bool MayPlanWallCell(const CHandleManager& manager, int32_t slot, const CastleCell& cell);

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
    bool ConvertToGatehouse(HID) override { return false; }
    void DropPlannedAt(int32_t, int32_t, int32_t) override {}
    void RefreshPlanning(int32_t) override {}

private:
    // Lays the cell's pieces that are not there yet; false once the player cannot pay.
    bool LayCell(int32_t player, const CCastlePlanner& planner, const CastleCell& cell);
    bool LaySite(int32_t player, GUID guid, int32_t x, int32_t z, bool alongZ);
    bool BuildingStandsAt(int32_t player, int32_t x, int32_t z) const;

    CHandleManager& m_Manager;
    int32_t m_SitesLaid = 0;
};
