/*
 * Holds the building behaviour together: it sets a building up from its type's values, drives it
 * once per game step, answers its messages, saves and restores it, and takes its traces out of
 * shared state on removal. Init runs first; the footprint follows when the layout message arrives,
 * because that needs the loaded model. From then on DoGameTick calls the collapse, production,
 * fire and damage steps in a fixed order, while HandleMessage passes requests to the handler of
 * each concern. These share the match bits in m_MatchInt, the footprint grid and the m_IsDead
 * flag, which ends normal work.
 */
#include "behaviours/buildings/PropertyBuilding.h"

#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameContext.h"
#include "game/Player.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleValues.h"
#include "objects/ManagerRecords.h"
#include "objects/MessageIds.h"
#include "objects/SavegameChecks.h"
#include "objects/ToolbarDefs.h"
#include "world/HeightMap.h"

#include <algorithm>

namespace {
// Key under which a type's values hold its match bits; ReadTypeValues drops the low byte of what
// it finds there.
constexpr int32_t kMatchBitsValue = 40003;
constexpr uint32_t kBuildingShowStatus = 3;
constexpr int32_t kBuildingHudModeFlag = 32;
// Types that hand attack mode 1 to their units instead of 2.
constexpr GUID kDefensiveTypes[] = {1560, 2560, 3560};
// In whole cells, taken off the owner's z when the model offers no exit point.
constexpr int32_t kMeetingPointBehind = 3;
// The gathering state bits that survive a new type value.
constexpr int32_t kKeptMatchBits = 0x4C00403;
// Passed in place of 0 for members that older savegames may lack, so that their absence is
// accepted.
constexpr int kBuildingOptionalMember = -1;

void SerializeRect(CTextArchive& archive, const char* name, BuildingRect& rect)
{
    // A section that does not open leaves the rectangle as it was, and EndSection must not be
    // called for it.
    if (!archive.BeginSection(name, 0))
        return;
    archive.MemberInt("left", rect.left, 0);
    archive.MemberInt("top", rect.top, 0);
    archive.MemberInt("right", rect.right, 0);
    archive.MemberInt("bottom", rect.bottom, 0);
    archive.EndSection(name);
}
} // namespace

bool BuildingParkingLot::Serialize(CTextArchive& archive)
{
    archive.MemberInt("m_x", m_x, 0);
    archive.MemberInt("m_z", m_z, 0);
    archive.MemberInt("m_HID", m_HID, 0);
    archive.MemberInt("m_Dir", m_Dir, 0);
    return true;
}

// Plain whole numbers here, unlike a parking lot, whose m_x and m_z are Fixed.
bool BuildingCell::Serialize(CTextArchive& archive)
{
    archive.MemberInt("m_x", m_x, 0);
    archive.MemberInt("m_z", m_z, 0);
    return true;
}

CPropertyBuilding::~CPropertyBuilding()
{
    // Comes first, while the handle and the queue that the production refers to still exist.
    CancelProduction();
    CHandle* owner = GetHandle();
    if (owner && m_IsDead) {
        // Its destruction already took it off the count (when finished), its production
        // count and its living space; the manager's removal takes one more off the count.
        owner->AddGuidCount(1);
    } else if (owner) {
        // Only a finished building takes its housing and living space off the player's totals; a
        // site leaves both alone.
        if (IsFinished()) {
            if (CPlayer* player = OwnerPlayer()) {
                player->AddResource(RESOURCE_LIVINGSPACE_USED, -owner->GetValues().GetCurrent(VALUE_HOUSING));
                player->AddResource(RESOURCE_LIVINGSPACE, -owner->GetValues().GetCurrent(VALUE_LIVINGSPACE));
            }
        } else {
            // The manager takes one off the type's count for every removed object, and a
            // building counts only from its completion on.
            owner->AddGuidCount(1);
            // A site still flagged as being made also leaves the count of its type in the making.
            if (m_IsBuildBuilding)
                owner->AddMakingGuidCount(owner->GetTypeGUID(), -1);
        }
    }
    // Done for dead, finished and unfinished buildings alike: the marks, the blocking and the
    // watch area would otherwise stay behind for an object that no longer exists.
    MarkBuildingGrid(false);
    SetPathBlocked(false, true);
    RemoveCheckArea();
}

