/*
 * Turns clicks on a castle lot into planned wall lines, prices the plan, and builds, discards or
 * rebuilds castle parts. LineToolStep feeds clicks to the lot's planner, and UpdateCastleCosts
 * sums what is planned, less refunds, into the player's configuration data. BuildCastle clears
 * marked and replaced walls, commits the lines, raises the wall objects and ends with the towers.
 * The steps share the lot's planner, lists kept per player and a last click per slot, where {-1,
 * -1} means that no line is open. Built changes are followed by Backup, the state to which Restore
 * returns.
 */
#include "world/WallLineTools.h"

#include "core/Logger.h"
#include "game/GameEngine.h"
#include "core/ValueArray.h"
#include "game/GameFeedback.h"
#include "game/Player.h"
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
#include "world/PatternDef.h"
#include "world/PatternEngine.h"
#include "world/PatternEntrance.h"
#include "objects/CreateHandleRequest.h"
#include "world/CastlePlanner.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace {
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

// A wall without a walk on it still rises by a map cell.
constexpr int32_t kWallMinimumRise = 128;
} // namespace

// IntXY carries the row in x and the column in y, on the way in and on the way out; exchanging
// them on one side would transpose the line.
std::vector<CastleCell> WallLineCells(CastleCell from, CastleCell to)
{
    std::vector<CastleCell> cells;
    for (const IntXY& c : TraceCastleLine({from.row, from.column}, {to.row, to.column}))
        cells.push_back({c.x, c.y});
    return cells;
}

// Takes the highest point of the pattern's walk paths as the distance a wall or tower rises while
// it is built. The result lies between 128 and 2048: a top of 300.7 gives 300, and a pattern
// without definition gives 128.
int32_t WallRiseHeight(const CPattern& pattern)
{
    float top = 0.0f;
    if (const CPatternDef* def = pattern.GetDef())
        for (int32_t path = 0; path < PATTERN_WALK_PATHS; ++path)
            for (const Vector3& point : def->GetWalkPath(path))
                top = std::max(top, point.y);
    // The file is outside input: a walk far above any wall is not taken as its height.
    return std::clamp(static_cast<int32_t>(top), kWallMinimumRise, 16 * kWallMinimumRise);
}

// A cell already in the plan is allowed at once, so that a new line can join it. Any other cell
// must be free and lie on the lot.
bool MayPlanWallCell(const CHandleManager& manager, int32_t slot, const CastleCell& cell)
{
    const CastleLot* lot = manager.Castle().Lots().GetLot(slot);
    if (!lot || !lot->planner || !lot->planner->IsValidCell(cell.row, cell.column))
        return false;
    const CCastlePlanner& planner = *lot->planner;
    if (planner.IsPlanned(cell.row, cell.column))
        return true;
    // Castle rows count upwards from the bottom of the building area while map z counts downwards,
    // so row 0 begins one cell side above the bottom edge. Only this corner of the cell is asked
    // of the lot.
    const int32_t left = planner.GetBuildingArea().left + CASTLE_CELL_SIDE * cell.column;
    const int32_t top = planner.GetBuildingArea().bottom - CASTLE_CELL_SIDE * (cell.row + 1);
    return planner.IsCellFree(cell.row, cell.column) && manager.Castle().Lots().LotContains(slot, left, top);
}

// Handles one click of a wall tool. Corners, towers and entrances go to their own click methods;
// the line and gate tools collect clicks in the planner. The first click only opens a line, and
// each later one has the whole drawing evaluated and priced again.
void CWallLineTools::LineToolStep(int32_t slot, int32_t cellX, int32_t cellZ, int32_t button, const Vector3& world)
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
    const bool corner = std::find(std::begin(WALL_TOOL_CORNERS), std::end(WALL_TOOL_CORNERS), button) != std::end(WALL_TOOL_CORNERS);
    if (corner || button == WALL_TOOL_TOWER0 || button == WALL_TOOL_TOWER1 || button == WALL_TOOL_ENTRANCE) {
        // The tools of single castle parts wait for the line being drawn.
        if (planner.GetClickCount() != 0)
            return;
        if (corner)
            CornerToolClick(slot, cell);
        else if (button == WALL_TOOL_ENTRANCE)
            EntranceToolClick(slot, cell, world);
        else
            TowerToolClick(slot, cell, button);
        // Priced again whether or not the part's click changed the plan.
        UpdateCastleCosts(lot->owner, true);
        return;
    }
    if (button != WALL_TOOL_LINE && button != WALL_TOOL_GATE)
        return;
    // A reference into the lots' shared list: what is written here is what CancelLine later reads
    // to tell whether a line is open.
    IntXY& last = lots.LineToolLastClicks()[slot];
    if (planner.GetClickCount() == 0) {
        // A line starts on a free cell of the lot or on a wall. The gate tool starts a drawing
        // whose lines begin with a gate where they begin on free ground.
        if (!MayPlanWallCell(m_Manager, slot, cell))
            return;
        if (button == WALL_TOOL_GATE) {
            if (planner.GetClickListCount() != 0)
                return;
            // Counts for the drawing as a whole, hence the demand above that it has no lines yet.
            // DiscardPlan sets it back to 0.
            planner.SetFirstPattern(WALL_FIRST_GATE);
        }
        planner.AddClick(cell.row, cell.column);
        last = {cell.row, cell.column};
        Logger().Info("Mauerlinie Bauplatz %d: Anfang auf Burgfeld %d/%d\n", slot, cell.row, cell.column);
        return;
    }
    // The gate tool only opens a drawing; the clicks that continue the line must come with the
    // line tool.
    if (button == WALL_TOOL_GATE)
        return;
    if (last == IntXY{cell.row, cell.column}) {
        // The same cell again ends the line there: its last click given three times.
        planner.AddClick(cell.row, cell.column);
        // The click that first chose this cell is already in the list, so these two make it three.
        planner.AddClick(cell.row, cell.column);
    } else {
        planner.AddClick(cell.row, cell.column);
    }
    // The new click is on trial: only an accepted one moves the last cell on. After a refusal the
    // next click is still compared with the cell accepted before.
    const int32_t result = planner.EvaluateAllClickLists(true);
    if (result == CCastlePlanner::LINE_INVALID)
        planner.EvaluateAllClickLists(false); // the line as it was before the refused click
    else
        last = {cell.row, cell.column};
    // Overwrites the cell stored just above, so the next click opens a new line and CancelLine
    // finds nothing to take back.
    if (result == CCastlePlanner::LINE_FINISHED)
        last = {-1, -1};
    Logger().Info("Mauerlinie Bauplatz %d: %d Burgfelder geplant (Linie %d bis %d/%d)\n", slot, planner.CountPlanned(),
                  result, cell.row, cell.column);
    UpdateCastleCosts(lot->owner, true);
}

