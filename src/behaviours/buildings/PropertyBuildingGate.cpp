// CPropertyBuilding: gates, buildings asleep beneath another, lifting and setting down, and a
// change of owner. A gate's passage (the footprint cells its model leaves free) enters and
// leaves the path planes in the same call that flips its open/closed bits, so a walker never
// sees a closed gate it could pass or an open one it cannot.
#include "behaviours/buildings/PropertyBuilding.h"

#include "core/Logger.h"
#include "game/GameContext.h"
#include "game/GameFeedback.h"
#include "game/WorkerPool.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleManagerWorld.h"
#include "objects/HandleValues.h"
#include "objects/MatchRule.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "path/PathPlanner.h"
#include "world/HeightMap.h"
#include "world/SectorGrid.h"

#include <algorithm>
#include <vector>

namespace {
// SetGate sets one of these two states and clears the other, and tests the wanted one to tell
// whether a gate already stands that way.
constexpr int32_t kGateOpen = 0x400003;
constexpr int32_t kGateClosed = 0x800003;
constexpr int32_t kWallPartType = 0x200003;
constexpr int32_t kSleeperType = 0x100003;
constexpr int32_t kNoRepairBits = 0x2000003;
constexpr uint32_t kStatusHidden = STATUS_DIED;
constexpr int32_t kNeutralList = 8;
constexpr int32_t kGateHudFlag = 512;
constexpr int32_t kGateSound = 110;
constexpr int32_t kGateSoundFlags = 3;
constexpr float kGateAnimationSpeed = 128.0f;
// Within half a cell: the object standing on that very cell.
constexpr Fixed kSameCell = 2048;
// Added to a whole cell number to reach the cell's centre: cell 10 starts at 10 * 4096 = 40960 and
// has its centre at 43008.
constexpr Fixed kHalf = 2048;
constexpr Fixed kMeetingBehind = 3 * 4096;

// The type alone does not limit the owner: the list meant by MM_HL_MYLIST is the one the caller
// hands to FindNearest, here the building's own.
MatchRule OwnBuildingsOfType(int32_t typeMatch)
{
    MatchRule rule;
    rule.m_Mode = MM_HL_MYLIST | MM_ANDALL | MM_CHECKHANDLETYPE;
    rule.m_MatchCode = typeMatch;
    return rule;
}
} // namespace

// Answers -1 for a message it does not handle, as OnPartsMessage does. The door messages are
// unforced, so a repeated open or close changes nothing.
int32_t CPropertyBuilding::OnPlaceMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_BUILDING_DOOROPEN:
        SetGate(true, false);
        return 0;
    case PMSG_BUILDING_DOORCLOSE:
        SetGate(false, false);
        return 0;
    case PMSG_BUILDING_SETSLEEPING:
        Sleep();
        return 0;
    case PMSG_BUILDING_WAKEUP:
        WakeUp();
        return 0;
    case PMSG_BUILDING_ISSLEEPING:
        return m_IsSleeping ? 1 : 0;
    case PMSG_BUILDING_LIFT:
        Lift();
        return 0;
    case PMSG_BUILDING_SETDOWN:
        SetDown();
        return 0;
    default:
        return -1;
    }
}

void CPropertyBuilding::OnPlaced()
{
    if (HasMatchBits(0x10003))
        PutBeneathToSleep();
    if (HasMatchBits(0x20003)) {
        AttachGate();
        // Only the bit is set, not the passage, animation or height map. An unforced SetGate(true)
        // after this returns at once; the first close does the full work.
        SetMatchBits(kGateOpen);
        // The walls it replaced cleared the building grid under it: marked again and again.
        AddTimer(100, CMessageBlock(PMSG_BUILDING_SETVALUE, {0}), true, 128);
    }
}

bool CPropertyBuilding::IsGate() const
{
    return HasMatchBits(0x20003);
}