// Asked of the handle at each call and never kept, so a change of owner takes effect at once.
// Callers have to expect null.
CPlayer* CPropertyBuilding::OwnerPlayer() const
{
    return m_Handle ? m_Handle->GetPlayer() : nullptr;
}

// Reads a value of any type, not just the building's own, through the building's handle; 0 without
// a handle.
int32_t CPropertyBuilding::ItemValue(GUID guid, int32_t valueId) const
{
    return m_Handle ? m_Handle->GetConfigValue(guid, static_cast<uint32_t>(valueId)) : 0;
}

// Merges the type's bits into the current state, so it can also run on a building in play.
// Example: a finished building with 0x403 and a type value of 0x80003 keeps 0x403, adds 0x80000
// and ends at 0x80403. Null values count as no type bits.
void CPropertyBuilding::ReadTypeValues(const CValueArray* values)
{
    const int32_t typeBits = values ? values->GetInt(kMatchBitsValue) : 0;
    m_MatchInt = (m_MatchInt & kKeptMatchBits) | (typeBits & ~0xFF);
    m_BurnDown = HasMatchBits(0x80003);
    m_MatchIntBackup = m_MatchInt;
}

// With created set the building stands finished from the start and StartBuild is skipped;
// otherwise it becomes a site. The owner's handle must exist, while its player may be missing,
// which leaves the costs per tick at 0.
bool CPropertyBuilding::Init(const CValueArray* values, int32_t, bool created)
{
    // While this is set, LayoutFootprint blocks the paths even though the building has not blocked
    // any before.
    m_IsLoading = created;
    m_HeightmapInserted = true;
    // Cleared before the type's values are read, since ReadTypeValues would carry the kept bits
    // over.
    m_MatchInt = 0;
    ReadTypeValues(values);
    CHandle* owner = GetHandle();
    owner->AddShowStatus(kBuildingShowStatus);
    for (GUID type : kDefensiveTypes)
        if (owner->GetTypeGUID() == type)
            m_AttackMode = 1;

    const int32_t buildTime = owner->GetConfigValue(owner->GetTypeGUID(), VALUE_BUILDTIME);
    // At least 1, because the costs and the hitpoints are divided by it. A build time value of 30
    // gives 3000; a product that wraps to a negative number ends at 1.
    m_BuildTime = std::max(1, WrapMul(buildTime, 100));
    if (CPlayer* player = OwnerPlayer()) {
        int32_t costs[PLAYER_RESOURCE_COUNT] = {};
        // The first PLAYER_COST_COUNT entries are spread over the build time by whole division:
        // 6000 over 3000 gives 2 per tick. The entries after them are kept as full amounts.
        if (player->GetCostsFixed(owner->GetTypeGUID(), costs))
            for (int32_t i = 0; i < PLAYER_RESOURCE_COUNT; ++i)
                m_CostPerTick[i] = i < PLAYER_COST_COUNT ? costs[i] / m_BuildTime : costs[i];
    }
    m_HitpointsPerTick = VALUE_FRACTION_FULL / m_BuildTime;
    // Set for sites too at first; StartBuild further down turns the building into a site.
    SetMatchBits(kFinished);

    m_MeetingTarget = -1;
    m_BuildSecondCounter = 0;
    // Taken again now that kFinished is set, and before StartBuild, so the backup describes the
    // finished building.
    m_MatchIntBackup = m_MatchInt;
    if (!created)
        StartBuild();
    m_IsExplode = HasMatchBits(0x1000003);
    // The type's value may carry this bit, but a new building has nothing in production.
    ClearMatchBits(kProducing);
    return true;
}

void CPropertyBuilding::LayoutFootprint()
{
    // Sent by the owner once its model is loaded: the footprint, the exit and the meeting
    // point come from the model's box and dummies. The cells enter the grids at once.
    CHandle* owner = GetHandle();
    // The old cells have to be given back while the members still describe the old footprint;
    // InitFootprint replaces it.
    MarkBuildingGrid(false);
    // Read before the next call lifts the blocking, so that the new footprint can be blocked again
    // at the end.
    const bool blocked = m_IsPPRaster || m_IsLoading;
    SetPathBlocked(false, false);
    InitFootprint();
    CPoint3D exit;
    if (GetExitPoint(exit)) {
        m_MeetingPoint = exit;
    } else {
        m_MeetingPoint = owner->GetPos();
        // With the owner at z 40 the units gather at z 37; x and y stay the owner's.
        m_MeetingPoint.m_z = WrapSub(m_MeetingPoint.m_z, IntToFixed(kMeetingPointBehind));
    }
    // First what it replaces or puts to sleep: their cells are freed before this one takes them.
    OnPlaced();
    MarkBuildingGrid(true);
    if (blocked)
        SetPathBlocked(true, true);
}