// Returns true when an open line was taken back. False means there was none, and the local
// player's placement mode is left instead.
bool CWallLineTools::CancelLine(int32_t slot, int32_t, int32_t)
{
    CCastleLots& lots = m_Manager.Castle().Lots();
    // The order of the two tests matters: the slot is used as an index only after GetLot has found
    // a lot for it.
    if (!lots.GetLot(slot) || lots.LineToolLastClicks()[slot].x < 0) {
        // Without a line being drawn the wall tool itself is left (the local player's HUD).
        if (const CastleLot* lot = lots.GetLot(slot); lot && lot->owner == m_Manager.GetLocalPlayer())
            m_Manager.GetEconomy().Feedback().SendToolbarMessage({kWallLeavePlacement, 0});
        return false;
    }
    // The open line is taken back; finished lines of the drawing stay.
    CCastlePlanner& planner = *lots.GetLot(slot)->planner;
    // The planner was not tested for null here: LineToolStep stores a last click only after it has
    // found one.
    if (planner.GetClickCount() > 0)
        planner.ClearCurrentClicks();
    // Works the plan out again from the clicks that are left.
    planner.EvaluateAllClickLists(false);
    lots.LineToolLastClicks()[slot] = {-1, -1};
    return true;
}

// Lists one entry for each cell that the open plans of the player's lots would fill, so a line of
// five cells is priced as five walls. It reads the planner's temporary matrix, where drawn lines
// stand until BuildCastle commits them.
std::vector<PlannedWall> CWallLineTools::PendingWalls(int32_t player) const
{
    std::vector<PlannedWall> walls;
    const CCastleLots& lots = m_Manager.Castle().Lots();
    for (int32_t slot = 0; slot < CASTLE_LOT_SLOTS; ++slot) {
        const CastleLot& lot = *lots.GetLot(slot);
        if (lot.owner != player || !lot.planner || !lot.planner->GetEngine())
            continue;
        const CCastlePlanner& planner = *lot.planner;
        const CPatternMatrix& tmp = planner.GetTmpMatrix();
        for (int32_t row = 0; row < tmp.GetRows(); ++row)
            for (int32_t column = 0; column < tmp.GetColumns(); ++column) {
                // Counts only cells that hold a piece and carry the placed mark; other values in
                // the matrix would add walls nobody planned.
                if (!tmp.IsPieceCell(row, column) || !(tmp.GetValue(row, column) & PATTERN_CELL_PLACED))
                    continue;
                // The same number holds marks and kind, so the marks are cut off before the
                // template is looked up. A kind without template is left out of the list and costs
                // nothing.
                const int32_t kind = static_cast<int32_t>(tmp.GetValue(row, column) & PATTERN_KIND_BITS);
                if (const PlannerPatternSlot* slotOfKind = planner.FindTemplate(*planner.GetEngine(), kind))
                    walls.push_back({slotOfKind->GUID, row, column});
            }
    }
    return walls;
}

