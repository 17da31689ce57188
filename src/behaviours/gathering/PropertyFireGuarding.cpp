/*
 * Lets a worker fetch water from a well and carry it to a burning building. An order leads to the
 * well, or straight to the fire if he already has water; at the well the bucket step fills him up
 * and sends him on. Walking to the building and delivering are left to the shared gathering base
 * class, which treats the fire as headquarters and the well as resource. The status tells the two
 * halves apart, so it must be set before each walk or filling begins.
 */
#include "behaviours/gathering/PropertyFireGuarding.h"
#include "behaviours/gathering/GatheringValues.h"

#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "objects/Handle.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/SavegameChecks.h"
#include "world/SectorGrid.h"

namespace {
// A burning building (its own match bit 0x4000) is the fire guard's headquarters.
constexpr GatherIds kFireGuardIds = {PMSG_FIREGUARDING_DEST_REACHED, PMSG_FIREGUARDING_ABORT, PMSG_FIREGUARDING_DELIVER,
                                     PMSG_FIREGUARDING_DELIVER_DONE, 0x4000FF, 0x8, 5};
// Sent as the job in PMSG_BONDSLAVE_SETSTATUS, so it must stay equal to the pool's number for
// JOB_FIRE_FIGHTING.
constexpr int32_t kFireGuardJob = 5;
constexpr int32_t kBucketGroup = 128;
constexpr int32_t kWellMatch = 0x20000403;
constexpr float kFillAnimSpeed = 128.0f;
} // namespace

CPropertyFireGuarding::CPropertyFireGuarding(CHandle* owner) : CPropertyGetResource(owner, kFireGuardIds) {}

bool CPropertyFireGuarding::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}

void CPropertyFireGuarding::ReadTypeValues(const CValueArray* values)
{
    // Without type values the members keep what they had.
    if (!values)
        return;
    m_MatchInt = values->GetInt(540001);
    m_FireguardingWalkAnim = values->GetInt(540002);
    m_FireguardingStandAnim.Parse(values->GetString(540003));
    m_DeliverAnim = values->GetInt(540004);
    m_GetWaterAnim.Parse(values->GetString(540005));
}

int32_t CPropertyFireGuarding::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_FIREGUARDING_STAND_ANIM:
        LogDebug("Nachricht PMSG_FIREGUARDING_STAND_ANIM empfangen....!\n");
        // A missing or negative index counts as 0; GetWrapped takes care of one beyond the end.
        return m_FireguardingStandAnim.GetWrapped(msg.Count() > 0 && msg.Param(0) >= 0 ? msg.Param(0) : 0);
    case PMSG_FIREGUARDING_WALK_ANIM:
        LogDebug("Nachricht PMSG_FIREGUARDING_WALK_ANIM empfangen....!\n");
        return m_FireguardingWalkAnim;
    case PMSG_FIREGUARDING_STEP:
        BucketStep();
        return 0;
    case PMSG_FIREGUARDING_CHECK_TARGET: {
        CHandle* building = GetHandleByHID(m_HQHID);
        // Gives up when the building is gone or dead, as there is nothing left to save.
        if (!building || building->HasStatus(STATUS_DIED))
            Abort();
        return 0;
    }
    case PMSG_FIREGUARDING_THROW_WATER: {
        Vector3 hand;
        // The line lets a watcher catch the splash while it flies.
        if (m_Handle->GetDummyPosition("wasserwurf01", hand)) {
            m_Handle->ShowEffect("data/effects/wasserwurf.pef", hand);
            LogDebug("Wasserwurf....!\n");
        }
        return 0;
    }
    default:
        return CPropertyGetResource::HandleMessage(msg);
    }
}

bool CPropertyFireGuarding::OnOrder(const COrder& order)
{
    if (order.m_Msg.Id() != PMSG_FIREGUARDING)
        return CPropertyGetResource::OnOrder(order);
    LogDebug("Nachricht PMSG_FIREGUARDING empfangen....!\n");
    SetSuccessMessage(order);
    SetFaultMessage(order);
    // An order without a building leaves this invalid, and the search for a fire decides.
    m_SaveBuildingHID = order.m_Msg.Count() > 0 ? order.m_Msg.Param(0) : HID_INVALID;
    // The worker pool sends its fire guards to their well: that is where the water comes from,
    // and the building to save is the nearest one burning. Taken for that building, the well
    // would only send the guard looking for it after every bucket.
    if (const CHandle* named = GetHandleByHID(m_SaveBuildingHID);
        named && named->CheckMatchBits(kWellMatch) && !named->CheckMatchBits(m_Ids.hqMatchWord))
        m_SaveBuildingHID = HID_INVALID;
    m_Handle->SetStatus(m_Ids.workStatusBit, true);
    LogDebug("Befehl zum Feuerl\xf6schen erhalten.\n");
    TellWorker(PMSG_BONDSLAVE_SETSTATUS, {kFireGuardJob, gather::kWorkerByPlayer, -1});
    int32_t load = 0, kind = -1;
    m_Handle->GetLoad(load, kind);
    // Any water he still carries, even less than a full load, is brought to the fire first;
    // otherwise he starts at the well.
    if (kind == LOAD_WATER && load > 0)
        return GoToHeadquarters(m_SaveBuildingHID);
    return GoToResource();
}

