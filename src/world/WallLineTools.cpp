#include "world/WallLineTools.h"

#include "core/Logger.h"
#include "core/ValueArray.h"
#include "game/GameFeedback.h"
#include "objects/BuildingClick.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "world/CastleLots.h"
#include "world/CastlePlanner.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace {
constexpr float kWallQuarterTurn = 1.5707964f;
constexpr int32_t kWallHudFlags = 2;
// The in-game GUI's message that leaves the placement mode.
constexpr int32_t kWallLeavePlacement = 240;
// The toolbar's tooltip of a button of the MAKE kind: the plan's costs.
constexpr int32_t kWallShowCosts = 200;
constexpr int32_t kWallMakeKind = 0x2000000;
// Configuration value ids of the paid resources' costs: gold, wood, stone, ore, the fifth.
constexpr uint32_t kWallCostValueIds[] = {34, 11, 10, 12, 36};
// Hit point fraction per percent.
constexpr int32_t kWallHealthPercent = VALUE_FRACTION_FULL / 100;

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
    const int32_t mx = planner.GetBuildingArea().left + CASTLE_CELL_SIDE * column + 1;
    const int32_t mz = planner.GetBuildingArea().bottom - CASTLE_CELL_SIDE * row - 2;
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
    const CastleLot* lot = manager.Castle().Lots().GetLot(slot);
    if (!lot || !lot->planner || !lot->planner->IsValidCell(cell.row, cell.column))
        return false;
    const CCastlePlanner& planner = *lot->planner;
    if (planner.IsPlanned(cell.row, cell.column))
        return true;
    const int32_t left = planner.GetBuildingArea().left + CASTLE_CELL_SIDE * cell.column;
    const int32_t top = planner.GetBuildingArea().bottom - CASTLE_CELL_SIDE * (cell.row + 1);
    for (int32_t z = top; z < top + CASTLE_CELL_SIDE; ++z)
        for (int32_t x = left; x < left + CASTLE_CELL_SIDE; ++x)
            if (!manager.Castle().Lots().LotContains(slot, x, z) || manager.GetBuildingGridCell(x, z))
                return false;
    return true;
}

void CWallLineTools::LineToolStep(int32_t slot, int32_t cellX, int32_t cellZ, int32_t button, const Vector3&)
{
    CCastleLots& lots = m_Manager.Castle().Lots();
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
        UpdateCastleCosts(lots.GetLot(slot)->owner, true);
        return;
    }
    if (button != WALL_TOOL_LINE)
        return;
    IntXY& last = lots.LineToolLastClicks()[slot];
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
    UpdateCastleCosts(lot->owner, true);
}

bool CWallLineTools::CancelLine(int32_t slot, int32_t, int32_t)
{
    CCastleLots& lots = m_Manager.Castle().Lots();
    if (!lots.GetLot(slot) || lots.LineToolLastClicks()[slot].x < 0) {
        // Without a line being drawn the wall tool itself is left (the local player's HUD).
        if (const CastleLot* lot = lots.GetLot(slot); lot && lot->owner == m_Manager.GetLocalPlayer())
            m_Manager.GetEconomy().Feedback().SendToolbarMessage({kWallLeavePlacement, 0});
        return false;
    }
    lots.LineToolLastClicks()[slot] = {-1, -1};
    return true;
}

bool CWallLineTools::BuildingStandsAt(int32_t player, int32_t x, int32_t z) const
{
    if (m_Manager.GetBuildingGridCell(x, z))
        return true;
    // A site whose footprint is not marked yet stands there too.
    for (int32_t slot = 0; slot < m_Manager.Registry().GetCapacity(player); ++slot) {
        const CHandle* h = m_Manager.Registry().InSlot(player, slot);
        if (h && h->HasProperty(PROPERTY_BUILDING, true) && FixedToInt(h->GetPosX()) == x && FixedToInt(h->GetPosZ()) == z)
            return true;
    }
    return false;
}