// Adds up the price of everything planned in each of the five resources, takes off what marked and
// replaced objects give back, and stores the result under CASTLE_PLAN_GUID. It must run after each
// change to the plan, since the stored sums do not follow by themselves.
void CWallLineTools::UpdateCastleCosts(int32_t player, bool notify)
{
    // The player number indexes the lists below. A lot without owner brings a negative one, as
    // DiscardPlan may pass, and ends here.
    if (player < 0 || player >= CASTLE_LOT_SLOTS)
        return;
    int32_t sums[std::size(kWallCostValueIds)] = {};
    bool any = false;
    for (const PlannedWall& wall : PendingWalls(player))
        for (size_t i = 0; i < std::size(kWallCostValueIds); ++i)
            sums[i] += m_Manager.GetConfigStore().GetConfigValue(player, wall.guid, kWallCostValueIds[i]);
    // A marked object gives back up to half its price, as much as it has hit points left.
    for (HID hid : m_Manager.Castle().Lots().PlannedRemoveLists()[player])
        if (const CHandle* h = m_Manager.GetHandle(hid, false)) {
            // Health in whole percent; the 200 below turns it into a share of half the price. At
            // 60 percent and a price of 50 that is 60 * 50 / 200 = 15, with fractions cut off.
            const int32_t health = h->GetValues().GetFraction(VALUE_HITPOINTS) / kWallHealthPercent;
            for (size_t i = 0; i < std::size(kWallCostValueIds); ++i)
                sums[i] -= health * m_Manager.GetConfigStore().GetConfigValue(player, h->GetTypeGUID(), kWallCostValueIds[i]) / 200;
        }
    // A castle template's patterns wait in the plan as they are.
    for (int32_t pid : m_Manager.Castle().Lots().AddPatternLists()[player])
        if (const CPattern* pattern = m_Manager.Castle().PatternEngine().FindPattern(pid))
            for (size_t i = 0; i < std::size(kWallCostValueIds); ++i)
                sums[i] += m_Manager.GetConfigStore().GetConfigValue(player, pattern->m_GUID, kWallCostValueIds[i]);
    // Planned towers and entrances; replaced ones give back as marked objects do.
    for (const AddTowerRequest& r : m_Manager.Castle().Lots().AddTowerLists()[player])
        for (size_t i = 0; i < std::size(kWallCostValueIds); ++i)
            sums[i] += m_Manager.GetConfigStore().GetConfigValue(player, r.guid, kWallCostValueIds[i]);
    // Objects that have died since they were listed are not found and give nothing back.
    for (HID hid : m_Manager.Castle().Lots().RemoveTowerLists()[player])
        if (const CHandle* h = m_Manager.GetHandle(hid, false)) {
            const int32_t health = h->GetValues().GetFraction(VALUE_HITPOINTS) / kWallHealthPercent;
            for (size_t i = 0; i < std::size(kWallCostValueIds); ++i)
                sums[i] -= health * m_Manager.GetConfigStore().GetConfigValue(player, h->GetTypeGUID(), kWallCostValueIds[i]) / 200;
        }
    // A plan that only gives back leaves this false and shows no tooltip. The sums themselves may
    // be negative and are stored like that.
    for (int32_t sum : sums)
        any = any || sum > 0;
    auto costs = std::make_unique<CValueArray>();
    for (size_t i = 0; i < std::size(kWallCostValueIds); ++i) {
        auto entry = std::make_unique<CValueEntry>();
        entry->SetInt(sums[i]);
        // Filed under the ids that the prices above were read with, so the plan's costs have the
        // same layout as those of an object type.
        costs->SetAt(kWallCostValueIds[i], std::move(entry));
    }
    // Hands the array over to the store; costs is empty afterwards.
    m_Manager.GetConfigStore().SetConfigData(player, CASTLE_PLAN_GUID, std::move(costs));
    if (notify && any && player == m_Manager.GetLocalPlayer())
        m_Manager.GetEconomy().Feedback().SendToolbarMessage({kWallShowCosts, 2, CASTLE_PLAN_GUID, kWallMakeKind});
}

// Finds the player's lot that contains the map cell and translates the cell into that lot's rows
// and columns. The lot keeps ownership of the planner. On nullptr, cell is left as it was.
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

// Takes planned walls out of the drawing at a map cell. Walls already built are left alone, as
// RemoveMarked deals with those.
void CWallLineTools::DropPlannedAt(int32_t player, int32_t x, int32_t z)
{
    CastleCell cell;
    CCastlePlanner* planner = PlannerAt(player, x, z, cell);
    if (!planner || !planner->IsPlanned(cell.row, cell.column) || planner->IsBuilt(cell.row, cell.column))
        return;
    // A line cannot lose a cell from its middle: the lines through the cell go.
    if (!planner->DropClickListsThrough(cell.row, cell.column))
        return;
    // PlannerAt gives the planner without its slot, so the slot is searched here. Its last click
    // is forgotten only if no line is open any more; otherwise the drawing can go on from it.
    for (int32_t slot = 0; slot < CASTLE_LOT_SLOTS; ++slot)
        if (m_Manager.Castle().Lots().GetLot(slot)->planner.get() == planner && planner->GetClickCount() == 0)
            m_Manager.Castle().Lots().LineToolLastClicks()[slot] = {-1, -1};
    UpdateCastleCosts(player, true);
}

// Removes the objects the player marked for demolition and empties the list. True means that at
// least one of them still existed.
bool CWallLineTools::RemoveMarked(int32_t player)
{
    std::vector<HID>& marked = m_Manager.Castle().Lots().PlannedRemoveLists()[player];
    bool removed = false;
    while (!marked.empty()) {
        const HID hid = marked.front();
        // The entry leaves the list before its object is touched, and the loop holds no iterator,
        // so the list may change while objects die.
        marked.erase(marked.begin());
        CHandle* h = m_Manager.GetHandle(hid, false);
        if (!h)
            continue;
        CastleCell cell;
        CCastlePlanner* planner = PlannerAt(player, FixedToInt(h->GetPosX()), FixedToInt(h->GetPosZ()), cell);
        const CPattern* pattern = m_Manager.Castle().PatternEngine().FindPatternOfHandle(static_cast<int32_t>(hid));
        // The wall is treated as part of the castle only if the plan's cell still names this very
        // pattern. Otherwise it goes the way of other objects, and the cell keeps what it holds
        // now.
        if (planner && pattern && planner->GetMatrixCell(pattern->m_row, pattern->m_col) == pattern->m_PID) {
            // The wall leaves the plan with its cell, its neighbours unlinked; a tower on it goes too.
            if (const CPatternEntrance* tower = pattern->GetTowerPattern()) {
                // Tower and stairs go first, while the pattern's record that names them can still
                // be read.
                if (tower->m_HID != 0 && m_Manager.GetHandle(HID(tower->m_HID), false))
                    m_Manager.KillHandle(HID(tower->m_HID));
                if (tower->m_EntranceHID > 0 && m_Manager.GetHandle(HID(tower->m_EntranceHID), false))
                    m_Manager.KillHandle(HID(tower->m_EntranceHID));
            }
            // Copied now because the pattern is not read again once its wall is killed.
            const int32_t row = pattern->m_row, column = pattern->m_col;
            // Must reach the wall while it lives, so that it gives up its path cells before it
            // disappears.
            h->SendMessage(CMessageBlock(PMSG_PATTERN_UPDATE_PATH_CELLS, {0}));
            m_Manager.KillHandle(hid);
            planner->ClearMatrixCell(row, column);
            // Without this a later Restore would bring the removed wall's pattern back into the
            // matrix.
            planner->ClearBackupCell(row, column);
            removed = true;
            continue;
        }
        if (h->HasProperty(PROPERTY_BUILDING, true))
            h->SendMessage(CMessageBlock(PMSG_BUILDING_FINALLYDEATH, {}));
        else
            m_Manager.KillHandle(hid);
        removed = true;
    }
    return removed;
}