bool CPropertyBuilding::IsGridCell(int32_t column, int32_t row) const
{
    // Positions outside the grid count as not covered, so callers may probe neighbours without a
    // check of their own.
    if (column < 0 || row < 0 || column >= GRID_SIZE || row >= GRID_SIZE)
        return false;
    // Stored row by row: column 3 of row 2 is entry 2 * 20 + 3 = 43.
    return m_TestGrid[row * GRID_SIZE + column] != 0;
}

int32_t CPropertyBuilding::GetChecksum()
{
    // Each edge has its own weight, so swapped edges change the sum. An area of left 10, top 20,
    // right 12, bottom 23 gives 10 + 60 + 24 + 92 = 186. The wrapping helpers keep large values
    // defined.
    return WrapAdd(WrapAdd(m_BuildingArea.left, WrapMul(3, m_BuildingArea.top)),
                   WrapAdd(WrapMul(2, m_BuildingArea.right), WrapMul(4, m_BuildingArea.bottom)));
}

// One game step. The order matters: events run before production and the hitpoint check, and each
// stage that may kill the building is followed by a test of m_IsDead.
void CPropertyBuilding::DoGameTick(int32_t ms)
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    // The meeting point moves along with the followed object. Once that object is gone the
    // following ends and the point stays where it was last seen.
    if (m_MeetingTarget != -1) {
        if (CHandle* target = hm ? hm->GetHandle(m_MeetingTarget, false) : nullptr)
            m_MeetingPoint = target->GetPos();
        else
            m_MeetingTarget = -1;
    }
    if (m_IsDead)
        CollapseStep(ms);
    // Runs for a dead building as well, so its pending events still arrive. An event may also kill
    // the building, hence the test right after it.
    ProcessEvents(ms);
    if (m_IsDead)
        return;
    if (m_MakeGuid != 0 && !m_IsSleeping)
        ProductionStep();
    if (IsFinished()) {
        // Fire is a matter for finished buildings; a site takes the other branch.
        BurnDownStep();
    } else if (m_HeightmapInserted && m_BuildCounter >= m_BuildTime / 2) {
        // Happens once, when the site is half raised: with a build time of 3000, from counter 1500
        // on. The flag is cleared even without a height map, so it is not tried again.
        if (CHeightMap* map = hm ? hm->World().GetHeightMap() : nullptr)
            map->RemoveHID(m_Handle->GetHID());
        m_HeightmapInserted = false;
    }
    CheckZeroHitpoints();
    // Asked again because CheckZeroHitpoints may just have ended the building.
    if (!m_IsDead)
        DamageDisplayStep();
}