std::vector<WallSite> CWallLineTools::PendingSites(int32_t player) const
{
    std::vector<WallSite> sites;
    const CCastleLots& lots = m_Manager.Castle().Lots();
    for (int32_t slot = 0; slot < CASTLE_LOT_SLOTS; ++slot) {
        const CastleLot& lot = *lots.GetLot(slot);
        if (lot.owner != player || !lot.planner)
            continue;
        const CCastlePlanner& planner = *lot.planner;
        for (int32_t row = 0; row < planner.GetRows(); ++row)
            for (int32_t column = 0; column < planner.GetColumns(); ++column) {
                if (!planner.IsPlanned(row, column))
                    continue;
                std::vector<WallPiece> pieces = WallPiecesOfCell(planner, row, column);
                // The gate stands in the middle across the whole cell; the wall beside it joins it.
                const bool gate = planner.IsGate(row, column);
                if (gate)
                    pieces.resize(1);
                for (const WallPiece& piece : pieces)
                    if (!BuildingStandsAt(player, piece.x, piece.z))
                        sites.push_back({gate ? WALL_GATE_GUID : WALL_PIECE_GUID, piece});
            }
    }
    return sites;
}

void CWallLineTools::UpdateCastleCosts(int32_t player, bool notify)
{
    if (player < 0 || player >= CASTLE_LOT_SLOTS)
        return;
    int32_t sums[std::size(kWallCostValueIds)] = {};
    bool any = false;
    for (const WallSite& site : PendingSites(player))
        for (size_t i = 0; i < std::size(kWallCostValueIds); ++i)
            sums[i] += m_Manager.GetConfigValue(player, site.guid, kWallCostValueIds[i]);
    // A marked object gives back up to half its price, as much as it has hit points left.
    for (HID hid : m_Manager.Castle().Lots().PlannedRemoveLists()[player])
        if (const CHandle* h = m_Manager.GetHandle(hid, false)) {
            const int32_t health = h->GetValues().GetFraction(VALUE_HITPOINTS) / kWallHealthPercent;
            for (size_t i = 0; i < std::size(kWallCostValueIds); ++i)
                sums[i] -= health * m_Manager.GetConfigValue(player, h->GetTypeGUID(), kWallCostValueIds[i]) / 200;
        }
    for (int32_t sum : sums)
        any = any || sum > 0;
    auto costs = std::make_unique<CValueArray>();
    for (size_t i = 0; i < std::size(kWallCostValueIds); ++i) {
        auto entry = std::make_unique<CValueEntry>();
        entry->SetInt(sums[i]);
        costs->SetAt(kWallCostValueIds[i], std::move(entry));
    }
    m_Manager.GetConfigStore().SetConfigData(player, CASTLE_PLAN_GUID, std::move(costs));
    if (notify && any && player == m_Manager.GetLocalPlayer())
        m_Manager.GetEconomy().Feedback().SendToolbarMessage({kWallShowCosts, 2, CASTLE_PLAN_GUID, kWallMakeKind});
}

CCastlePlanner* CWallLineTools::PlannerAt(int32_t player, int32_t x, int32_t z, CastleCell& cell) const
{
    CCastleLots& lots = m_Manager.Castle().Lots();
    for (int32_t slot = 0; slot < CASTLE_LOT_SLOTS; ++slot) {
        CastleLot& lot = *lots.GetLot(slot);
        if (lot.owner != player || !lot.planner || !lots.LotContains(slot, x, z))
            continue;
        lot.planner->MapCellToCastleCell(x, z, cell.row, cell.column);
        return lot.planner.get();
    }
    return nullptr;
}

