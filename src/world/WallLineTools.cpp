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
#include "world/CastlePieceKinds.h"
#include "world/Pattern.h"
#include "world/PatternEngine.h"
#include "world/CastlePlanner.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace {
constexpr float kWallQuarterTurn = 1.5707964f;
// The kind index of the gatehouse a wall cell becomes.
constexpr int32_t kGatehouseKindIndex = 8;
// A charge of the whole price.
constexpr int32_t kPayFull = -100;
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

// A map cell of the castle cell towards a side (left, up, right, down); up is +z.
constexpr int32_t kSideDx[CASTLE_SIDES] = {-1, 0, 1, 0};
constexpr int32_t kSideDz[CASTLE_SIDES] = {0, 1, 0, -1};

bool IsGateKind(uint32_t kind) { return kind == PieceKind(5) || kind == PieceKind(8); }

// The piece value a cell shows in the plan: the line being drawn over the committed wall.
bool PlannedValue(const CCastlePlanner& planner, int32_t row, int32_t column, uint32_t& value)
{
    const CPatternMatrix& tmp = planner.GetTmpMatrix();
    if (tmp.IsPieceCell(row, column) && (tmp.GetValue(row, column) & PATTERN_CELL_PLACED)) {
        value = tmp.GetValue(row, column);
        return true;
    }
    if (!planner.GetMatrix().IsPieceCell(row, column))
        return false;
    value = planner.GetMatrix().GetValue(row, column);
    return true;
}
} // namespace

std::vector<CastleCell> WallLineCells(CastleCell from, CastleCell to)
{
    std::vector<CastleCell> cells;
    for (const IntXY& c : TraceCastleLine({from.row, from.column}, {to.row, to.column}))
        cells.push_back({c.x, c.y});
    return cells;
}

std::vector<WallPiece> WallPiecesOfValue(const CCastlePlanner& planner, int32_t row, int32_t column, uint32_t value)
{
    const int32_t mx = planner.GetBuildingArea().left + CASTLE_CELL_SIDE * column + 1;
    const int32_t mz = planner.GetBuildingArea().bottom - CASTLE_CELL_SIDE * row - 2;
    int32_t codes[CASTLE_SIDES];
    GetSideCodes(value & PATTERN_KIND_BITS, value & PATTERN_ORIENTATION_BITS, codes);
    const bool alongX = codes[0] != CONNECT_NONE || codes[2] != CONNECT_NONE;
    const bool alongZ = codes[1] != CONNECT_NONE || codes[3] != CONNECT_NONE;
    if (IsGateKind(value & PATTERN_KIND_BITS))
        return {{mx, mz, alongZ && !alongX}};
    std::vector<WallPiece> pieces;
    bool diagonal = false;
    int32_t cornerDx = 0, cornerDz = 0;
    for (int32_t side = 0; side < CASTLE_SIDES; ++side) {
        if (codes[side] == CONNECT_NONE)
            continue;
        diagonal = diagonal || codes[side] == CONNECT_DIAGONAL;
        cornerDx += kSideDx[side];
        cornerDz += kSideDz[side];
        pieces.push_back({mx + kSideDx[side], mz + kSideDz[side], side == 1 || side == 3});
    }
    // A slope cuts across the corner between its two sides; every other piece meets in the middle.
    if (diagonal)
        pieces.push_back({mx + cornerDx, mz + cornerDz, false});
    else
        pieces.insert(pieces.begin(), {mx, mz, alongZ && !alongX});
    return pieces;
}