// Answers do not follow one convention: depending on the message, 0 or 1 can mean success, and
// some return a value. Check the single case before relying on a result.
int32_t CPropertyBuilding::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_BUILDING_STARTBUILD:
        StartBuild();
        return 0;
    case PMSG_BUILDING_BUILDTICK:
        return OnBuildTick(msg);
    case PMSG_BUILDING_GETNEARESTPOS:
        return OnGetNearestPos(msg);
    case PMSG_BUILDING_REGPOS:
        return OnRegPos(msg);
    case PMSG_BUILDING_UNREGPOS:
        return OnUnregPos(msg);
    case PMSG_BUILDING_ADDMAKEGUID:
        return OnAddMakeGuid(msg.Param(0));
    case PMSG_BUILDING_GETMAKEPROGRESS:
        return OnGetMakeProgress(msg);
    case PMSG_BUILDING_GETMAKEQUEUE:
        return OnGetMakeQueue(msg);
    case PMSG_BUILDING_DELMAKEGUID:
        // The type stands in the second parameter here, while PMSG_BUILDING_ADDMAKEGUID has it in
        // the first.
        return OnDelMakeGuid(msg.Param(1));
    case PMSG_BUILDING_SETMEETINGPOINT:
        return OnSetMeetingPoint(msg);
    case PMSG_BUILDING_GETMEETINGPOINT:
        // Types without the button answer -1 and leave the parameters untouched.
        if (!HasMeetingFlag())
            return -1;
        msg.SetParam(0, m_MeetingPoint.m_x);
        msg.SetParam(1, m_MeetingPoint.m_z);
        return 0;
    case PMSG_BUILDING_DRAWMEETINGFLAG:
        return OnDrawMeetingFlag(msg);
    case PMSG_BUILDING_ADDHITPOINTS:
        return OnAddHitpoints();
    case PMSG_BUILDING_FINALLYDEATH:
        return OnFinallyDeath();
    case PMSG_BUILDING_GETEXITPOS: {
        CPoint3D exit;
        GetExitPoint(exit);
        msg.SetParam(0, exit.m_x);
        msg.SetParam(1, exit.m_y);
        msg.SetParam(2, exit.m_z);
        return 0;
    }
    // The two creation messages differ twice. This one takes type, then list, and answers 0 on
    // success; the next takes list, type and strength, and answers 1 on success.
    case PMSG_BUILDING_CREATEUNIT:
        return CreateUnit(msg.Param(0), msg.Param(1), 100) ? 0 : 1;
    case PMSG_BUILDING_CREATEUNITHP:
        return CreateUnit(msg.Param(1), msg.Param(0), msg.Param(2)) ? 1 : 0;
    case PMSG_BUILDING_UNBLOCK:
        SetPathBlocked(false, msg.Param(0) != 0);
        return 0;
    case PMSG_BUILDING_BLOCK:
        SetPathBlocked(true, msg.Param(0) != 0);
        return 0;
    case PMSG_BUILDING_GETLOTOFHANDLE:
        return OnGetLotOfHandle(msg);
    case PMSG_BUILDING_SETATTACKMODE:
        // An unchanged mode is ignored, which spares the units inside and the toolbar a needless
        // update.
        if (msg.Param(0) != m_AttackMode) {
            m_AttackMode = msg.Param(0);
            // The units inside shoot as the building is told to; its toolbar shows the mode.
            m_Handle->SendMessage(CMessageBlock(PMSG_QUARTER_SET_ATTACKMODE, {m_AttackMode}));
            m_Handle->RefreshHudIfSelected(kBuildingHudModeFlag);
        }
        return 0;
    case PMSG_BUILDING_GETATTACKMODE:
        return m_AttackMode;
    case PMSG_BUILDING_DESTROY:
        return OnDestroy();
    case PMSG_BUILDING_EXPLODE:
        return OnExplode();
    case PMSG_BUILDING_GETOUTLINEPOINT:
        return OnGetOutlinePoint(msg);
    case PMSG_BUILDING_DEMOLISH:
        return OnDemolish();
    case PMSG_BUILDING_COLLAPSEMOVE:
        return OnCollapseMove(msg);
    case PMSG_BUILDING_FIREOFF:
        m_Handle->SetFireStatus(0);
        return 1;
    case PMSG_BUILDING_ENDDESTRUCTION:
        return OnEndDestruction();
    case PMSG_BUILDING_GETSIZE:
        // The longer side in cells, both edges included: left 10, right 13, top 5, bottom 6 gives
        // max(4, 2) = 4. The empty default rectangle gives 0.
        return std::max(m_BuildingArea.right - m_BuildingArea.left + 1, m_BuildingArea.bottom - m_BuildingArea.top + 1);
    case PMSG_BUILDING_INSERTHEIGHTMAP:
        if (!HasMatchBits(0x20003))
            if (CHeightMap* map = m_Handle->GetHandleManager() ? m_Handle->GetHandleManager()->World().GetHeightMap() : nullptr)
                map->RegisterHandle(*m_Handle, true);
        return 0;
    case PMSG_BUILDING_SENDTOMEETINGPOINT:
        return SendToMeetingPoint(msg.Param(0));
    case PMSG_BUILDING_STOREOBJECT:
        // What is kept is the object's type, not a handle; ReleaseObject makes a new object from
        // it.
        m_ObjectStore.push_back(msg.Param(0));
        // The cast is needed because 0x80000003 does not fit a positive int32_t.
        SetMatchBits(msg.Param(0) == 1290 ? 0x40000003 : static_cast<int32_t>(0x80000003u));
        return 1;
    case PMSG_BUILDING_RELEASEOBJECT:
        // A message without a parameter passes 0 as the unit, which releases nothing.
        return ReleaseObject(msg.Count() > 0 ? msg.Param(0) : 0);
    case PMSG_BUILDING_GETSTOREDOBJECT:
        // The number stored goes to the first parameter; the second gets the next type to come out
        // and stays untouched when the store is empty.
        msg.SetParam(0, static_cast<int32_t>(m_ObjectStore.size()));
        if (!m_ObjectStore.empty())
            msg.SetParam(1, m_ObjectStore.front());
        return 1;
    case PMSG_BUILDING_REFRESHPROGRESS:
        ShowProgress();
        return 1;
    case PMSG_BUILDING_LAYOUTFOOTPRINT:
        LayoutFootprint();
        return 0;
    case PMSG_BUILDING_SETVALUE:
        return OnGrowFFBArea(msg);
    default: {
        // Ids not handled above are offered to each group in turn, and -1 passes them on. A
        // handler in this chain must therefore not use -1 as a real answer, except the capture
        // group, which comes last.
        const int32_t parts = OnPartsMessage(msg);
        if (parts != -1)
            return parts;
        const int32_t placed = OnPlaceMessage(msg);
        if (placed != -1)
            return placed;
        const int32_t places = OnPlacesMessage(msg);
        return places != -1 ? places : OnCaptureMessage(msg);
    }
    }
}