// Creates the object for a pattern that is already in the plan and starts its building. It charges
// nothing, so callers settle the price. nullptr means that the pattern is unknown or no object
// could be made.
CHandle* CWallLineTools::RaiseWallObject(int32_t player, int32_t pid)
{
    CPattern* pattern = m_Manager.Castle().PatternEngine().FindPattern(pid);
    if (!pattern)
        return nullptr;
    const int32_t rise = WallRiseHeight(*pattern);
    // The wall starts sunk by its own rise and climbs back: at height 500 with a rise of 300 it
    // begins at 200. This comes before CreateHandle, which makes the object from the pattern, and
    // the rise message below must carry the same number.
    pattern->SetTransform(Vector3(pattern->m_Pos.x, pattern->m_Pos.y - static_cast<float>(rise), pattern->m_Pos.z),
                          pattern->m_Rot);
    CreateHandleRequest request;
    request.flags = CREATE_FROM_PATTERN | CREATE_LIST_CHOSEN;
    request.handleList = player;
    request.patternPID = pid;
    CHandle* wall = m_Manager.CreateHandle(request, "");
    if (!wall) {
        Logger().Warning("Muster %d: kein Objekt f\xfcr die Mauer\n", pattern->m_GUID);
        return nullptr;
    }
    // Ties the pattern to its object; demolition, tower placing and rebuilding find the wall
    // through this id.
    pattern->m_HID = static_cast<int32_t>(wall->GetHID());
    wall->SendMessage(CMessageBlock(PMSG_PATTERN_RISE, {rise}));
    // A tower the pattern took over now stands on it.
    if (const CPatternEntrance* tower = pattern->GetTowerPattern())
        if (CHandle* object = tower->m_HID != 0 ? m_Manager.GetHandle(HID(tower->m_HID), false) : nullptr)
            object->SendMessage(CMessageBlock(PMSG_TOWER_SET_PID, {pid}));
    return wall;
}

// Removes a pattern that a newly committed one has displaced, together with its wall object if it
// has one. The matrix is not touched, as the successor holds the cell by then.
void CWallLineTools::RemoveReplacedPattern(CCastlePlanner& planner, int32_t pid)
{
    CPatternEngine* engine = planner.GetEngine();
    CPattern* pattern = engine ? engine->FindPattern(pid) : nullptr;
    if (!pattern)
        return;
    if (CHandle* wall = pattern->m_HID != 0 ? m_Manager.GetHandle(HID(pattern->m_HID), false) : nullptr) {
        wall->SendMessage(CMessageBlock(PMSG_PATTERN_UPDATE_PATH_CELLS, {0}));
        m_Manager.KillHandle(wall->GetHID());
    }
    // Last, since the id of the wall was read from the pattern.
    engine->DeletePattern(pid);
}