std::vector<WallPiece> WallPiecesOfCell(const CCastlePlanner& planner, int32_t row, int32_t column)
{
    uint32_t value = 0;
    return PlannedValue(planner, row, column, value) ? WallPiecesOfValue(planner, row, column, value)
                                                     : std::vector<WallPiece>{};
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
    return planner.IsCellFree(cell.row, cell.column) && manager.Castle().Lots().LotContains(slot, left, top);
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
    if (!planner.IsValidCell(cell.row, cell.column) || (button != WALL_TOOL_LINE && button != WALL_TOOL_GATE))
        return;
    IntXY& last = lots.LineToolLastClicks()[slot];
    if (planner.GetClickCount() == 0) {
        // A line starts on a free cell of the lot or on a wall. The gate tool starts a drawing
        // whose lines begin with a gate where they begin on free ground.
        if (!MayPlanWallCell(m_Manager, slot, cell))
            return;
        if (button == WALL_TOOL_GATE) {
            if (planner.GetClickListCount() != 0)
                return;
            planner.SetFirstPattern(WALL_FIRST_GATE);
        }
        planner.AddClick(cell.row, cell.column);
        last = {cell.row, cell.column};
        Logger().Info("Mauerlinie Bauplatz %d: Anfang auf Burgfeld %d/%d\n", slot, cell.row, cell.column);
        return;
    }
    if (button == WALL_TOOL_GATE)
        return;
    if (last == IntXY{cell.row, cell.column}) {
        // The same cell again ends the line there: its last click given three times.
        planner.AddClick(cell.row, cell.column);
        planner.AddClick(cell.row, cell.column);
    } else {
        planner.AddClick(cell.row, cell.column);
    }
    const int32_t result = planner.EvaluateAllClickLists(true);
    if (result == CCastlePlanner::LINE_INVALID)
        planner.EvaluateAllClickLists(false); // the line as it was before the refused click
    else
        last = {cell.row, cell.column};
    if (result == CCastlePlanner::LINE_FINISHED)
        last = {-1, -1};
    Logger().Info("Mauerlinie Bauplatz %d: %d Burgfelder geplant (Linie %d bis %d/%d)\n", slot, planner.CountPlanned(),
                  result, cell.row, cell.column);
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
    // The open line is taken back; finished lines of the drawing stay.
    CCastlePlanner& planner = *lots.GetLot(slot)->planner;
    if (planner.GetClickCount() > 0)
        planner.ClearCurrentClicks();
    planner.EvaluateAllClickLists(false);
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

CHandle* CWallLineTools::WallPieceAt(int32_t player, int32_t x, int32_t z) const
{
    for (int32_t slot = 0; slot < m_Manager.Registry().GetCapacity(player); ++slot) {
        CHandle* h = m_Manager.Registry().InSlot(player, slot);
        if (h && (h->GetTypeGUID() == WALL_PIECE_GUID || h->GetTypeGUID() == WALL_GATE_GUID) &&
            FixedToInt(h->GetPosX()) == x && FixedToInt(h->GetPosZ()) == z)
            return h;
    }
    return nullptr;
}

int32_t CWallLineTools::RemoveReplacedPieces(int32_t player, const CCastlePlanner& planner)
{
    const CPatternMatrix& tmp = planner.GetTmpMatrix();
    const CPatternMatrix& committed = planner.GetMatrix();
    int32_t removed = 0;
    for (int32_t row = 0; row < tmp.GetRows(); ++row)
        for (int32_t column = 0; column < tmp.GetColumns(); ++column) {
            if (!tmp.IsPieceCell(row, column) || !(tmp.GetValue(row, column) & PATTERN_CELL_PLACED) ||
                !committed.IsPieceCell(row, column))
                continue;
            const std::vector<WallPiece> now = WallPiecesOfValue(planner, row, column, tmp.GetValue(row, column));
            for (const WallPiece& old : WallPiecesOfValue(planner, row, column, committed.GetValue(row, column))) {
                const bool kept = std::any_of(now.begin(), now.end(), [&](const WallPiece& p) {
                    return p.x == old.x && p.z == old.z;
                });
                CHandle* h = kept ? nullptr : WallPieceAt(player, old.x, old.z);
                if (!h)
                    continue;
                if (h->HasProperty(PROPERTY_BUILDING, true))
                    h->SendMessage(CMessageBlock(PMSG_BUILDING_FINALLYDEATH, {}));
                else
                    m_Manager.KillHandle(h->GetHID());
                ++removed;
            }
        }
    return removed;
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
                uint32_t value = 0;
                if (!PlannedValue(planner, row, column, value))
                    continue;
                const GUID guid = IsGateKind(value & PATTERN_KIND_BITS) ? WALL_GATE_GUID : WALL_PIECE_GUID;
                for (const WallPiece& piece : WallPiecesOfValue(planner, row, column, value))
                    if (!BuildingStandsAt(player, piece.x, piece.z))
                        sites.push_back({guid, piece});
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
    // A line cannot lose a cell from its middle: the lines through the cell go.
    if (!planner->DropClickListsThrough(cell.row, cell.column))
        return;
    for (int32_t slot = 0; slot < CASTLE_LOT_SLOTS; ++slot)
        if (m_Manager.Castle().Lots().GetLot(slot)->planner.get() == planner && planner->GetClickCount() == 0)
            m_Manager.Castle().Lots().LineToolLastClicks()[slot] = {-1, -1};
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
        if (planner && (guid == WALL_PIECE_GUID || guid == WALL_GATE_GUID))
            planner->ClearMatrixCell(cell.row, cell.column); // its wall leaves the plan, neighbours unlinked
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
    // The lines drawn become the lot's walls: patterns linked to their neighbours.
    bool started = false;
    for (int32_t slot = 0; slot < CASTLE_LOT_SLOTS; ++slot) {
        CastleLot& lot = *lots.GetLot(slot);
        if (lot.owner != player || !lot.planner)
            continue;
        CCastlePlanner& planner = *lot.planner;
        std::vector<int32_t> added, replaced;
        planner.EvaluateAllClickLists(false);
        RemoveReplacedPieces(player, planner);
        planner.CommitLine(&added, &replaced);
        planner.LinkAllNeighbours(planner.GetMatrix());
        for (int32_t pid : replaced)
            if (CPatternEngine* engine = planner.GetEngine())
                engine->DeletePattern(pid);
        started = started || !added.empty();
        lots.LineToolLastClicks()[slot] = {-1, -1};
        if (player == m_Manager.GetLocalPlayer())
            m_Manager.SetPatternBuildMode(slot, false);
    }
    // The command has paid the plan: the sites cost nothing more.
    int32_t laid = 0;
    for (const WallSite& site : PendingSites(player)) {
        const Vector3 world((static_cast<float>(site.piece.x) + 0.5f) * static_cast<float>(m_Manager.GetTileSize(0)), 0.0f,
                            (static_cast<float>(site.piece.z) + 0.5f) * static_cast<float>(m_Manager.GetTileSize(2)));
        if (CreateBuildingSite(m_Manager, player, site.guid, world, site.piece.alongZ ? kWallQuarterTurn : 0.0f, false))
            ++laid;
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
    lot->planner->ClearClickLists();
    lot->planner->SetFirstPattern(0);
    lots.LineToolLastClicks()[slot] = {-1, -1};
    UpdateCastleCosts(lot->owner, false);
    if (lot->owner == m_Manager.GetLocalPlayer()) {
        m_Manager.SetPatternBuildMode(slot, false);
        if (reopen)
            m_Manager.SetPatternBuildMode(slot, true);
    }
}

bool CWallLineTools::ConvertToGatehouse(HID hid)
{
    CHandle* wall = m_Manager.GetHandle(hid, false);
    CPatternEngine& engine = m_Manager.Castle().PatternEngine();
    CPattern* old = wall ? engine.FindPatternOfHandle(static_cast<int32_t>(hid)) : nullptr;
    if (!old)
        return false;
    const int32_t player = wall->GetHandleList();
    const int32_t row = old->m_row, column = old->m_col;
    // The last of the player's lots whose committed cell holds the pattern.
    CCastleLots& lots = m_Manager.Castle().Lots();
    int32_t slot = -1;
    for (int32_t s = 0; s < CASTLE_LOT_SLOTS; ++s) {
        const CastleLot& lot = *lots.GetLot(s);
        if (lot.owner == player && lot.planner && lot.planner->IsValidCell(row, column) &&
            lot.planner->GetMatrixCell(row, column) == old->m_PID)
            slot = s;
    }
    if (slot < 0)
        return false;
    DiscardPlan(slot, false);
    CCastlePlanner& planner = *lots.GetLot(slot)->planner;
    const int32_t pid = planner.ReplaceKind(row, column, kGatehouseKindIndex);
    CPattern* gatehouse = engine.FindPattern(pid);
    if (!gatehouse)
        return false;
    const int32_t cellWord = (FixedToInt(wall->GetPosX()) << 16) | (FixedToInt(wall->GetPosZ()) & 0xFFFF);
    if (!m_Manager.CanAfford(player, gatehouse->m_GUID, false, cellWord)) {
        planner.Restore();
        engine.DeletePattern(pid);
        DiscardPlan(slot, false);
        return false;
    }
    m_Manager.ChargeCosts(player, gatehouse->m_GUID, kPayFull);
    planner.Backup();
    planner.LinkNeighbours(planner.GetMatrix(), row, column);
    // The pieces both patterns have keep their damage.
    for (int32_t i = 0; i < std::min(old->m_NumSubTiles, gatehouse->m_NumSubTiles); ++i) {
        gatehouse->SetPieceDemolitionStage(i, old->GetPieceDemolitionStage(i));
        if (const PatternSubTileState* was = old->GetPieceState(i))
            if (PatternSubTileState* now = gatehouse->GetPieceState(i))
                now->m_Hitpoints = was->m_Hitpoints;
    }
    gatehouse->m_HID = old->m_HID;
    old->m_HID = 0;
    wall->SetGUID(gatehouse->m_GUID);
    wall->CreateRenderHandle(gatehouse->m_GUID, nullptr, true);
    wall->SendMessage(CMessageBlock(PMSG_PATTERN_SETPID, {pid, 0}));
    engine.DeletePattern(old->m_PID);
    Logger().Info("Torhaus %d auf Burgfeld %d/%d von Bauplatz %d\n", gatehouse->m_GUID, row, column, slot);
    return true;
}