// The two runs of members that the savegame and the checksum write alike, in the same order.
void CPropertyBuilding::SerializeConstructionMembers(CTextArchive& archive)
{
    // A member added to this run enters both the savegame and the checksum.
    archive.MemberInt("m_UndergroundBuilding", m_UndergroundBuilding, 0);
    archive.MemberBool("m_IsSleeping", m_IsSleeping, 0);
    archive.MemberBool("m_IsDying", m_IsDying, 0);
    archive.MemberInt("m_HitpointsPerTick", m_HitpointsPerTick, 0);
    archive.MemberIntArray("m_CostPerTick", m_CostPerTick, 7, 0);
    SerializeRect(archive, "m_BuildingArea", m_BuildingArea);
    SerializeRect(archive, "m_FFBArea", m_FFBArea);
    archive.MemberInt("m_BuildCounter", m_BuildCounter, 0);
    archive.MemberInt("m_BuildSecondCounter", m_BuildSecondCounter, 0);
    archive.MemberInt("m_BuildTime", m_BuildTime, 0);
    archive.MemberInt("m_Target", m_Target, 0);
    archive.MemberInt("m_RequestPos", m_RequestPos, 0);
    archive.MemberIntArray("m_RegisteredHandles", m_RegisteredHandles, 4, 0);
    archive.MemberBool("m_growed", m_growed, 0);
}

void CPropertyBuilding::SerializeProductionMembers(CTextArchive& archive)
{
    archive.MemberBool("m_IsBuildBuilding", m_IsBuildBuilding, 0);
    archive.MemberIntList("m_MakeQueue", m_MakeQueue, 0);
    archive.MemberInt("m_MakeStartTime", m_MakeStartTime, 0);
    archive.MemberInt("m_MakeTime", m_MakeTime, 0);
    archive.MemberInt("m_MakeGuid", m_MakeGuid, 0);
    archive.MemberInt("m_MatchIntBackup", m_MatchIntBackup, 0);
    archive.MemberPoint3D("m_MeetingPoint", m_MeetingPoint, 0);
    archive.MemberInt("m_MeetingTarget", m_MeetingTarget, 0);
    archive.MemberBool("m_IsDead", m_IsDead, 0);
}

// Covers less than the savegame: the grid, the parking lots, the stored objects and the collapse's
// floats are among those left out. It has no restoring part either, so m_IsPPRaster is passed
// directly.
bool CPropertyBuilding::SerializeChecksumMembers(CTextArchive& archive)
{
    archive.MemberBool("m_IsLoading", m_IsLoading, 0);
    SerializeRect(archive, "m_CheckAreaRect", m_CheckAreaRect);
    archive.MemberInt("m_CheckAreaID", m_CheckAreaID, 0);
    archive.MemberBool("m_IsExplode", m_IsExplode, 0);
    SerializeConstructionMembers(archive);
    SerializeProductionMembers(archive);
    archive.MemberInt("m_MasterBuilding", m_MasterBuilding, 0);
    archive.MemberIntList("m_SlaveBuildings", m_SlaveBuildings, 0);
    archive.MemberBool("m_IsPPRaster", m_IsPPRaster, 0);
    archive.MemberInt("m_curAnim", m_curAnim, 0);
    archive.MemberBool("m_BurnDown", m_BurnDown, 0);
    archive.MemberInt("m_LastTrackHID", m_LastTrackHID, 0);
    archive.MemberBool("m_HeightmapInserted", m_HeightmapInserted, 0);
    archive.MemberInt("m_AttackMode", m_AttackMode, 0);
    archive.MemberInt("m_LastHorse", m_LastHorse, 0);
    archive.MemberInt("m_HPBuildCounter", m_HPBuildCounter, 0);
    return true;
}