// Walks the footprint and changes only the cells the model leaves free; the solid ones stay as
// SetPathBlocked left them.
void CPropertyBuilding::SetGatePassage(bool blocked, bool flush)
{
    CHandleManager* hm = GetHandle()->GetHandleManager();
    IGameContext* engine = hm ? GameContextOf(hm) : nullptr;
    // The path cells belong to the engine, so a building whose handle manager is not the engine's
    // current one must not write into them.
    if (!engine || engine->GetHandleManager() != hm)
        return;
    // Both edges are inclusive, and the model's grid counts from 1 inside its margin: with left =
    // 10 and right = 12, the map columns 10, 11 and 12 ask for grid columns 1, 2 and 3.
    for (int32_t z = m_BuildingArea.top; z <= m_BuildingArea.bottom; ++z)
        for (int32_t x = m_BuildingArea.left; x <= m_BuildingArea.right; ++x)
            if (!IsGridCell(x - m_BuildingArea.left + 1, z - m_BuildingArea.top + 1))
                engine->UpdatePathCell(kAllPlanes, x, z, blocked);
    if (flush)
        if (PathPlanner* planner = hm->World().GetPathPlanner())
            planner->FlushDirtyRegion();
}

// With forced set, the work is done even if the gate already stands that way, and no sound is
// played.
void CPropertyBuilding::SetGate(bool open, bool forced)
{
    if (!IsGate())
        return;
    const int32_t now = open ? kGateOpen : kGateClosed;
    if (!forced && HasMatchBits(now))
        return;
    SetMatchBits(now);
    ClearMatchBits(open ? kGateClosed : kGateOpen);
    CHandle* owner = GetHandle();
    CHandleManager* hm = owner->GetHandleManager();
    // A loading game flushes its planner once everything is in.
    SetGatePassage(!open, !m_Loading);
    owner->SetAnimation(open ? 0 : 1, kGateAnimationSpeed, false, true, false);
    if (hm && !m_Loading)
        hm->GetEconomy().RefreshHud(owner->GetHandleList(), kGateHudFlag);
    // The old entry is taken out before the handle is registered again with the new open state.
    // While loading, this is skipped and m_HeightmapInserted stays as it was.
    if (CHeightMap* map = hm && !m_Loading ? hm->World().GetHeightMap() : nullptr) {
        map->RemoveHID(owner->GetHID());
        map->RegisterHandle(*owner, open);
        m_HeightmapInserted = true;
    }
    if (!forced && hm)
        hm->GetEconomy().Feedback().PlayActionSound3D(kGateSound, kGateSoundFlags, owner->GetWorldPos(owner->GetPos()),
                                         owner->GetTypeGUID(), -1);
    Logger().InfoObject(owner->GetHID(), "CPropertyBuilding: Tor %s\n", open ? "offen" : "zu");
}

// Puts the gate in the place of the wall pieces under its footprint and, where they belong to a
// larger wall, makes it a part of that wall's master.
void CPropertyBuilding::AttachGate()
{
    CHandle* owner = GetHandle();
    CHandleManager* hm = owner->GetHandleManager();
    CSectorGrid* grid = hm ? hm->GetSectorGrid() : nullptr;
    if (!grid || !grid->IsInitialized())
        return;
    const MatchRule rule = OwnBuildingsOfType(kWallPartType);
    std::vector<CHandle*> walls;
    for (int32_t z = m_BuildingArea.top; z <= m_BuildingArea.bottom; ++z)
        for (int32_t x = m_BuildingArea.left; x <= m_BuildingArea.right; ++x) {
            // Each cell is probed at its centre with a reach of half a cell. A piece found from
            // several cells is kept once, so it gets a single death message.
            const CPoint2D at(WrapAdd(IntToFixed(x), kHalf), WrapAdd(IntToFixed(z), kHalf));
            CHandle* wall = grid->FindNearest(at, rule, kSameCell, owner->GetHandleList(), Fixed(-1));
            if (wall && wall != owner && std::find(walls.begin(), walls.end(), wall) == walls.end())
                walls.push_back(wall);
        }
    if (walls.empty())
        return;
    // A piece without a master answers with its own HID, so the answer is 0 only if nobody filled
    // it in. The parameter must be present, since the handler writes only into an existing one.
    CMessageBlock ask(PMSG_BUILDING_GETMASTER, {0});
    walls.front()->SendMessage(ask);
    CHandle* master = hm->GetHandle(ask.Param(0), false);
    if (!master)
        return;
    if (master == owner) {
        Logger().DebugTagged(owner->GetHID(), PROPERTY_BUILDING, "oops habe mich selbst entdeckt\n");
        return;
    }
    // A piece standing alone answers itself: taking the gate as its part, it would refuse to go
    // and stay inside the gate. The gate then joins no wall.
    const auto* masterBuilding = dynamic_cast<const CPropertyBuilding*>(master->GetProperty(PROPERTY_BUILDING));
    const bool lonePiece = masterBuilding && masterBuilding->GetSlaveBuildings().IsEmpty() &&
                           std::find(walls.begin(), walls.end(), master) != walls.end();
    // Both sides of the link are written: the gate's own field here, the master's list through
    // ADDSLAVE, which goes through LinkAllowed.
    if (!lonePiece) {
        m_MasterBuilding = master->GetHID();
        master->SendMessage(CMessageBlock(PMSG_BUILDING_ADDSLAVE, {static_cast<int32_t>(owner->GetHID())}));
    }
    // Comes last because the first piece had to name the master, and the lone piece test compares
    // the master with the pieces found.
    for (CHandle* wall : walls)
        wall->SendMessage(CMessageBlock(PMSG_BUILDING_FINALLYDEATH, {}));
    Logger().InfoObject(owner->GetHID(), "CPropertyBuilding: Tor ersetzt %d Mauerteile\n", int32_t(walls.size()));
}