void CWallLineTools::DropPlannedAt(int32_t player, int32_t x, int32_t z)
{
    CastleCell cell;
    CCastlePlanner* planner = PlannerAt(player, x, z, cell);
    if (!planner || !planner->IsPlanned(cell.row, cell.column) || planner->IsBuilt(cell.row, cell.column))
        return;
    planner->SetPlanned(cell.row, cell.column, false);
    planner->SetGate(cell.row, cell.column, false);
    UpdateCastleCosts(player, true);
}

bool CWallLineTools::RemoveMarked(int32_t player)
{
    std::vector<HID>& marked = m_Manager.Castle().Lots().PlannedRemoveLists()[player];
    bool removed = false;
    while (!marked.empty()) {
        const HID hid = marked.front();
        marked.erase(marked.begin());
        CHandle* h = m_Manager.GetHandle(hid, false);
        if (!h)
            continue;
        const GUID guid = h->GetTypeGUID();
        CastleCell cell;
        CCastlePlanner* planner = PlannerAt(player, FixedToInt(h->GetPosX()), FixedToInt(h->GetPosZ()), cell);
        if (planner && (guid == WALL_PIECE_GUID || guid == WALL_GATE_GUID)) {
            // Its cell leaves the plan; building again would raise the piece anew.
            planner->SetPlanned(cell.row, cell.column, false);
            planner->SetBuilt(cell.row, cell.column, false);
            planner->SetGate(cell.row, cell.column, false);
        }
        if (h->HasProperty(PROPERTY_BUILDING, true))
            h->SendMessage(CMessageBlock(PMSG_BUILDING_FINALLYDEATH, {}));
        else
            m_Manager.KillHandle(hid);
        removed = true;
    }
    return removed;
}

bool CWallLineTools::BuildCastle(int32_t player)
{
    CCastleLots& lots = m_Manager.Castle().Lots();
    const bool removed = RemoveMarked(player);
    // The command has paid the plan: the sites cost nothing more.
    const std::vector<WallSite> sites = PendingSites(player);
    int32_t laid = 0;
    for (const WallSite& site : sites) {
        const Vector3 world((static_cast<float>(site.piece.x) + 0.5f) * static_cast<float>(m_Manager.GetTileSize(0)), 0.0f,
                            (static_cast<float>(site.piece.z) + 0.5f) * static_cast<float>(m_Manager.GetTileSize(2)));
        if (CreateBuildingSite(m_Manager, player, site.guid, world, site.piece.alongZ ? kWallQuarterTurn : 0.0f, false))
            ++laid;
    }
    bool started = false;
    for (int32_t slot = 0; slot < CASTLE_LOT_SLOTS; ++slot) {
        CastleLot& lot = *lots.GetLot(slot);
        if (lot.owner != player || !lot.planner)
            continue;
        CCastlePlanner& planner = *lot.planner;
        for (int32_t row = 0; row < planner.GetRows(); ++row)
            for (int32_t column = 0; column < planner.GetColumns(); ++column)
                if (planner.IsPlanned(row, column) && !planner.IsBuilt(row, column)) {
                    planner.SetBuilt(row, column, true);
                    started = true;
                }
        lots.LineToolLastClicks()[slot] = {-1, -1};
        if (player == m_Manager.GetLocalPlayer())
            m_Manager.SetPatternBuildMode(slot, false);
    }
    UpdateCastleCosts(player, false);
    Logger().Info("Burg von Spieler %d: %d Baustellen\n", player, laid);
    if (started || laid > 0 || removed)
        m_Manager.RefreshHud(player, kWallHudFlags);
    return started || laid > 0 || removed;
}

void CWallLineTools::DiscardPlan(int32_t slot, bool reopen)
{
    CCastleLots& lots = m_Manager.Castle().Lots();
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
    lots.LineToolLastClicks()[slot] = {-1, -1};
    UpdateCastleCosts(lot->owner, false);
    if (lot->owner == m_Manager.GetLocalPlayer()) {
        m_Manager.SetPatternBuildMode(slot, false);
        if (reopen)
            m_Manager.SetPatternBuildMode(slot, true);
    }
}