bool CPropertyBuilding::SerializeMembers(CTextArchive& archive)
{
    archive.MemberInt("m_BackupShowStatus", m_BackupShowStatus, 0);
    archive.MemberBool("m_IsLoading", m_IsLoading, 0);
    // The capture watch came later: older savegames have none.
    SerializeRect(archive, "m_CheckAreaRect", m_CheckAreaRect);
    archive.MemberInt("m_CheckAreaID", m_CheckAreaID, kBuildingOptionalMember);
    archive.Member("m_CheckAreaMatch", m_CheckAreaMatch, kBuildingOptionalMember);
    archive.MemberBool("m_IsExplode", m_IsExplode, 0);
    archive.MemberBool("m_IsMsgSent", m_IsMsgSent, 0);
    archive.MemberFixedArray("m_TestGrid", m_TestGrid, GRID_SIZE * GRID_SIZE, 0);
    SerializeConstructionMembers(archive);
    archive.MemberArray("m_ParkingLots", m_ParkingLots, 0);
    SerializeProductionMembers(archive);
    archive.MemberInt("m_AttackMode", m_AttackMode, 0);
    archive.MemberInt("m_DyingCounter", m_DyingCounter, 0);
    archive.MemberFloat("m_DyingSpeed", m_DyingSpeed, 0);
    archive.MemberInt("m_MasterBuilding", m_MasterBuilding, 0);
    archive.MemberIntList("m_SlaveBuildings", m_SlaveBuildings, 0);
    // Goes through a copy, so that a loaded true does not reach the member before the path planner
    // has the cells.
    bool pathBlocked = m_IsPPRaster;
    archive.MemberBool("m_IsPPRaster", pathBlocked, 0);
    archive.MemberInt("m_curAnim", m_curAnim, 0);
    archive.MemberBool("m_BurnDown", m_BurnDown, 0);
    archive.MemberInt("m_LastTrackHID", m_LastTrackHID, 0);
    archive.MemberBool("m_IsMoving", m_IsMoving, 0);
    // The section's name differs from the member m_MoveStart. It belongs to the save format, so
    // renaming it would cut existing savegames off from these values.
    if (archive.BeginSection("m_MoveSpeed", 0)) {
        archive.MemberFloat("x", m_MoveStart[0], 0);
        archive.MemberFloat("y", m_MoveStart[1], 0);
        archive.MemberFloat("z", m_MoveStart[2], 0);
        archive.EndSection("m_MoveSpeed");
    }
    archive.MemberFloat("m_MoveTime", m_MoveTime, 0);
    // The sinking's pace: the second movement starts where the first brought the ruin. Older
    // savegames lack it.
    archive.MemberFloat("m_Acceleration", m_Acceleration, kBuildingOptionalMember);
    archive.MemberInt("m_LastHorse", m_LastHorse, 0);
    archive.MemberBool("m_NoResourcenAnnounced", m_NoResourcenAnnounced, 0);
    archive.MemberBool("m_HeightmapInserted", m_HeightmapInserted, 0);
    archive.MemberArray("m_FFBDummies", m_FFBDummies, 0);
    archive.MemberArray("m_ObjectStore", m_ObjectStore, 0);
    archive.MemberBool("m_IsBlocking", m_IsBlocking, 0);
    archive.MemberInt("m_HPBuildCounter", m_HPBuildCounter, 0);
    if (archive.IsLoading()) {
        // The planner of the loading game knows nothing of the footprint yet: enter it again.
        m_IsPPRaster = false;
        if (pathBlocked)
            SetPathBlocked(true, false);
        // Tells the functions called until it is cleared that they restore a saved state and are
        // not acting in play.
        m_Loading = true;
        RestoreCheckArea();
        // A gate is open when the bit is missing. The change is forced because the loaded bits
        // already show the state being asked for.
        if (IsGate())
            SetGate(!HasMatchBits(0x800003), true);
        m_Loading = false;
    } else {
        m_IsPPRaster = pathBlocked;
    }
    return true;
}