// Picks the nearest well of the own list in the worker's path region. Without a region no search
// is made, which ends the same way as finding no well: the job is aborted.
bool CPropertyFireGuarding::GoToResource()
{
    const int32_t plane = GetPathPlane();
    CSectorGrid* grid = m_Handle->GetSectorGrid();
    if (plane < gather::kFirstPlane || plane > gather::kLastPlane || !grid)
        return false;
    MatchRule rule;
    rule.m_Mode = MM_HL_MYLIST | MM_CHECKHANDLETYPE_ANDMODE | MM_ANDALL;
    rule.m_MatchCode = kWellMatch;
    rule.m_Mode2 = MM2_CHECKATTACKPOSITION;
    rule.m_Target.m_PlaneIndex = plane;
    rule.m_Target.m_Region = m_Handle->GetPathRegion(plane, -1, -1);
    CHandle* well = rule.m_Target.m_Region == gather::kNoRegion
                        ? nullptr
                        : grid->FindNearest(CPoint2D(m_Handle->GetPosX(), m_Handle->GetPosZ()), rule, -1,
                                            m_Handle->GetHandleList(), -1);
    if (!well) {
        LogDebug("Brunnen ist ung\xfcltig.\n");
        Abort();
        return false;
    }
    m_ResourceHID = well->GetHID();
    // Set before the walk begins, because OnDestReached recognises the arrival at the well by this
    // status.
    m_Status = GATHER_TO_RESOURCE;
    m_Handle->SetStatus(m_Ids.workStatusBit, true);
    LogDebug("Auf zum Brunnen....!\n");
    return Walk(CMessageBlock(PMSG_PTTOPT_FINDTO, {m_ResourceHID, -1, 1}));
}

bool CPropertyFireGuarding::OnDestReached(const COrder& order)
{
    // Arrivals anywhere but at the well belong to the base class.
    if (m_Status != GATHER_TO_RESOURCE)
        return CPropertyGetResource::OnDestReached(order);
    BucketStep();
    return true;
}

// Runs twice for one filling. With a capacity of 10 and no water, the first call sets the load to
// 10, starts the animation and a timer; the timer calls again, 10 - 10 leaves nothing to fill, and
// he leaves for the building.
void CPropertyFireGuarding::BucketStep()
{
    CHandle* well = GetHandleByHID(m_ResourceHID);
    // Checked on both calls, since the well may be destroyed while he fills his bucket.
    if (!well || well->HasStatus(STATUS_DIED)) {
        Abort();
        return;
    }
    m_Status = FILLING;
    const int32_t load = CarriedLoadOf(LOAD_WATER);
    const int32_t capacity = m_Handle->GetValues().GetMax(gather::kCapacityValue);
    // An empty animation list gives animation 0, while an entry of -1 means none: then there is no
    // wait and he walks on in the same call.
    const int32_t anim = m_GetWaterAnim.GetCount() > 0 ? m_GetWaterAnim.Get(0) : 0;
    if (capacity - load > 0) {
        m_Handle->SetLoad(capacity, LOAD_WATER);
        if (anim != -1) {
            // One-shot timer, set to the time of a label in the animation. It is what brings the
            // guard out of FILLING, so without it he would stay at the well.
            AddTimer(m_Handle->GetAnimationLabelTime(anim, 1), CMessageBlock(PMSG_FIREGUARDING_STEP, {}), false,
                     kBucketGroup);
            m_Handle->SetAnimation(anim, kFillAnimSpeed, true, false, false);
            return;
        }
    }
    GoToHeadquarters(m_SaveBuildingHID);
}

void CPropertyFireGuarding::DoGameTick(int32_t ms)
{
    // The base tick is left out while filling, but the events must still be processed, because the
    // timer that ends the filling is one of them.
    if (m_Status != FILLING)
        BaseTick();
    ProcessEvents(ms);
}

bool CPropertyFireGuarding::SerializeResourceMembers(CTextArchive& archive)
{
    archive.MemberInt("m_FireguardingWalkAnim", m_FireguardingWalkAnim, 0);
    archive.MemberObject("m_FireguardingStandAnim", m_FireguardingStandAnim, 0);
    archive.MemberObject("m_GetWaterAnim", m_GetWaterAnim, 0);
    return archive.MemberInt("m_SaveBuildingHID", m_SaveBuildingHID, 0);
}

bool CPropertyFireGuarding::CheckLoaded(const CHandleManager& manager) const
{
    // The base check runs first and its result is joined last, so a failure there does not keep
    // m_SaveBuildingHID from being checked too.
    bool ok = CPropertyGetResource::CheckLoaded(manager);
    return CheckLoadedHID(manager, m_Handle->GetHID(), "m_SaveBuildingHID", m_SaveBuildingHID, SavedKind::Building) && ok;
}