// Carries out the player's whole plan on all of their lots. Demolition comes first, then lines and
// templates, then towers. Returns true, and refreshes the HUD, only if something was removed or
// raised.
bool CWallLineTools::BuildCastle(int32_t player)
{
    CCastleLots& lots = m_Manager.Castle().Lots();
    bool removed = RemoveMarked(player);
    // Standing walls the plan replaces (corners made anew) go before their successors rise.
    for (int32_t pid : lots.RemovePatternLists()[player])
        if (CPattern* pattern = m_Manager.Castle().PatternEngine().FindPattern(pid)) {
            if (CHandle* wall = pattern->m_HID != 0 ? m_Manager.GetHandle(HID(pattern->m_HID), false) : nullptr) {
                wall->SendMessage(CMessageBlock(PMSG_PATTERN_UPDATE_PATH_CELLS, {0}));
                m_Manager.KillHandle(wall->GetHID());
            }
            m_Manager.Castle().PatternEngine().DeletePattern(pid);
            removed = true;
        }
    // Emptied after the loop that walks it. DiscardPlan takes a filled list as a sign that corners
    // must be restored, so ids left here would undo finished work.
    lots.RemovePatternLists()[player].clear();
    // The lines drawn become the lot's walls: patterns linked to their neighbours, each with its
    // wall object. The command has paid the plan: the objects cost nothing more.
    int32_t raised = 0;
    for (int32_t slot = 0; slot < CASTLE_LOT_SLOTS; ++slot) {
        CastleLot& lot = *lots.GetLot(slot);
        if (lot.owner != player || !lot.planner)
            continue;
        CCastlePlanner& planner = *lot.planner;
        std::vector<int32_t> added, replaced;
        // Brings the temporary matrix up to date with the clicks before CommitLine takes it over.
        planner.EvaluateAllClickLists(false);
        // Fills in the ids of the new patterns and of those they displace; the objects follow only
        // after both lists are complete.
        planner.CommitLine(&added, &replaced);
        planner.LinkAllNeighbours(planner.GetMatrix());
        // Makes the linked walls the state that a later Restore returns to.
        planner.Backup();
        // The old walls free their cells before the new ones block theirs.
        for (int32_t pid : replaced)
            RemoveReplacedPattern(planner, pid);
        // Counts only walls whose object was really created, because the total decides on the log
        // line and the return value.
        for (int32_t pid : added)
            raised += RaiseWallObject(player, pid) ? 1 : 0;
        raised += RaiseTemplatePatterns(player, slot);
        lots.LineToolLastClicks()[slot] = {-1, -1};
        // Only the local player has a placement mode on this screen to be closed.
        if (player == m_Manager.GetLocalPlayer())
            m_Manager.Castle().SetBuildMode(slot, false);
    }
    // Runs after all lots are done, when the new walls already have the objects that towers stand
    // on.
    const int32_t towers = BuildPlannedTowers(player);
    // The plan has been used up, so the stored costs are renewed without a tooltip.
    UpdateCastleCosts(player, false);
    if (raised > 0)
        Logger().Info("Burg von Spieler %d: %d Mauern im Bau\n", player, raised);
    if (towers > 0)
        Logger().Info("Burg von Spieler %d: %d T\xfcrme und Eing\xe4nge im Bau\n", player, towers);
    if (raised > 0 || towers > 0 || removed)
        m_Manager.GetEconomy().RefreshHud(player, kWallHudFlags);
    return raised > 0 || towers > 0 || removed;
}

// Throws away what is planned on one lot and leaves its standing walls. With reopen the local
// player's build mode is switched off and on again, otherwise it stays off.
void CWallLineTools::DiscardPlan(int32_t slot, bool reopen)
{
    CCastleLots& lots = m_Manager.Castle().Lots();
    CastleLot* lot = lots.GetLot(slot);
    if (!lot || !lot->planner)
        return;
    lot->planner->ClearClickLists();
    lot->planner->SetFirstPattern(0);
    // A laid-out template's patterns leave the lot with their marks.
    if (lot->owner >= 0) {
        std::vector<int32_t>& adds = lots.AddPatternLists()[lot->owner];
        CPatternEngine& engine = m_Manager.Castle().PatternEngine();
        for (auto it = adds.begin(); it != adds.end();) {
            const CPattern* pattern = engine.FindPattern(*it);
            // The list belongs to the player, not to the lot. A pattern that this planner's matrix
            // does not name is kept for another lot, while an id whose pattern is gone is dropped.
            if (pattern && lot->planner->GetMatrixCell(pattern->m_row, pattern->m_col) != *it) {
                ++it;
                continue;
            }
            if (pattern) {
                // Marks, matrix cell and pattern go in this order, since the first two steps still
                // read the pattern's place.
                m_Manager.Castle().MarkPatternCells(slot, *pattern, false, false);
                lot->planner->ClearMatrixCell(pattern->m_row, pattern->m_col);
                engine.DeletePattern(*it);
            }
            it = adds.erase(it);
        }
        // Planned towers leave their walls; corners planned anew give the cell back to the
        // standing one, which the planner's backup still holds.
        std::vector<AddTowerRequest>& towers = lots.AddTowerLists()[lot->owner];
        std::vector<int32_t>& replaced = lots.RemovePatternLists()[lot->owner];
        // Noted before the list is cleared below, as it decides whether the matrix must go back to
        // its backup.
        const bool restore = !replaced.empty();
        // Only this lot's towers are taken down, and only where the wall still carries the tower
        // that was planned. Entrances have no tower of their own to remove.
        for (const AddTowerRequest& r : towers)
            if (r.LineToolID == slot && r.TowerType != TOWER_PLAN_ENTRANCE && lot->planner->IsValidCell(r.row, r.col))
                if (CPattern* pattern = engine.FindPattern(lot->planner->GetMatrixCell(r.row, r.col)))
                    if (pattern->m_TID == r.TowerID)
                        pattern->RemoveTower();
        std::erase_if(towers, [&](const AddTowerRequest& r) { return r.LineToolID == slot; });
        replaced.clear();
        lots.RemoveTowerLists()[lot->owner].clear();
        if (restore)
            lot->planner->Restore();
    }
    lots.LineToolLastClicks()[slot] = {-1, -1};
    // For a lot without owner the number is negative and the call returns at once.
    UpdateCastleCosts(lot->owner, false);
    if (lot->owner == m_Manager.GetLocalPlayer()) {
        m_Manager.Castle().SetBuildMode(slot, false);
        if (reopen)
            m_Manager.Castle().SetBuildMode(slot, true);
    }
}