void CPropertyBuilding::PutBeneathToSleep()
{
    CHandle* owner = GetHandle();
    CHandleManager* hm = owner->GetHandleManager();
    CSectorGrid* grid = hm ? hm->GetSectorGrid() : nullptr;
    if (!grid || !grid->IsInitialized())
        return;
    CHandle* beneath = grid->FindNearest(CPoint2D(owner->GetPosX(), owner->GetPosZ()), OwnBuildingsOfType(kSleeperType),
                                         kSameCell, owner->GetHandleList(), Fixed(-1));
    if (!beneath)
        return;
    // The building can match the sleeper type itself and be the nearest hit; it must not put
    // itself to sleep.
    if (beneath == owner) {
        Logger().DebugTagged(owner->GetHID(), PROPERTY_BUILDING, "found me self and i\n");
        return;
    }
    beneath->SendMessage(CMessageBlock(PMSG_BUILDING_SETSLEEPING, {}));
    // Keeps the type of the sleeping building, not its HID.
    m_UndergroundBuilding = beneath->GetTypeGUID();
}

// Unlike Lift, this leaves the building in the sector grid and its marks in the building grid;
// only its path cells are freed.
void CPropertyBuilding::Sleep()
{
    CHandle* owner = GetHandle();
    m_IsSleeping = true;
    StartBuild();
    SetPathBlocked(false, true);
    // Must be read before the status is set to 0, and after StartBuild, so that it holds whatever
    // status StartBuild leaves.
    m_BackupShowStatus = static_cast<int32_t>(owner->GetShowStatusWord());
    owner->SetShowStatus(0);
    owner->SetSelectable(false);
    owner->SetStatus(kStatusHidden, true);
    Logger().InfoObject(owner->GetHID(), "CPropertyBuilding: schl\xe4" "ft\n");
}

void CPropertyBuilding::WakeUp()
{
    CHandle* owner = GetHandle();
    m_IsSleeping = false;
    owner->SetStatus(kStatusHidden, false);
    // Shown as a site, whatever status Sleep saved.
    owner->SetShowStatus(kShowSite);
    owner->SetSelectable(true);
    Logger().InfoObject(owner->GetHID(), "CPropertyBuilding: aufgewacht\n");
}

// First half of a move, finished by SetDown. The cells are released here because SetDown
// overwrites m_BuildingArea with the new footprint.
void CPropertyBuilding::Lift()
{
    CHandle* owner = GetHandle();
    MarkBuildingGrid(false);
    SetPathBlocked(false, true);
    m_IsSleeping = true;
    // SetDown restores this value, so the two calls must alternate: a second Lift in a row would
    // save the 0 set below.
    m_BackupShowStatus = static_cast<int32_t>(owner->GetShowStatusWord());
    owner->SetShowStatus(0);
    owner->SetSelectable(false);
    // Out of the sector grid, a lifted building is no longer found by searches such as
    // FindNearest.
    if (CSectorGrid* grid = owner->GetSectorGrid(); grid && grid->IsInitialized())
        grid->RemoveHandle(owner);
}