bool CPropertyBuilding::CheckLoaded(const CHandleManager& manager) const
{
    // Parking lots hold units that walk; a multi-part building's parts are buildings.
    const HID own = m_Handle->GetHID();
    bool ok = CProperty::CheckLoaded(manager);
    // The check stands to the left of && ok, so every reference is looked at even after one has
    // failed.
    for (const BuildingParkingLot& lot : m_ParkingLots)
        ok = CheckLoadedHID(manager, own, "m_ParkingLots", lot.m_HID, SavedKind::Walker) && ok;
    ok = CheckLoadedHID(manager, own, "m_MasterBuilding", m_MasterBuilding, SavedKind::Building) && ok;
    for (HID part : m_SlaveBuildings)
        ok = CheckLoadedHID(manager, own, "m_SlaveBuildings", part, SavedKind::Building) && ok;
    return ok;
}

// Derived from the type's toolbar on each call, so nothing has to be saved. A missing handle,
// manager or toolbar means no flag.
bool CPropertyBuilding::HasMeetingFlag() const
{
    const CHandle* h = GetHandle();
    const CHandleManager* hm = h ? h->GetHandleManager() : nullptr;
    const std::vector<ButtonDef>* toolbar = hm ? hm->GetEconomy().Toolbar().GetToolbar(h->GetTypeGUID()) : nullptr;
    return toolbar && std::any_of(toolbar->begin(), toolbar->end(),
                                  [](const ButtonDef& b) { return b.buttonMsg == MEETING_POINT_BUTTON; });
}

int32_t CPropertyBuilding::OnDrawMeetingFlag(CMessageBlock& msg) const
{
    if (!HasMeetingFlag())
        return -1;
    // The drawing asks from the render pass: it reads the point and changes nothing, so the
    // game runs alike whatever the local player has selected.
    const CHandleManager* hm = GetHandle()->GetHandleManager();
    // A target that has vanished is reported as -1 here; m_MeetingTarget itself is cleared by the
    // next DoGameTick.
    const bool following = m_MeetingTarget != -1 && hm && hm->GetHandle(m_MeetingTarget, false);
    msg.SetParam(0, m_MeetingPoint.m_x);
    msg.SetParam(1, m_MeetingPoint.m_y);
    msg.SetParam(2, m_MeetingPoint.m_z);
    msg.SetParam(3, following ? m_MeetingTarget : -1);
    return 0;
}

// First in, first out. With 4000 and 1290 stored, the first call makes a 4000 and has the unit
// mount it, and 1290 stays for the next call.
int32_t CPropertyBuilding::ReleaseObject(HID unitHid)
{
    constexpr uint32_t kReleaseFlags = CREATE_VALID | CREATE_HAS_POSITION | CREATE_LIST_CHOSEN | CREATE_HAS_COLOR |
                                       CREATE_COUNTS_FOR_PLAYER2;
    constexpr GUID kSiegeEngine = 1290, kMountA = 4000, kMountB = 4001;
    CHandleManager* hm = m_Handle->GetHandleManager();
    CHandle* unit = hm && unitHid ? hm->GetHandle(unitHid, false) : nullptr;
    // Left before anything is taken out, so an unknown unit does not cost a stored object.
    if (m_ObjectStore.empty() || !unit)
        return 0;
    // Taken out before the object is made: a failed creation loses it, as a made one uses it.
    const GUID guid = GUID(m_ObjectStore.front());
    m_ObjectStore.erase(m_ObjectStore.begin());
    CreateHandleRequest request;
    request.flags = kReleaseFlags;
    request.guid = guid;
    // List, position and colour come from the unit, so the new object appears on its spot and on
    // its side.
    request.handleList = unit->GetHandleList();
    request.position = unit->GetPosition();
    request.color = unit->GetColorID();
    CHandle* made = hm->CreateHandle(request, "");
    if (!made)
        return 0;
    // The direction of the message depends on the type: a siege engine is told to take the unit,
    // whereas for a mount the unit is told to get on. Other types are just made.
    if (guid == kSiegeEngine)
        made->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_ADD_UNIT, {unit->GetHID()}));
    else if (guid == kMountA || guid == kMountB)
        unit->SendMessage(CMessageBlock(PMSG_RIDING_MOUNT, {made->GetHID()}));
    return 1;
}