// Replaces a standing tower by a new one of the same type on the same wall. All the checks come
// before the old tower is touched, so a refusal there changes nothing and costs nothing.
bool CWallLineTools::RebuildTower(CHandle& tower)
{
    CPatternEngine& engine = m_Manager.Castle().PatternEngine();
    const int32_t pid = tower.SendMessage(CMessageBlock(PMSG_TOWER_GET_PID, {}));
    CPattern* pattern = engine.FindPattern(pid);
    const int32_t player = tower.GetHandleList();
    // Type and player are copied because the tower is killed before the new one is made.
    const GUID guid = tower.GetTypeGUID();
    const int32_t type = CHandleManagerGuids::GetPatternVariant(guid);
    if (!pattern || type < 0 || pattern->m_TID == 0 || LotOfPattern(player, *pattern) < 0)
        return false;
    // The wall's record must name this very object, or another tower's place would be cleared.
    const CPatternEntrance* record = pattern->GetTowerPattern();
    if (!record || record->m_HID != static_cast<int32_t>(tower.GetHID()))
        return false;
    // Packs the map cell into one number, x in the upper 16 bits and z in the lower: 300 and 200
    // give 300 * 65536 + 200 = 19661000. The mask keeps a negative z from overwriting x.
    const int32_t cellWord = (FixedToInt(tower.GetPosX()) << 16) | (FixedToInt(tower.GetPosZ()) & 0xFFFF);
    if (!m_Manager.Costs().CanAfford(player, guid, false, cellWord))
        return false;
    // The old tower goes with its record; the new one rises on the same slot of the wall.
    const int32_t towerSlot = pattern->m_nTower;
    // Cuts the old tower's tie to the pattern before it is killed.
    tower.SendMessage(CMessageBlock(PMSG_TOWER_SET_PID, {-1}));
    m_Manager.KillHandle(tower.GetHID());
    pattern->RemoveTower();
    const int32_t tid = pattern->CreateTower(towerSlot, type, -1);
    CHandle* fresh = tid != 0 ? m_Manager.Castle().CreateTowerObject(*pattern, tid, guid, player, 0) : nullptr;
    if (!fresh) {
        // A failed attempt leaves no record without an object on the wall, and nothing has been
        // charged yet.
        pattern->RemoveTower();
        return false;
    }
    // Charged only now that the new tower exists.
    m_Manager.Costs().ChargeCosts(player, guid, kPayFull);
    fresh->SendMessage(CMessageBlock(PMSG_TOWER_RISE, {WallRiseHeight(*pattern)}));
    Logger().Info("Turm %d auf Burgfeld %d/%d wird neu gebaut\n", guid, pattern->m_row, pattern->m_col);
    return true;
}

void CWallLineTools::PatternCommand(int32_t slot, int32_t a, int32_t b)
{
    m_Manager.Castle().PlaceCastleTemplate(slot, a, b);
}

// Raises the walls of a laid-out castle template on one lot. BuildCastle calls it for each of the
// player's lots, and every call picks its own patterns from the shared list.
int32_t CWallLineTools::RaiseTemplatePatterns(int32_t player, int32_t slot)
{
    CCastleLots& lots = m_Manager.Castle().Lots();
    CCastlePlanner& planner = *lots.GetLot(slot)->planner;
    std::vector<int32_t>& adds = lots.AddPatternLists()[player];
    int32_t raised = 0;
    for (auto it = adds.begin(); it != adds.end();) {
        const CPattern* pattern = m_Manager.Castle().PatternEngine().FindPattern(*it);
        if (!pattern || planner.GetMatrixCell(pattern->m_row, pattern->m_col) != *it) {
            // A living pattern that this matrix does not name may belong to another lot and stays
            // listed; an id without pattern is removed.
            it = pattern ? std::next(it) : adds.erase(it);
            continue;
        }
        // The wall object takes the ground over from the plan's marks.
        m_Manager.Castle().MarkPatternCells(slot, *pattern, false, false);
        raised += RaiseWallObject(player, *it) ? 1 : 0;
        // Leaves the list even if no object could be made, so the pattern is not tried again and
        // no longer counts in the costs.
        it = adds.erase(it);
    }
    planner.LinkAllNeighbours(planner.GetMatrix());
    planner.Backup();
    return raised;
}

// Finds the player's lot whose matrix names the pattern. Row and column alone are not enough,
// since they count within a lot and may be valid in several; the id decides. Gives -1 if no lot
// holds it, and a slot found here is sure to have a planner.
int32_t CWallLineTools::LotOfPattern(int32_t player, const CPattern& pattern) const
{
    const CCastleLots& lots = m_Manager.Castle().Lots();
    int32_t slot = -1;
    for (int32_t s = 0; s < CASTLE_LOT_SLOTS; ++s) {
        const CastleLot& lot = *lots.GetLot(s);
        if (lot.owner == player && lot.planner && lot.planner->IsValidCell(pattern.m_row, pattern.m_col) &&
            lot.planner->GetMatrixCell(pattern.m_row, pattern.m_col) == pattern.m_PID)
            slot = s;
    }
    return slot;
}

