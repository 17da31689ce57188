// The castle tools that plan single parts of a standing castle: corner variants, towers and
// tower entrances. What they plan is paid with the plan and built by the build command.
#include "world/WallLineTools.h"

#include "core/Logger.h"
#include "engine/maths/Matrix4.h"
#include "game/GameEngine.h"
#include "objects/CreateHandleRequest.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/MessageIds.h"
#include "world/CastleLots.h"
#include "world/CastlePlanner.h"
#include "world/CastleTemplates.h"
#include "world/Pattern.h"
#include "world/PatternDef.h"
#include "world/PatternEngine.h"
#include "world/PatternEntrance.h"
#include "world/PatternObjectDef.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>

namespace {
// The kind index of the corner the corner tools replace.
constexpr int32_t kCornerKindIndex = 1;
// Nation bases of the objects a tower plan builds: the small and the great tower, the entrance.
constexpr GUID kTowerBases[2] = {790, 780};
// The owner's nation picks the final GUID through GetNationGuid. TowerToolClick uses base + 1000
// when there is no game, so 1810 for the entrance.
constexpr GUID kEntranceBase = 810;

// The squared distance on the ground plane: offsets of 3 in x and 4 in z give 25, not 5. That is
// enough to find the nearest point, but the result must not be compared with a length in world
// units. Height is ignored.
float FlatDistance(const Vector3& a, const Vector3& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// The entrance of the tower slot whose place, through the pattern's matrix, lies nearest to
// the point (the first on ties); -1 without entrances.
int32_t NearestEntrance(const CPattern& pattern, const PatternTowerSlot& slot, const Vector3& point)
{
    // The negative index also means "nothing measured yet", so the 0 in best is never compared
    // with a real distance.
    int32_t nearest = -1;
    float best = 0.0f;
    for (size_t i = 0; i < slot.m_Entrances.size(); ++i) {
        Vector3 at;
        Vec3TransformCoord(at, slot.m_Entrances[i].m_Pos, pattern.GetWorldMatrix());
        const float d = FlatDistance(at, point);
        if (nearest < 0 || d < best) {
            nearest = static_cast<int32_t>(i);
            best = d;
        }
    }
    return nearest;
}

// The tower slot of the type whose reference point, through the pattern's matrix, lies nearest
// to the point; -1 without one.
int32_t NearestTowerSlot(const CPattern& pattern, int32_t type, const Vector3& point)
{
    const CPatternDef* def = pattern.GetDef();
    int32_t nearest = -1;
    float best = 0.0f;
    // A pattern without a definition skips the loop and yields -1. Slot numbers count within the
    // one type, so the result is only useful together with that same type.
    for (int32_t i = 0; def && i < def->GetTowerSlotCount(type); ++i)
        if (const PatternTowerSlot* item = def->FindTowerSlot(type, i)) {
            Vector3 at;
            Vec3TransformCoord(at, item->m_Ref, pattern.GetWorldMatrix());
            const float d = FlatDistance(at, point);
            if (nearest < 0 || d < best) {
                nearest = i;
                best = d;
            }
        }
    return nearest;
}

// Matches the eight cells around the given one, on the same lot only. Around 4/7 a request on 5/8
// matches, while 4/7 itself and 6/7 do not.
bool IsNeighbourCell(const AddTowerRequest& r, int32_t slot, const CastleCell& cell)
{
    return r.LineToolID == slot && std::abs(r.row - cell.row) <= 1 && std::abs(r.col - cell.column) <= 1 &&
           !(r.row == cell.row && r.col == cell.column);
}

// Tower and entrance requests of the cell both match; a caller that wants only one of the two
// tests TowerType as well.
bool IsOnCell(const AddTowerRequest& r, int32_t slot, const CastleCell& cell)
{
    return r.LineToolID == slot && r.row == cell.row && r.col == cell.column;
}
} // namespace

void CWallLineTools::LoadTemplate(int32_t slot, int32_t templateId)
{
    CastleLot* lot = m_Manager.Castle().Lots().GetLot(slot);
    if (!lot || !lot->planner)
        return;
    ReplaceCornerTemplate(*lot->planner, m_Manager.Castle().PatternEngine(), templateId);
}

// Asks the wall's object whether it is still going up. A pattern without an object, or whose
// object is gone, counts as not rising, so a tool that needs a standing wall must test m_HID
// itself, as TowerToolClick does.
bool CWallLineTools::IsRising(const CPattern& pattern) const
{
    CHandle* wall = pattern.m_HID != 0 ? m_Manager.GetHandle(HID(pattern.m_HID), false) : nullptr;
    return wall && wall->SendMessage(CMessageBlock(PMSG_PATTERN_GET_RISE, {})) != 0;
}

// Needs a slot whose lot exists and has a planner. All refusals that can be foreseen come before
// ReplaceKind, because that call already changes the plan.
bool CWallLineTools::CornerToolClick(int32_t slot, const CastleCell& cell)
{
    CCastleLots& lots = m_Manager.Castle().Lots();
    CastleLot& lot = *lots.GetLot(slot);
    CCastlePlanner& planner = *lot.planner;
    CPatternEngine& engine = m_Manager.Castle().PatternEngine();
    // Read before ReplaceKind, since the add and remove lists below are searched for the pattern
    // the cell held until then.
    const int32_t oldPid = planner.GetMatrixCell(cell.row, cell.column);
    CPattern* old = engine.FindPattern(oldPid);
    if (!old || lot.owner < 0 || IsRising(*old) || !planner.CanReplaceKind(cell.row, cell.column, kCornerKindIndex))
        return false;
    const int32_t pid = planner.ReplaceKind(cell.row, cell.column, kCornerKindIndex);
    CPattern* corner = engine.FindPattern(pid);
    if (!corner)
        return false;
    m_Manager.Castle().MarkPatternCells(slot, *corner, true, false);
    std::vector<int32_t>& adds = lots.AddPatternLists()[lot.owner];
    auto planned = std::find(adds.begin(), adds.end(), oldPid);
    // The new corner takes over the old one's place in the add list. If standing corner 7 was
    // replaced by 9, the lists hold adds {9} and removes {7}; a second click that makes 11 leaves
    // adds {11} and removes {7}, so the standing corner is still the one to go.
    if (planned != adds.end()) {
        // A corner planned before and not built yet gives way at once.
        m_Manager.Castle().MarkPatternCells(slot, *old, false, false);
        *planned = pid;
        // Comes last in this branch: old is still needed for its cells above and must not be used
        // afterwards.
        engine.DeletePattern(oldPid);
    } else {
        // A standing corner stays in the engine for now. It is only noted for removal, once,
        // beside the request for its successor.
        adds.push_back(pid);
        std::vector<int32_t>& removes = lots.RemovePatternLists()[lot.owner];
        if (std::find(removes.begin(), removes.end(), oldPid) == removes.end())
            removes.push_back(oldPid);
    }
    Logger().Info("Ecke %d geplant auf Burgfeld %d/%d von Bauplatz %d\n", corner->m_GUID, cell.row, cell.column, slot);
    return true;
}

// Creates the tower in the pattern at once, but without an object, and queues the requests from
// which BuildPlannedTowers makes the objects. The tower's request goes in before its entrance's,
// and both carry the same tid.
bool CWallLineTools::TowerToolClick(int32_t slot, const CastleCell& cell, int32_t tool)
{
    CCastleLots& lots = m_Manager.Castle().Lots();
    const CastleLot& lot = *lots.GetLot(slot);
    const CCastlePlanner& planner = *lot.planner;
    CPatternEngine& engine = m_Manager.Castle().PatternEngine();
    CPattern* pattern = engine.FindPattern(planner.GetMatrixCell(cell.row, cell.column));
    // A tower goes on a standing wall without one; none beside another tower, standing or
    // planned.
    if (!pattern || lot.owner < 0 || pattern->m_HID == 0 || IsRising(*pattern) || pattern->m_TID != 0 ||
        planner.HasTowerAround(cell.row, cell.column))
        return false;
    std::vector<AddTowerRequest>& plans = lots.AddTowerLists()[lot.owner];
    // HasTowerAround asks the planner; this asks the owner's pending requests. The cell itself
    // needs no test here, as m_TID was found to be 0 above.
    if (std::any_of(plans.begin(), plans.end(), [&](const AddTowerRequest& r) { return IsNeighbourCell(r, slot, cell); }))
        return false;
    // The type is also the index into kTowerBases: WALL_TOOL_TOWER1 gives 1 and base 780, any
    // other tool gives 0 and base 790.
    const int32_t type = tool == WALL_TOOL_TOWER1 ? 1 : 0;
    const Vector3 middle = pattern->m_Pos;
    const int32_t towerSlot = NearestTowerSlot(*pattern, type, middle);
    const int32_t tid = towerSlot < 0 ? 0 : pattern->CreateTower(towerSlot, type, -1);
    const CPatternEntrance* tower = engine.FindTower(tid);
    if (!tower || !tower->GetTowerItem()) {
        // Takes back whatever CreateTower began, so that a failed click does not leave the wall
        // marked as having a tower.
        pattern->RemoveTower();
        return false;
    }
    const CGameEngine* game = m_Manager.GetGameEngine();
    auto nationGuid = [&](GUID base) { return game ? game->GetNationGuid(lot.owner, base) : base + 1000; };
    // Earlier entrance plans of the cell belonged to no tower that stands any longer.
    std::erase_if(plans, [&](const AddTowerRequest& r) { return IsOnCell(r, slot, cell); });
    const GUID guid = nationGuid(kTowerBases[type]);
    // The 0 fills the entrance index, which is read only for requests of type TOWER_PLAN_ENTRANCE.
    plans.push_back({slot, cell.row, cell.column, type, 0, tid, guid});
    // The entrance on the side of the castle's middle.
    int32_t centreRow = 0, centreColumn = 0;
    planner.GetCentreCell(centreRow, centreColumn);
    const RectRecord& area = planner.GetBuildingArea();
    // Columns run from the area's left edge towards larger x, rows from its bottom edge towards
    // smaller z. With, say, cells of 4 tiles, tiles of 50, left 100, bottom 200 and centre cell
    // 10/10, x is (40 + 100) * 50 = 7000 and z is (200 - 40) * 50 = 8000. The height can be 0
    // because FlatDistance ignores it.
    const Vector3 centre(static_cast<float>((CASTLE_CELL_SIDE * centreColumn + area.left) * m_Manager.GetTileSize(0)), 0.0f,
                         static_cast<float>((area.bottom - CASTLE_CELL_SIDE * centreRow) * m_Manager.GetTileSize(2)));
    const int32_t entrance = NearestEntrance(*pattern, *tower->GetTowerItem(), centre);
    // A tower type without entrances is still planned; the log then shows entrance -1.
    if (entrance >= 0)
        plans.push_back({slot, cell.row, cell.column, TOWER_PLAN_ENTRANCE, entrance, tid, nationGuid(kEntranceBase)});
    Logger().Info("Turm %d geplant auf Burgfeld %d/%d von Bauplatz %d, Eingang %d\n", guid, cell.row, cell.column, slot,
                  entrance);
    return true;
}

// Plans the entrance nearest to the clicked point, for a tower that is only planned as well as for
// one that stands.
bool CWallLineTools::EntranceToolClick(int32_t slot, const CastleCell& cell, const Vector3& world)
{
    CCastleLots& lots = m_Manager.Castle().Lots();
    const CastleLot& lot = *lots.GetLot(slot);
    CPatternEngine& engine = m_Manager.Castle().PatternEngine();
    CPattern* pattern = engine.FindPattern(lot.planner->GetMatrixCell(cell.row, cell.column));
    if (!pattern || lot.owner < 0 || pattern->m_TID == 0 || IsRising(*pattern))
        return false;
    std::vector<AddTowerRequest>& plans = lots.AddTowerLists()[lot.owner];
    // The cell's planned tower, else the tower standing there.
    const bool planned = std::any_of(plans.begin(), plans.end(), [&](const AddTowerRequest& r) {
        // The tower's id is compared too, so a leftover request for another tower on this cell
        // does not make the present one count as planned.
        return IsOnCell(r, slot, cell) && r.TowerType != TOWER_PLAN_ENTRANCE && r.TowerID == pattern->m_TID;
    });
    CPatternEntrance* tower = engine.FindTower(pattern->m_TID);
    if (!tower || !tower->GetTowerItem() || (!planned && (tower->m_HID == 0 || !m_Manager.GetHandle(HID(tower->m_HID), false))))
        return false;
    const int32_t index = NearestEntrance(*pattern, *tower->GetTowerItem(), world);
    if (index < 0)
        return false;
    // The present stair stays until BuildPlannedTowers works through the remove list. Repeated
    // clicks must not enter it twice.
    if (CHandle* old = tower->m_EntranceHID > 0 ? m_Manager.GetHandle(HID(tower->m_EntranceHID), false) : nullptr) {
        std::vector<HID>& removes = lots.RemoveTowerLists()[lot.owner];
        if (std::find(removes.begin(), removes.end(), old->GetHID()) == removes.end())
            removes.push_back(old->GetHID());
    }
    // One entrance request per cell, the last click wins: choosing entrance 0 and then 2 leaves
    // only 2.
    std::erase_if(plans, [&](const AddTowerRequest& r) { return IsOnCell(r, slot, cell) && r.TowerType == TOWER_PLAN_ENTRANCE; });
    const CGameEngine* game = m_Manager.GetGameEngine();
    plans.push_back({slot, cell.row, cell.column, TOWER_PLAN_ENTRANCE, index, pattern->m_TID,
                     game ? game->GetNationGuid(lot.owner, kEntranceBase) : WALL_ENTRANCE_GUID});
    Logger().Info("Eingang %d geplant am Turm auf Burgfeld %d/%d von Bauplatz %d\n", index, cell.row, cell.column, slot);
    return true;
}

// Calls SetEntrance twice: first with the old object id, to get the matrix the new object is
// placed by, then with the id of the object made. Returns null when the lot, owner, tower or
// entrance does not fit or no object is made.
CHandle* CWallLineTools::CreateEntranceObject(int32_t tid, GUID guid, int32_t slot, CPattern& pattern, int32_t index)
{
    CPatternEngine& engine = m_Manager.Castle().PatternEngine();
    CPatternEntrance* tower = engine.FindTower(tid);
    const CastleLot* lot = m_Manager.Castle().Lots().GetLot(slot);
    if (!lot || lot->owner < 0 || !tower || pattern.m_TID != tid || !tower->GetTowerItem() ||
        !tower->SetEntrance(index, tower->m_EntranceHID) || !tower->GetEntranceObject())
        return nullptr;
    const Matrix4& world = tower->GetEntranceObject()->GetMatrix();
    CreateHandleRequest request;
    request.flags = CREATE_LIST_CHOSEN | CREATE_HAS_YROT | CREATE_HAS_POSITION | CREATE_VALID;
    request.guid = guid;
    request.handleList = lot->owner;
    // The fourth row of the matrix holds the translation.
    request.position = Vector3(world.m[3][0], world.m[3][1], world.m[3][2]);
    // The entrance's own turn is relative to the wall, so the wall's turn is added.
    request.yRot = pattern.m_Rot.y + tower->GetTowerItem()->m_Entrances[static_cast<size_t>(index)].m_Rot.y;
    CHandle* object = m_Manager.CreateHandle(request, "");
    if (!object)
        return nullptr;
    object->SendMessage(CMessageBlock(PMSG_TOWER_SET_PID, {pattern.m_PID}));
    // EntranceToolClick finds the stair through this id when it is to be replaced.
    tower->SetEntrance(index, static_cast<int32_t>(object->GetHID()));
    object->SendMessage(CMessageBlock(PMSG_TOWER_RISE, {WallRiseHeight(pattern)}));
    Logger().Info("Treppe %d im Bau auf Burgfeld %d/%d von Bauplatz %d\n", guid, pattern.m_row, pattern.m_col, slot);
    return object;
}

// Returns the number of objects made, with towers and entrances counted singly: a tower with its
// entrance gives 2. Old stairs go first, then the requests are worked off in the order they were
// planned.
int32_t CWallLineTools::BuildPlannedTowers(int32_t player)
{
    CCastleLots& lots = m_Manager.Castle().Lots();
    CPatternEngine& engine = m_Manager.Castle().PatternEngine();
    int32_t made = 0;
    std::vector<HID>& removes = lots.RemoveTowerLists()[player];
    for (HID hid : removes)
        if (CHandle* old = m_Manager.GetHandle(hid, false)) {
            // Sent before the kill, with -1 in place of the pattern id that CreateEntranceObject
            // sends to a new stair.
            old->SendMessage(CMessageBlock(PMSG_TOWER_SET_PID, {-1}));
            m_Manager.KillHandle(hid);
        }
    removes.clear();
    std::vector<AddTowerRequest> plans;
    // Empties the player's list up front: a request that fails below is dropped, not tried again
    // with the next build.
    plans.swap(lots.AddTowerLists()[player]);
    std::map<int32_t, int32_t> adopted; // planned TID -> the TID its new wall carries
    for (const AddTowerRequest& r : plans) {
        const CastleLot* lot = lots.GetLot(r.LineToolID);
        CPattern* pattern = lot && lot->planner && lot->planner->IsValidCell(r.row, r.col)
                                ? engine.FindPattern(lot->planner->GetMatrixCell(r.row, r.col))
                                : nullptr;
        if (!pattern || pattern->m_TID == 0)
            continue;
        int32_t tid = r.TowerID;
        if (const auto it = adopted.find(tid); it != adopted.end())
            tid = it->second;
        if (pattern->m_TID != tid) {
            // A line of the same plan made the wall anew (its end turned a corner): the planned
            // tower went over to the new pattern, still without its object. Any other change
            // under the plan took the tower with it.
            const CPatternEntrance* moved = engine.FindTower(pattern->m_TID);
            // The tower has moved only if its old id is gone and the pattern's present tower still
            // has no object.
            if (engine.FindTower(tid) || !moved || moved->m_HID != 0)
                continue;
            // Kept for the entrance request that follows. If planned tower 5 now goes by 8, its
            // own request builds 8; the entrance request still names 5 and would fail the m_HID
            // test above, as 8 has its object by then.
            adopted[tid] = pattern->m_TID;
            tid = pattern->m_TID;
        }
        if (r.TowerType == TOWER_PLAN_ENTRANCE) {
            made += CreateEntranceObject(tid, r.guid, r.LineToolID, *pattern, r.EntranceIndex) ? 1 : 0;
            continue;
        }
        CHandle* tower = m_Manager.Castle().CreateTowerObject(*pattern, tid, r.guid, player, 0);
        if (!tower) {
            // Leaves no tower without an object behind; the entrance request after it then has
            // nothing to attach to.
            pattern->RemoveTower();
            continue;
        }
        tower->SendMessage(CMessageBlock(PMSG_TOWER_RISE, {WallRiseHeight(*pattern)}));
        Logger().Info("Turm %d im Bau auf Burgfeld %d/%d von Bauplatz %d\n", r.guid, r.row, r.col, r.LineToolID);
        ++made;
    }
    return made;
}
