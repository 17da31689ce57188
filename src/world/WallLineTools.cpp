#include "world/WallLineTools.h"

#include "core/Logger.h"
#include "game/GameFeedback.h"
#include "objects/BuildingClick.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/PropertyIds.h"
#include "world/CastleLots.h"
#include "world/CastlePlanner.h"

#include <algorithm>

namespace {
constexpr float kWallQuarterTurn = 1.5707964f;
constexpr int32_t kWallHudFlags = 2;
// The in-game GUI's message that leaves the placement mode.
constexpr int32_t kWallLeavePlacement = 240;

int32_t StepTowards(int32_t from, int32_t to) { return from < to ? 1 : (from > to ? -1 : 0); }
} // namespace

std::vector<CastleCell> WallLineCells(CastleCell from, CastleCell to)
{
    std::vector<CastleCell> cells{from};
    CastleCell at = from;
    while (at.column != to.column) {
        at.column += StepTowards(at.column, to.column);
        cells.push_back(at);
    }
    while (at.row != to.row) {
        at.row += StepTowards(at.row, to.row);
        cells.push_back(at);
    }
    return cells;
}

std::vector<WallPiece> WallPiecesOfCell(const CCastlePlanner& planner, int32_t row, int32_t column)
{
    const bool east = planner.IsPlanned(row, column + 1), west = planner.IsPlanned(row, column - 1);
    // Row 0 lies at the highest z: the row before is the northern neighbour.
    const bool north = planner.IsPlanned(row - 1, column), south = planner.IsPlanned(row + 1, column);
    const bool alongX = east || west, alongZ = north || south;
    const int32_t mx = planner.m_BuildingArea.left + CASTLE_CELL_SIDE * column + 1;
    const int32_t mz = planner.m_BuildingArea.bottom - CASTLE_CELL_SIDE * row - 2;
    std::vector<WallPiece> pieces{{mx, mz, alongZ && !alongX}};
    if (east || !alongZ)
        pieces.push_back({mx + 1, mz, false});
    if (west || !alongZ)
        pieces.push_back({mx - 1, mz, false});
    if (north || (alongZ && !alongX))
        pieces.push_back({mx, mz + 1, true});
    if (south || (alongZ && !alongX))
        pieces.push_back({mx, mz - 1, true});
    return pieces;
}

bool MayPlanWallCell(const CHandleManager& manager, int32_t slot, const CastleCell& cell)
{
    const CastleLot* lot = manager.GetCastleLots().GetLot(slot);
    if (!lot || !lot->planner || !lot->planner->IsValidCell(cell.row, cell.column))
        return false;
    const CCastlePlanner& planner = *lot->planner;
    if (planner.IsPlanned(cell.row, cell.column))
        return true;
    const int32_t left = planner.m_BuildingArea.left + CASTLE_CELL_SIDE * cell.column;
    const int32_t top = planner.m_BuildingArea.bottom - CASTLE_CELL_SIDE * (cell.row + 1);
    for (int32_t z = top; z < top + CASTLE_CELL_SIDE; ++z)
        for (int32_t x = left; x < left + CASTLE_CELL_SIDE; ++x)
            if (!manager.GetCastleLots().LotContains(slot, x, z) || manager.GetBuildingGridCell(x, z))
                return false;
    return true;
}

void CWallLineTools::LineToolStep(int32_t slot, int32_t cellX, int32_t cellZ, int32_t button, const Vector3&)
{
    CCastleLots& lots = m_Manager.GetCastleLots();
    CastleLot* lot = lots.GetLot(slot);
    if (!lot || !lot->planner)
        return;
    CCastlePlanner& planner = *lot->planner;
    CastleCell cell;
    planner.MapCellToCastleCell(cellX, cellZ, cell.row, cell.column);
    if (!planner.IsValidCell(cell.row, cell.column))
        return;
    if (button == WALL_TOOL_GATE) {
        // A gate needs a straight wall through its cell, still to be built.
        const bool planned = planner.IsPlanned(cell.row, cell.column) && !planner.IsBuilt(cell.row, cell.column);
        const bool ew = planner.IsPlanned(cell.row, cell.column - 1) && planner.IsPlanned(cell.row, cell.column + 1);
        const bool ns = planner.IsPlanned(cell.row - 1, cell.column) && planner.IsPlanned(cell.row + 1, cell.column);
        if (planned && ew != ns)
            planner.SetGate(cell.row, cell.column, !planner.IsGate(cell.row, cell.column));
        return;
    }
    if (button != WALL_TOOL_LINE)
        return;
    IntXY& last = lots.m_LineToolLastClick[slot];
    if (last.x < 0) {
        if (MayPlanWallCell(m_Manager, slot, cell))
            last = {cell.row, cell.column};
        return;
    }
    const CastleCell from{last.x, last.y};
    if (from == cell) {
        // The second click on the same cell ends the line there.
        last = {-1, -1};
        return;
    }
    // Cells the wall cannot take break the line; the rest of it is planned.
    int32_t planned = 0;
    for (const CastleCell& c : WallLineCells(from, cell))
        if (MayPlanWallCell(m_Manager, slot, c)) {
            planner.SetPlanned(c.row, c.column, true);
            ++planned;
        }
    last = {cell.row, cell.column};
    Logger().Info("Mauerlinie Bauplatz %d: %d Burgfelder geplant\n", slot, planned);
}