// Builds a standing wall or tower anew at full price. For a wall a fresh pattern is loaded and
// takes over place, upgrade stage and tower; the old one is deleted and the new object rises in
// its stead. Towers are passed on to RebuildTower.
bool CWallLineTools::RebuildCastlePart(HID hid)
{
    CHandle* wall = m_Manager.GetHandle(hid, false);
    if (wall && wall->HasProperty(PROPERTY_TOWER, false))
        return RebuildTower(*wall);
    CPatternEngine& engine = m_Manager.Castle().PatternEngine();
    CPattern* old = wall && wall->HasProperty(PROPERTY_PATTERN, false)
                        ? engine.FindPatternOfHandle(static_cast<int32_t>(hid))
                        : nullptr;
    if (!old)
        return false;
    const int32_t player = wall->GetHandleList();
    const GUID guid = wall->GetTypeGUID();
    const int32_t slot = LotOfPattern(player, *old);
    if (slot < 0)
        return false;
    CCastlePlanner& planner = *m_Manager.Castle().Lots().GetLot(slot)->planner;
    const PlannerPatternSlot* source = planner.FindTemplateOfGuid(guid);
    const int32_t cellWord = (FixedToInt(wall->GetPosX()) << 16) | (FixedToInt(wall->GetPosZ()) & 0xFFFF);
    // Asked before anything is loaded, so a player without the means leaves no trace in the
    // pattern engine.
    if (!source || !m_Manager.Costs().CanAfford(player, guid, false, cellWord))
        return false;
    // From here on the new pattern exists outside the plan and must be deleted if the exchange
    // fails.
    const int32_t pid = engine.LoadPattern(source->filename, false);
    CPattern* fresh = engine.FindPattern(pid);
    if (!fresh)
        return false;
    fresh->m_GUID = guid;
    fresh->m_Nation = old->m_Nation;
    fresh->SetTransform(old->m_Pos, old->m_Rot);
    fresh->SetUpgradeStage(old->GetUpgradeStage());
    // The tower moves over to the new pattern.
    if (const CPatternEntrance* tower = old->GetTowerPattern()) {
        // The record is made anew but names the same objects, so the tower stays standing while
        // the wall beneath it is exchanged.
        const int32_t tid = fresh->CreateTower(old->m_nTower, tower->m_Type, tower->m_EntranceIndex);
        if (CPatternEntrance* record = engine.FindTower(tid)) {
            record->m_HID = tower->m_HID;
            record->m_GUID = tower->m_GUID;
            record->SetObjectDemolitionStage(tower->GetObjectDemolitionStage());
        }
    }
    // Needed for the log line after the old pattern has been deleted.
    const int32_t row = old->m_row, column = old->m_col;
    // If the planner refuses, the old wall remains, the loaded pattern is deleted and nothing is
    // charged.
    if (!planner.ReplaceWithPattern(row, column, pid)) {
        engine.DeletePattern(pid);
        return false;
    }
    m_Manager.Costs().ChargeCosts(player, guid, kPayFull);
    // The old pattern's tower record goes with it; the tower object now stands on the new one.
    old->m_HID = 0;
    wall->SendMessage(CMessageBlock(PMSG_PATTERN_UPDATE_PATH_CELLS, {0}));
    m_Manager.KillHandle(hid);
    engine.DeletePattern(old->m_PID);
    // The former backup still names the deleted pattern, and a Restore would put that id back into
    // the matrix.
    planner.Backup();
    if (!RaiseWallObject(player, pid))
        return false;
    Logger().Info("Mauer %d auf Burgfeld %d/%d von Bauplatz %d wird neu gebaut\n", guid, row, column, slot);
    // The tower the wall carries is built anew with it.
    if (const CPatternEntrance* tower = fresh->GetTowerPattern())
        if (CHandle* object = tower->m_HID != 0 ? m_Manager.GetHandle(HID(tower->m_HID), false) : nullptr)
            RebuildTower(*object);
    // RebuildTower checks and charges the tower's price by itself, and its answer does not change
    // this one.
    return true;
}

// Builds a tower on a standing wall and, if entrance is not negative, stairs to go with it. True
// means that the tower was placed, whether or not the stairs followed.
bool CWallLineTools::BuildOnPattern(int32_t player, GUID guid, int32_t pid, int32_t entrance)
{
    CPatternEngine& engine = m_Manager.Castle().PatternEngine();
    CPattern* pattern = engine.FindPattern(pid);
    CHandle* wall = pattern && pattern->m_HID != 0 ? m_Manager.GetHandle(HID(pattern->m_HID), false) : nullptr;
    const int32_t type = CHandleManagerGuids::GetPatternVariant(guid);
    if (!wall || wall->GetHandleList() != player || type < 0 || pattern->m_TID != 0)
        return false;
    CGameEngine* game = m_Manager.GetGameEngine();
    if (game && !game->TestBuildable(player, guid))
        return false;
    if (!PlaceTower(player, guid, pid))
        return false;
    // The stairs the caller names, where the player may build them: a computer player pays them
    // now (the command pays the tower alone).
    const CPatternEntrance* tower = pattern->GetTowerPattern();
    // The stairs are looked up for the player's nation by the last three digits of the GUID;
    // without a game engine the constant itself serves.
    const GUID stairs = game ? game->GetNationGuid(player, WALL_ENTRANCE_GUID % 1000) : WALL_ENTRANCE_GUID;
    const int32_t slot = LotOfPattern(player, *pattern);
    // None of these cases is a failure, because the tower already stands: no stairs wanted, stairs
    // already there, or stairs the player may not build.
    if (entrance < 0 || !tower || tower->m_EntranceHID > 0 || slot < 0 || (game && !game->TestBuildable(player, stairs)))
        return true;
    if (CreateEntranceObject(pattern->m_TID, stairs, slot, *pattern, entrance)) {
        const CPlayer* owner = game ? game->GetPlayer(player) : nullptr;
        if (owner && owner->GetType() == PLAYER_TYPE_COMPUTER)
            m_Manager.Costs().ChargeCosts(player, stairs, kPayFull);
    }
    return true;
}

