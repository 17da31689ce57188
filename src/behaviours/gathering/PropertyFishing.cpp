/*
 * Runs the fisherman's part of the gather cycle on top of CPropertyGetResource. PMSG_FISHING
 * stores the ground and starts a walk. The arrival begins a chain of timed steps, each moving food
 * from the ground into the unit's load, until the base's GoToHeadquarters takes over. m_Status
 * decides who acts: in FISHING the timer drives the job, otherwise the base tick watches over it.
 * After a delivery the base comes back in through GoToResource, so m_ResourceHID must outlive the
 * trip.
 */
#include "behaviours/gathering/PropertyFishing.h"
#include "behaviours/gathering/GatheringValues.h"

#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "objects/Handle.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"

namespace {
constexpr GatherIds kFishingIds = {PMSG_FISHING_DEST_REACHED, PMSG_FISHING_ABORT, PMSG_FISHING_DELIVER,
                                   PMSG_FISHING_DELIVER_DONE, 0x8403, STATUS_MINING, -1};
// Same number as the base's kDeliverGroup, so the ClearEvents in the base Abort also drops a
// waiting fishing step. With another number the step would still fire after an abort and put the
// unit back into FISHING.
constexpr int32_t kFishGroup = 128;
constexpr int32_t kFishPerMinuteValue = 31;
// The catch runs at the yield alone: the morale that leaves a rate as it is.
constexpr int32_t kFishNeutralMorale = 50;
// Walks to the ground end within two cells of it.
constexpr Fixed kFishingGroundRadius = 2 * 4096;
// A deposit of food: the only thing that answers for fish. Anything else would count misses
// and hand out its one fish all the same.
constexpr int32_t kFishingGroundMatch = 0x0206;
constexpr float kFishAnimSpeed = 128.0f;
} // namespace

CPropertyFishing::CPropertyFishing(CHandle* owner) : CPropertyGetResource(owner, kFishingIds) {}

bool CPropertyFishing::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}

void CPropertyFishing::ReadTypeValues(const CValueArray* values)
{
    // The fisherman's values stand under the gold miner's keys.
    if (!values)
        return;
    // m_DeliverAnim is not read here and keeps its initial -1, with which StartDelivery falls back
    // to the shortest delivery time and plays no animation.
    m_MatchInt = values->GetInt(80001);
    m_FishingWalkAnim.Parse(values->GetString(80002));
    m_FishingStandAnim.Parse(values->GetString(80003));
    m_FishingAnim.Parse(values->GetString(80005));
}

int32_t CPropertyFishing::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_FISHING_GET_STAND_ANIM:
        return m_FishingStandAnim.GetWrapped(msg.Count() > 0 && msg.Param(0) >= 0 ? msg.Param(0) : 0);
    case PMSG_FISHING_GET_WALK_ANIM:
        return m_FishingWalkAnim.Get(0);
    case PMSG_FISHING_STEP:
        FishingStep();
        return 1;
    default:
        return CPropertyGetResource::HandleMessage(msg);
    }
}

bool CPropertyFishing::OnOrder(const COrder& order)
{
    if (order.m_Msg.Id() != PMSG_FISHING)
        return CPropertyGetResource::OnOrder(order);
    // Both replies are stored before the walk starts, because GoToResource can abort at once and
    // Abort sends the fault message.
    SetSuccessMessage(order);
    SetFaultMessage(order);
    m_ResourceHID = order.m_Msg.Count() > 0 ? order.m_Msg.Param(0) : HID_INVALID;
    m_Handle->SetStatus(STATUS_MINING, true);
    return GoToResource();
}

bool CPropertyFishing::GoToResource()
{
    CHandle* ground = GetHandleByHID(m_ResourceHID);
    if (!ground || !ground->CheckMatchBits(kFishingGroundMatch)) {
        LogDebug("Kein Fischgrund.\n");
        Abort();
        return false;
    }
    m_Status = GATHER_TO_RESOURCE;
    m_Handle->SetStatus(STATUS_MINING, true);
    return Walk(CMessageBlock(PMSG_PTTOPT_FINDTO, {ground->GetHID(), kFishingGroundRadius, 1}));
}

bool CPropertyFishing::OnDestReached(const COrder& order)
{
    // Arrivals at the ground and at the headquarters come with the same message; only m_Status
    // tells them apart.
    if (m_Status != GATHER_TO_RESOURCE)
        return CPropertyGetResource::OnDestReached(order);
    FishingStep();
    return true;
}

void CPropertyFishing::FishingStep()
{
    m_Status = FISHING;
    CHandle* ground = GetHandleByHID(m_ResourceHID);
    if (!ground || ground->HasStatus(STATUS_DIED)) {
        Abort();
        return;
    }
    // A load of another kind counts as 0 here and is replaced by the first fish.
    const int32_t load = CarriedLoadOf(LOAD_FOOD);
    const int32_t capacity = m_Handle->GetValues().GetMax(gather::kCapacityValue);
    if (capacity - load <= 0) {
        m_AnimCount = 0;
        GoToHeadquarters(HID_INVALID);
        return;
    }
    const int32_t taken = ground->SendMessage(CMessageBlock(PMSG_RESOURCE_GETFOOD, {1}));
    // With a capacity of 5 the first five misses only raise m_AnimCount; the sixth makes it 6 > 5,
    // adds one fish and sends the unit home.
    if (taken > 0) {
        m_Handle->SetLoad(load + taken, LOAD_FOOD);
    } else if (++m_AnimCount > capacity) {
        m_Handle->SetLoad(load + 1, LOAD_FOOD);
        m_AnimCount = 0;
        GoToHeadquarters(HID_INVALID);
        return;
    }
    // Each step arms the next one, after a catch and after a tolerated miss alike.
    AddTimer(GatherStepInterval(m_Handle->GetValues().GetCurrent(kFishPerMinuteValue), kFishNeutralMorale, m_lastTimeLeak),
             CMessageBlock(PMSG_FISHING_STEP, {}), false, kFishGroup);
    m_Handle->SetAnimation(m_FishingAnim.Get(0), kFishAnimSpeed, false, false, false);
}

void CPropertyFishing::DoGameTick(int32_t ms)
{
    // Timers are processed in each state, since the delivery runs on them too.
    if (m_Status != FISHING)
        BaseTick();
    ProcessEvents(ms);
}

bool CPropertyFishing::SerializeResourceMembers(CTextArchive& archive)
{
    archive.MemberObject("m_FishingWalkAnim", m_FishingWalkAnim, 0);
    archive.MemberObject("m_FishingStandAnim", m_FishingStandAnim, 0);
    archive.MemberObject("m_FishingAnim", m_FishingAnim, 0);
    archive.MemberInt("m_AnimCount", m_AnimCount, 0);
    return archive.MemberInt("m_lastTimeLeak", m_lastTimeLeak, 0);
}