void CPropertyBuilding::SetDown()
{
    CHandle* owner = GetHandle();
    BuildingRect area;
    // Without a cell rectangle, the footprint shrinks to the one cell the position lies in.
    if (!owner->GetCellRect(area.left, area.top, area.right, area.bottom)) {
        area.left = area.right = FixedToInt(owner->GetPosX());
        area.top = area.bottom = FixedToInt(owner->GetPosZ());
    }
    // The edges are inclusive, so this allows at most GRID_INNER cells a side, the part of the
    // grid inside its margin.
    area.right = std::min(area.right, area.left + GRID_INNER - 1);
    area.bottom = std::min(area.bottom, area.top + GRID_INNER - 1);
    m_BuildingArea = area;
    m_FFBArea = area;
    MarkBuildingGrid(true);
    SetPathBlocked(true, true);
    m_ParkingLots.clear();
    // The origin is the centre of the margin cell before the footprint: for left = 10, 40960 -
    // 2048 = 38912, the centre of cell 9. The old lots are cleared first, or those of the former
    // place would remain.
    GenerateParkingLots(m_TestGrid, WrapSub(IntToFixed(area.left), kHalf), WrapSub(IntToFixed(area.top), kHalf),
                        m_ParkingLots);
    m_MeetingPoint = owner->GetPos();
    m_MeetingPoint.m_z = WrapSub(m_MeetingPoint.m_z, kMeetingBehind);
    m_MeetingTarget = -1;
    m_IsSleeping = false;
    owner->SetShowStatus(static_cast<uint32_t>(m_BackupShowStatus));
    owner->SetSelectable(true);
}

// The HID changes with the owner, so parts, master and harvesters are each told the new one; their
// stored links would otherwise name the old HID.
void CPropertyBuilding::OnOwnerChange(HID oldHID, HID newHID)
{
    CHandle* owner = GetHandle();
    CHandleManager* hm = owner->GetHandleManager();
    if (!hm)
        return;
    // The parts follow the master with ADDSLAVE once they have moved themselves.
    for (HID part : m_SlaveBuildings)
        if (CHandle* h = hm->GetHandle(part, false))
            h->SendMessage(CMessageBlock(PMSG_BUILDING_SETMASTER, {static_cast<int32_t>(newHID)}));
    m_SlaveBuildings.RemoveAll();
    if (m_MasterBuilding != 0)
        if (CHandle* master = hm->GetHandle(m_MasterBuilding, false))
            master->SendMessage(CMessageBlock(PMSG_BUILDING_ADDSLAVE, {static_cast<int32_t>(newHID)}));
    // A free harvest place holds -1 and is passed over.
    for (int32_t handle : m_RegisteredHandles)
        if (CHandle* harvester = handle != -1 ? hm->GetHandle(handle, false) : nullptr)
            harvester->SendMessage(CMessageBlock(PMSG_HARVESTING_SET_FARM, {static_cast<int32_t>(newHID)}));
    const int32_t oldList = HIDList(oldHID), newList = HIDList(newHID);
    // A gate that falls to the neutral list is opened; one already open is left alone.
    if (IsGate() && newList == kNeutralList)
        SetGate(true, false);
    // Only lists 0 to 7 have worker orders. From 2 to 8, the old orders go and none is added; from
    // 8 to 3, nothing is removed, and a repair order is added if the building is damaged, alive
    // and of a repairable type.
    if (oldList >= 0 && oldList < kNeutralList) {
        CWorkerPool& pool = hm->GetEconomy().WorkerPool();
        pool.RemoveRepairingOrder(oldHID, oldList);
        pool.RemoveConstructingOrder(oldHID, oldList);
        pool.RemoveFireguardingOrder(oldHID, oldList);
    }
    if (newList >= 0 && newList < kNeutralList && !owner->GetValues().IsFull(VALUE_HITPOINTS) && !m_IsDead &&
        !HasMatchBits(kNoRepairBits) && !HasMatchBits(kSleeperType))
        hm->GetEconomy().WorkerPool().AddRepairingOrder(newHID, newList);
    Logger().InfoObject(newHID, "CPropertyBuilding: Besitzer %d -> %d\n", oldList, newList);
}