// Places a tower on a finished wall of the player that has none yet. It charges nothing; the price
// is the caller's affair.
bool CWallLineTools::PlaceTower(int32_t player, GUID guid, int32_t pid)
{
    CPattern* pattern = m_Manager.Castle().PatternEngine().FindPattern(pid);
    CHandle* wall = pattern && pattern->m_HID != 0 ? m_Manager.GetHandle(HID(pattern->m_HID), false) : nullptr;
    const int32_t type = CHandleManagerGuids::GetPatternVariant(guid);
    if (!wall || wall->GetHandleList() != player || type < 0 || pattern->m_TID != 0)
        return false;
    if (wall->SendMessage(CMessageBlock(PMSG_PATTERN_GET_RISE, {})) != 0)
        return false; // still being built
    const int32_t slot = LotOfPattern(player, *pattern);
    // The slot is tested first because it indexes the lot. A tower too near on the neighbouring
    // walls also forbids this one.
    if (slot < 0 || m_Manager.Castle().Lots().GetLot(slot)->planner->HasTowerAround(pattern->m_row, pattern->m_col))
        return false;
    // The slot of the type whose reference point lies nearest to the pattern's middle.
    const CPatternDef* def = pattern->GetDef();
    int32_t nearest = -1;
    float best = 0.0f;
    for (int32_t i = 0; def && i < def->GetTowerSlotCount(type); ++i)
        if (const PatternTowerSlot* item = def->FindTowerSlot(type, i)) {
            // Squared distances are enough to compare. With 25, 9 and 16 the second slot wins, and
            // of two equal ones the first is kept.
            const float d = item->m_Ref.x * item->m_Ref.x + item->m_Ref.y * item->m_Ref.y + item->m_Ref.z * item->m_Ref.z;
            if (nearest < 0 || d < best) {
                nearest = i;
                best = d;
            }
        }
    const int32_t tid = nearest < 0 ? 0 : pattern->CreateTower(nearest, type, -1);
    CHandle* tower = tid != 0 ? m_Manager.Castle().CreateTowerObject(*pattern, tid, guid, player, 0) : nullptr;
    if (!tower) {
        // The pattern had no tower on entry, so this can only take away the record made just
        // above.
        pattern->RemoveTower();
        return false;
    }
    tower->SendMessage(CMessageBlock(PMSG_TOWER_RISE, {WallRiseHeight(*pattern)}));
    Logger().Info("Turm %d im Bau auf Burgfeld %d/%d von Bauplatz %d\n", guid, pattern->m_row, pattern->m_col, slot);
    return true;
}

// Turns a standing wall into a gatehouse. Unlike RebuildCastlePart it keeps the wall's object,
// with its handle id, and exchanges only the pattern, type and model behind it, so nothing has to
// rise again.
bool CWallLineTools::ConvertToGatehouse(HID hid)
{
    CHandle* wall = m_Manager.GetHandle(hid, false);
    CPatternEngine& engine = m_Manager.Castle().PatternEngine();
    CPattern* old = wall ? engine.FindPatternOfHandle(static_cast<int32_t>(hid)) : nullptr;
    if (!old)
        return false;
    const int32_t player = wall->GetHandleList();
    const int32_t row = old->m_row, column = old->m_col;
    CCastleLots& lots = m_Manager.Castle().Lots();
    const int32_t slot = LotOfPattern(player, *old);
    if (slot < 0)
        return false;
    // Drops the open plan first, so that the Backup below does not take its changes over as built.
    DiscardPlan(slot, false);
    CCastlePlanner& planner = *lots.GetLot(slot)->planner;
    // The gatehouse's GUID, and with it the price, is known only once the pattern exists. The
    // exchange therefore comes before the cost check and is undone if the player cannot pay.
    const int32_t pid = planner.ReplaceKind(row, column, kGatehouseKindIndex);
    CPattern* gatehouse = engine.FindPattern(pid);
    if (!gatehouse)
        return false;
    const int32_t cellWord = (FixedToInt(wall->GetPosX()) << 16) | (FixedToInt(wall->GetPosZ()) & 0xFFFF);
    if (!m_Manager.Costs().CanAfford(player, gatehouse->m_GUID, false, cellWord)) {
        // The matrix goes back to the old wall first, so it no longer names the gatehouse when
        // that is deleted.
        planner.Restore();
        engine.DeletePattern(pid);
        DiscardPlan(slot, false);
        return false;
    }
    m_Manager.Costs().ChargeCosts(player, gatehouse->m_GUID, kPayFull);
    planner.Backup();
    planner.LinkNeighbours(planner.GetMatrix(), row, column);
    // The pieces both patterns have keep their damage.
    for (int32_t i = 0; i < std::min(old->m_NumSubTiles, gatehouse->m_NumSubTiles); ++i) {
        // The loop ends at the smaller piece count: with 6 old and 9 new pieces, the last three
        // keep the state they were created with.
        gatehouse->SetPieceDemolitionStage(i, old->GetPieceDemolitionStage(i));
        if (const PatternSubTileState* was = old->GetPieceState(i))
            if (PatternSubTileState* now = gatehouse->GetPieceState(i))
                now->m_Hitpoints = was->m_Hitpoints;
    }
    // The object changes hands, and the old pattern gives up its claim before it is deleted.
    gatehouse->m_HID = old->m_HID;
    old->m_HID = 0;
    wall->SetGUID(gatehouse->m_GUID);
    wall->CreateRenderHandle(gatehouse->m_GUID, nullptr, true);
    // The wall learns its new pattern before the old one is deleted, so it does not go on naming a
    // pattern that is gone.
    wall->SendMessage(CMessageBlock(PMSG_PATTERN_SETPID, {pid, 0}));
    engine.DeletePattern(old->m_PID);
    Logger().Info("Torhaus %d auf Burgfeld %d/%d von Bauplatz %d\n", gatehouse->m_GUID, row, column, slot);
    return true;
}