bool CWallLineTools::CancelLine(int32_t slot, int32_t, int32_t)
{
    CCastleLots& lots = m_Manager.GetCastleLots();
    if (!lots.GetLot(slot) || lots.m_LineToolLastClick[slot].x < 0) {
        // Without a line being drawn the wall tool itself is left (the local player's HUD).
        if (const CastleLot* lot = lots.GetLot(slot); lot && lot->owner == m_Manager.GetLocalPlayer())
            m_Manager.Feedback().SendToolbarMessage({kWallLeavePlacement, 0});
        return false;
    }
    lots.m_LineToolLastClick[slot] = {-1, -1};
    return true;
}

bool CWallLineTools::BuildingStandsAt(int32_t player, int32_t x, int32_t z) const
{
    if (m_Manager.GetBuildingGridCell(x, z))
        return true;
    // A site whose footprint is not marked yet stands there too.
    for (int32_t slot = 0; slot < m_Manager.GetMaxHandleCount(player); ++slot) {
        const CHandle* h = m_Manager.GetHandleInSlot(player, slot);
        if (h && h->HasProperty(PROPERTY_BUILDING, true) && FixedToInt(h->GetPosX()) == x && FixedToInt(h->GetPosZ()) == z)
            return true;
    }
    return false;
}

bool CWallLineTools::LaySite(int32_t player, GUID guid, int32_t x, int32_t z, bool alongZ)
{
    if (BuildingStandsAt(player, x, z))
        return true;
    if (!m_Manager.CanAfford(player, guid, false, (x << 16) | (z & 0xFFFF)))
        return false;
    const Vector3 world((static_cast<float>(x) + 0.5f) * static_cast<float>(m_Manager.GetTileSize(0)), 0.0f,
                        (static_cast<float>(z) + 0.5f) * static_cast<float>(m_Manager.GetTileSize(2)));
    if (CreateBuildingSite(m_Manager, player, guid, world, alongZ ? kWallQuarterTurn : 0.0f))
        ++m_SitesLaid;
    return true;
}

bool CWallLineTools::LayCell(int32_t player, const CCastlePlanner& planner, const CastleCell& cell)
{
    const std::vector<WallPiece> pieces = WallPiecesOfCell(planner, cell.row, cell.column);
    if (planner.IsGate(cell.row, cell.column)) {
        // The gate stands in the middle across the whole cell; the wall beside it joins it.
        const WallPiece& middle = pieces.front();
        return LaySite(player, WALL_GATE_GUID, middle.x, middle.z, middle.alongZ);
    }
    for (const WallPiece& piece : pieces)
        if (!LaySite(player, WALL_PIECE_GUID, piece.x, piece.z, piece.alongZ))
            return false;
    return true;
}

bool CWallLineTools::BuildCastle(int32_t player)
{
    CCastleLots& lots = m_Manager.GetCastleLots();
    bool started = false;
    m_SitesLaid = 0;
    for (int32_t slot = 0; slot < CASTLE_LOT_SLOTS; ++slot) {
        CastleLot& lot = *lots.GetLot(slot);
        if (lot.owner != player || !lot.planner)
            continue;
        CCastlePlanner& planner = *lot.planner;
        bool paid = true;
        // Built cells too: a wall built earlier gets its arm towards a new neighbour.
        for (int32_t row = 0; row < planner.GetRows() && paid; ++row)
            for (int32_t column = 0; column < planner.GetColumns() && paid; ++column) {
                if (!planner.IsPlanned(row, column))
                    continue;
                paid = LayCell(player, planner, {row, column});
                if (paid && !planner.IsBuilt(row, column)) {
                    planner.SetBuilt(row, column, true);
                    started = true;
                }
            }
        lots.m_LineToolLastClick[slot] = {-1, -1};
        if (player == m_Manager.GetLocalPlayer())
            m_Manager.SetPatternBuildMode(slot, false);
    }
    Logger().Info("Burg von Spieler %d: %d Baustellen\n", player, m_SitesLaid);
    if (started)
        m_Manager.RefreshHud(player, kWallHudFlags);
    return started;
}

void CWallLineTools::DiscardPlan(int32_t slot, bool reopen)
{
    CCastleLots& lots = m_Manager.GetCastleLots();
    CastleLot* lot = lots.GetLot(slot);
    if (!lot || !lot->planner)
        return;
    CCastlePlanner& planner = *lot->planner;
    for (int32_t row = 0; row < planner.GetRows(); ++row)
        for (int32_t column = 0; column < planner.GetColumns(); ++column)
            if (!planner.IsBuilt(row, column)) {
                planner.SetPlanned(row, column, false);
                planner.SetGate(row, column, false);
            }
    lots.m_LineToolLastClick[slot] = {-1, -1};
    if (lot->owner == m_Manager.GetLocalPlayer()) {
        m_Manager.SetPatternBuildMode(slot, false);
        if (reopen)
            m_Manager.SetPatternBuildMode(slot, true);
    }
}
