/*
 * Runs a hired hunter as a chain of messages that it sends itself through timers and walk orders.
 * A hire stores the contract and plants a hunt timer; the hunt picks a target and walks to it, and
 * the end of the walk comes back as reached or missed. That leads either to a kill at close range,
 * which closes the contract, or to a throw of dynamite and another search. m_LastTargetStatus
 * tells the steps apart, so it has to be set before the order or timer that relies on it.
 */
#include "behaviours/combat/PropertyHeadHunter.h"

#include "core/Common.h"
#include "core/Logger.h"
#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameContext.h"
#include "game/Player.h"
#include "objects/FogState.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "behaviours/combat/ArrowParticle.h"
#include "behaviours/combat/ProjectileRecords.h"
#include "game/GameFeedback.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleStatus.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"
#include "objects/SavegameChecks.h"
#include "objects/VisualProxy.h"
#include "objects/HandleManagerWorld.h"
#include "path/PathPlanner.h"
#include "path/PathWalker.h"
#include "world/SectorGrid.h"

#include <cmath>

#include <iterator>

namespace {
// The position in this table is the slot, so 4101 has slot 1. Changing the order moves the hunter
// types to other slots.
constexpr GUID kHunterGuids[] = {4100, 4101, 4102};
constexpr uint32_t kRewardValue = 12;
constexpr uint32_t kKillAnimNearValue = 350002;
constexpr uint32_t kKillAnimFarValue = 350003;
constexpr int32_t kRewardRise = 50;
// The hunter sees what lies around it for every player, as long as it lives.
constexpr int32_t kHunterViewSize = 8;
constexpr int32_t kInfoWords = 4;
// Hunt, kill and throw timers share this group, so RestartSearch can drop whatever step is pending
// with one call.
constexpr int32_t kHunterTimerGroup = 128;
constexpr int32_t kRestartMs = 1000;
constexpr int32_t kSearchAgainMs = 2000;
constexpr float kHunterAnimSpeed = 128.0f;
constexpr Fixed kUnitApproach = 4096;
constexpr Fixed kBuildingApproach = 4 * 4096;
// Asks for more than 100 percent to be taken off; the close kill and the dynamite both send it.
constexpr int32_t kKillPercent = -110;
// What the hunter walks after: 0 nothing, 1 a unit, 2 a building.
constexpr int32_t kSeeking = 0, kToUnit = 1, kToBuilding = 2;
constexpr int32_t kSuccessText = 10011;
constexpr int32_t kSuccessTextType = 1;
constexpr uint32_t kSuccessColour = 0x00FF00;
constexpr int32_t kSuccessShowMs = 3000;
constexpr int32_t kDynamiteAttackValue = 20;
constexpr int32_t kDynamiteFlags = 0x201;
constexpr float kDynamiteSpeed = 0.7f;
constexpr int32_t kDynamiteClearMs = 2000;
const char* const kDynamiteModel = "data/q3d/misc/Tools/dynamit/dynamit.qmo";
const char* const kDynamiteDummy = "dynamitposition";
const char* const kDynamiteInHand = "cylinder01";
const char* const kExplosionEffect = "data/effects/explosion_pulverhaus.pef";
} // namespace

int32_t CPropertyHeadHunter::SlotOf(GUID guid)
{
    for (int32_t slot = 0; slot < int32_t(std::size(kHunterGuids)); ++slot)
        if (kHunterGuids[slot] == guid)
            return slot;
    return -1;
}

// Returns true even without a handle or manager; the slot, the price and the view are then simply
// not set up.
bool CPropertyHeadHunter::Init(const CValueArray* values, int32_t handleList, bool)
{
    InitFromValues(values);
    CHandleManager* hm = m_Handle ? m_Handle->GetHandleManager() : nullptr;
    if (!hm)
        return true;
    if (const CValueArray* config = hm->GetConfigStore().GetConfigData(handleList, m_Handle->GetTypeGUID())) {
        // Without a configured reward the default of 500 from the class stays in force.
        if (config->Lookup(kRewardValue)) {
            m_CurReward = config->GetInt(kRewardValue);
            m_CustomerCost = m_CurReward;
        }
    }
    if (values) {
        if (values->Lookup(kKillAnimNearValue))
            m_KillAnimNear.Parse(values->GetString(kKillAnimNearValue));
        if (values->Lookup(kKillAnimFarValue))
            m_KillAnimFar.Parse(values->GetString(kKillAnimFarValue));
    }
    // A later hunter of the same type overwrites the slot, which is why the destructor compares
    // the handle before it clears it.
    const int32_t slot = SlotOf(m_Handle->GetTypeGUID());
    if (slot >= 0)
        hm->Guids().SetHeadHunter(slot, m_Handle);
    else
        Logger().Info("no valid headhunter\n");
    // The view is keyed by -1 and the hunter's HID; the destructor has to pass the same pair to
    // take it away again.
    hm->GetFog().AddTempView(-1, int32_t(m_Handle->GetHID()), kHunterViewSize, -1, -1, false, FOG_VIEW_VISIBLE);
    return true;
}

CPropertyHeadHunter::~CPropertyHeadHunter()
{
    CHandleManager* hm = m_Handle ? m_Handle->GetHandleManager() : nullptr;
    if (!hm)
        return;
    const int32_t slot = SlotOf(m_Handle->GetTypeGUID());
    // A second hunter of a type took the slot over: the slot stays with it.
    if (slot >= 0 && hm->Guids().GetHeadHunter(slot) == m_Handle)
        hm->Guids().ClearHeadHunter(slot);
    else if (slot < 0)
        Logger().Info("no valid headhunter\n");
    hm->GetFog().RemoveTempView(-1, int32_t(m_Handle->GetHID()));
}

// Needs three parameters, which HandleMessage checks first: the hunted player, the hunted type and
// the customer. With a price of 500 the first hire records a cost of 500 and raises the price to
// 530; a second hire refunds 500 to the first customer, records 530 and raises the price to 560.
void CPropertyHeadHunter::Hire(const CMessageBlock& msg)
{
    // The former customer gets back what he paid; the new one pays the current price.
    if (m_CustomerHL >= 0 && m_GameEngine)
        if (CPlayer* former = m_GameEngine->GetPlayer(m_CustomerHL))
            former->AddResource(RESOURCE_ORE, m_CustomerCost);
    m_CustomerHL = msg.Param(2);
    // Has to be taken before the price is raised below, or a later refund would give back 30 more
    // than this contract cost.
    m_CustomerCost = m_CurReward;
    m_TargetPlayerID = msg.Param(0);
    m_TargetGUID = GUID(msg.Param(1));
    m_CurReward += kRewardRise;
    // Drops the old contract's walk state, so the hunt timer planted next searches at once instead
    // of going through another wait.
    m_LastTargetStatus = kSeeking;
    RestartSearch();
}

// Clears the whole timer group first, so a kill or throw still pending does not run into the new
// search. The target status is left alone: if it is not 0, Hunt answers the timer with
// WaitAndSearch, and the search comes after 1000 plus 2000 ms.
void CPropertyHeadHunter::RestartSearch()
{
    ClearEvents(kHunterTimerGroup);
    AddTimer(kRestartMs, CMessageBlock(PMSG_HEADHUNTER_HUNT, {}), false, kHunterTimerGroup);
}

// Resets the status so that the next Hunt really searches. Unlike RestartSearch it leaves the
// other timers of the group pending.
void CPropertyHeadHunter::WaitAndSearch()
{
    m_LastTargetStatus = kSeeking;
    AddTimer(kSearchAgainMs, CMessageBlock(PMSG_HEADHUNTER_HUNT, {}), false, kHunterTimerGroup);
}

// A hunter made by a building stands inside its outline until its walk out ends: a walk planned
// from there fails, and the hunt would turn to dynamite at once, from wherever it stands.
bool CPropertyHeadHunter::StillWalkingOut() const
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    const PathPlanner* planner = hm ? hm->World().GetPathPlanner() : nullptr;
    const IPathWalker* walker = PathWalkerOf(*m_Handle);
    // The test for movement bounds the wait: once the hunter stops, the answer is false even if
    // its cell still has a cost, and Hunt goes on to search instead of asking again every second.
    return planner && walker && m_Handle->HasStatus(STATUS_MOVE) &&
           planner->GetCellCost(FixedToInt(m_Handle->GetPosX()), FixedToInt(m_Handle->GetPosZ()), walker->GetPlaneNxN()) != 0;
}

// Answers the hunt timer. Only status 0 searches; a hunter still on its way out of a building asks
// again after 1000 ms without changing the status.
int32_t CPropertyHeadHunter::Hunt()
{
    if (m_LastTargetStatus == kSeeking) {
        if (StillWalkingOut())
            AddTimer(kRestartMs, CMessageBlock(PMSG_HEADHUNTER_HUNT, {}), false, kHunterTimerGroup);
        else
            Search();
        return 1;
    }
    // A hunt that comes up while an earlier target is still noted first resets the status and
    // waits 2000 ms; the timer after that does the search.
    if (m_LastTargetStatus >= 1 && m_LastTargetStatus <= 5) {
        WaitAndSearch();
        return 1;
    }
    LogWarning("unknown targetstatus\n");
    return 0;
}

// Picks the nearest object of the hunted type from the hunted player's list, sets status and
// approach distance by what it is, and gives the walk order. Finding nothing ends the stay through
// Leave.
void CPropertyHeadHunter::Search()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    const CSectorGrid* grid = hm ? hm->GetSectorGrid() : nullptr;
    MatchRule rule;
    rule.m_Mode = MM_CHECKGUID | MM_ANDALL | MM_HL_MYLIST;
    rule.m_Mode2 = MM2_DONOTIGNOREQUARTEREDUNITS;
    rule.m_MatchGUID = int32_t(m_TargetGUID);
    // The range test keeps -1, the value before a hire and after a success, from being used as a
    // list; such a hunter finds nothing and leaves.
    CHandle* found = grid && m_TargetPlayerID >= 0 && m_TargetPlayerID < HANDLE_LIST_PLAYER_COUNT
                         ? grid->FindNearest(m_Handle->GetPos(), rule, -1, m_TargetPlayerID, -1)
                         : nullptr;
    if (!found) {
        Leave();
        return;
    }
    // Keeps the object itself, while m_LastTarget below holds what is walked to. For a unit inside
    // a building the two differ: the first is the unit, the second the building.
    m_TargetHID = found->GetHID();
    Fixed approach = kUnitApproach;
    if (found->HasProperty(PROPERTY_BUILDING, false)) {
        m_LastTargetStatus = kToBuilding;
        approach = kBuildingApproach;
    } else if (found->HasStatus(STATUS_QUARTERED)) {
        // A quartered unit cannot be approached itself, so its building takes its place and is
        // treated like any other building from here on.
        found = found->GetQuarterParent();
        if (!found) {
            // The literal is split after the escape because b and e are hex digits and would
            // otherwise be read as part of it.
            LogWarning("darf \xfc" "berhaupt nicht passieren!!!!\n");
            return;
        }
        m_LastTargetStatus = kToBuilding;
        approach = kBuildingApproach;
    } else {
        m_LastTargetStatus = kToUnit;
    }
    m_LastTarget = found->GetHID();
    const HID self = m_Handle->GetHID();
    // The order carries its own answers: REACHED if the walk succeeds, MISSED if it fails, both
    // addressed to the hunter. Reached and Missed read the status set above to choose between unit
    // and building.
    m_Handle->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO_UNIT, {m_LastTarget, 0, approach, 0, -1, 1, 0, 0}),
                                CMessageBlock(PMSG_HEADHUNTER_REACHED, {}), self, CMessageBlock(PMSG_HEADHUNTER_MISSED, {}),
                                self));
}

// Looks the target up by HID on each call, so one that has gone gives null instead of a stale
// pointer. dyingToo is handed on to the manager: Throw accepts a dying target to aim at, Reached
// and Hit do not.
CHandle* CPropertyHeadHunter::LastTarget(bool dyingToo) const
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    return hm && m_LastTarget ? hm->GetHandle(m_LastTarget, dyingToo) : nullptr;
}

int32_t CPropertyHeadHunter::Reached()
{
    switch (m_LastTargetStatus) {
    case kToUnit:
        // No test for a vanished unit is needed here, because NearKill looks the victim up again
        // when the blow lands.
        StartNearKill(m_LastTarget);
        return 1;
    case kToBuilding:
        // The building may have gone during the walk; then a new search starts at once, without
        // the usual wait of 2000 ms.
        if (LastTarget(false)) {
            Blow(true);
        } else {
            m_LastTargetStatus = kSeeking;
            Search();
        }
        return 1;
    case 4:
    case 5:
        WaitAndSearch();
        return 1;
    default:
        return 0;
    }
}

// A failed walk does not end the hunt: the target is attacked with dynamite from where the hunter
// stands, and the status decides whether it is thrown at a unit or a building.
int32_t CPropertyHeadHunter::Missed()
{
    switch (m_LastTargetStatus) {
    case kToUnit:
        Blow(false);
        return 1;
    case kToBuilding:
        Blow(true);
        return 1;
    case 4:
    case 5:
        Leave();
        return 1;
    default:
        Logger().Info("goal missed and keine ahnung was zu tun ist...\n");
        WaitAndSearch();
        return 0;
    }
}

// Locks the animation and lets a timer at label 1 of the near animation do the killing. The victim
// travels in the message, so a later change of m_LastTarget does not redirect the blow.
void CPropertyHeadHunter::StartNearKill(HID victim)
{
    // A swimming hunter skips the animation and kills at once.
    if (m_Handle->HasStatus(STATUS_SWIMMING)) {
        NearKill(victim);
        return;
    }
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, true);
    const int32_t anim = m_KillAnimNear.Get(0);
    m_Handle->SetAnimation(anim, kHunterAnimSpeed, false, true, false);
    AddTimer(m_Handle->GetAnimationLabelTime(anim, 1), CMessageBlock(PMSG_HEADHUNTER_NEARKILL, {victim}), false,
             kHunterTimerGroup);
}

void CPropertyHeadHunter::NearKill(HID victim)
{
    // Released before the target is looked up, so the lock also ends when the victim has gone in
    // the meantime.
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, false);
    CHandleManager* hm = m_Handle->GetHandleManager();
    CHandle* target = hm && victim ? hm->GetHandle(victim, false) : nullptr;
    // The contract stays open here; customer, target type and price are unchanged, and the search
    // goes on.
    if (!target) {
        WaitAndSearch();
        return;
    }
    target->SendMessage(CMessageBlock(PMSG_HANDLE_ADDHITPOINTSPERCENT, {kKillPercent, m_Handle->GetHID()}));
    Success();
}

// Closes the contract. Body count and message come first because they need the customer and the
// target type that are wiped below.
void CPropertyHeadHunter::Success()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (hm) {
        if (m_CustomerHL >= 0 && m_CustomerHL < HANDLE_LIST_PLAYER_COUNT)
            hm->GetGuidGroups().AddBodyCount(m_CustomerHL, m_TargetGUID, 1);
        IGameFeedback& feedback = hm->GetEconomy().Feedback();
        feedback.ShowComposedText(kSuccessTextType, kSuccessText, {int32_t(m_Handle->GetTypeGUID())}, kSuccessColour,
                                  kSuccessShowMs);
        feedback.PlaySoundEvent("SFX_HEADHUNTERSUCCESS");
    }
    // Raises from repeated hires end here: a price that had climbed to 560 is 500 again for the
    // next customer.
    m_CurReward = 500;
    m_TargetPlayerID = -1;
    m_TargetGUID = GUID(-1);
    // With no customer noted, a following hire pays no refund for a contract that has been
    // fulfilled.
    m_CustomerHL = -1;
    m_TargetHID = 0;
    Leave();
}

// Plays the far animation and plants two timers from its labels: label 2 releases the dynamite,
// label 1 ends the throw, unlocks the animation and schedules the next search. Whether a building
// is meant goes into the message id, since WaitAndSearch may reset the status before the dynamite
// lands.
void CPropertyHeadHunter::Blow(bool building)
{
    if (building)
        Logger().Info("Start Blow Away Building...\n");
    else
        Logger().Info("Start Blow Away Unit...\n");
    const int32_t anim = m_KillAnimFar.Get(0);
    m_Handle->SetAnimation(anim, kHunterAnimSpeed, false, true, false);
    AddTimer(m_Handle->GetAnimationLabelTime(anim, 2),
             CMessageBlock(building ? PMSG_HEADHUNTER_THROWATBUILDING : PMSG_HEADHUNTER_THROWATUNIT, {}), false,
             kHunterTimerGroup);
    AddTimer(m_Handle->GetAnimationLabelTime(anim, 1), CMessageBlock(PMSG_HEADHUNTER_THROWEND, {}), false, kHunterTimerGroup);
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, true);
}

// Launches the dynamite as a particle from the hunter's hand. The damage is not done here but in
// Hit, which the particle's message leads to.
int32_t CPropertyHeadHunter::Throw(bool building)
{
    CHandle* target = LastTarget(true);
    if (!target) {
        Logger().Info("sorry, target doesnt exist\n");
        if (!building)
            WaitAndSearch();
        return 0;
    }
    CHandleManager* hm = m_Handle->GetHandleManager();
    CPoint3D aim;
    // Aims at hit zone 0 and falls back to the target's position if it has none.
    if (!target->GetHitZoneByIndex(0, aim))
        aim = target->GetPos();
    // From the dummy in the hunter's hand, turned with the hunter.
    Vector3 hand(0.0f, 0.0f, 0.0f);
    m_Handle->GetDummyPosition(kDynamiteDummy, hand);
    const float yaw = m_Handle->GetYRot();
    const float c = std::cos(yaw), sn = std::sin(yaw);
    const Vector3 origin = m_Handle->GetPosition();
    ArrowInfo info;
    info.flags = kDynamiteFlags;
    info.AttackerValues.FromAttacker(m_Handle, kDynamiteAttackValue);
    info.maxdistance = FIXED_ONE;
    info.speed = kDynamiteSpeed;
    // Turns the hand offset by the hunter's yaw about the vertical axis. At a quarter turn (c = 0,
    // sn = 1) an offset of 1 along z becomes 1 along x, and an offset of 1 along x becomes -1
    // along z; the height is only added.
    info.start = Vector3(origin.x + hand.x * c + hand.z * sn, origin.y + hand.y, origin.z - hand.x * sn + hand.z * c);
    info.ziel = m_Handle->GetWorldPos(aim);
    info.arrowmesh.name = kDynamiteModel;
    info.cleartime = kDynamiteClearMs;
    // Must be filled in before the record is moved into the particle below.
    info.msg = CMessageBlock(building ? PMSG_HEADHUNTER_HITBUILDING : PMSG_HEADHUNTER_HITUNIT, {});
    if (hm)
        hm->Services().AddParticle(std::make_unique<CArrowParticle>(hm, std::move(info)), 0);
    if (building)
        LogDebugFor(m_Handle->GetHID(), "Dynamite to building started\n");
    else
        LogDebugFor(m_Handle->GetHID(), "Dynamit to Unit started\n");
    // The stick in the hand disappears once the flying one is on its way; a hunter without a
    // render handle skips this.
    if (IVisualProxy* look = m_Handle->GetRenderHandle())
        look->ShowSubObject(kDynamiteInHand, false);
    return 1;
}

// Looks the target up again, since it may have died while the dynamite was in the air. A hit does
// not call Success, so the contract stays open and the hunt goes on.
int32_t CPropertyHeadHunter::Hit(bool building)
{
    CHandle* target = LastTarget(false);
    if (!target) {
        WaitAndSearch();
        return 0;
    }
    target->AddLinkedEffect(kExplosionEffect, Vector3(0.0f, 0.0f, 0.0f), -1);
    target->SendMessage(CMessageBlock(PMSG_HANDLE_ADDHITPOINTSPERCENT, {kKillPercent, m_Handle->GetHID()}));
    if (building)
        WaitAndSearch();
    return 1;
}

// Sends the hunter to the nearest building and removes it there. The rule asks only for the
// building property and, unlike the one in Search, does not set the list flag.
void CPropertyHeadHunter::Leave()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    const CSectorGrid* grid = hm ? hm->GetSectorGrid() : nullptr;
    MatchRule rule;
    rule.m_Mode = MM_CHECKPROPERTY;
    rule.m_PropertyId = PROPERTY_BUILDING;
    CHandle* building = grid ? grid->FindNearest(m_Handle->GetPos(), rule, -1, m_Handle->GetHandleList(), m_Handle->GetColRadius())
                             : nullptr;
    if (building) {
        const HID self = m_Handle->GetHID();
        // Success and failure of this walk both send VANISH, so the hunter also goes when it
        // cannot get to the building.
        m_Handle->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO, {building->GetHID(), -1, 1}),
                                    CMessageBlock(PMSG_HEADHUNTER_VANISH, {}), self, CMessageBlock(PMSG_HEADHUNTER_VANISH, {}),
                                    self));
        return;
    }
    LogDebug("Verschwinde direkt\n");
    if (hm)
        hm->KillHandle(m_Handle->GetHID());
}

void CPropertyHeadHunter::DoGameTick(int32_t ms)
{
    // Due timers run before the idle test, so a step that plants a follow-up timer here keeps the
    // hunter from leaving.
    ProcessEvents(ms);
    // Standing with nothing to wait for: the contract is over or never came.
    if (!m_Handle->HasStatus(STATUS_MOVE | STATUS_DONTCHANGEANIM) && !HasPendingEvents())
        Leave();
}

// Entry point for hire commands, queries and the hunter's own timers. A hire or query with too few
// parameters is refused with -1, the same answer as for an unknown message.
int32_t CPropertyHeadHunter::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_HEADHUNTER_HIRE:
        if (msg.Count() < 3)
            return -1;
        Hire(msg);
        return 0;
    case PMSG_HEADHUNTER_GETINFO:
        if (msg.Count() < kInfoWords)
            return -1;
        // The answer is written over the caller's parameters, which is why four of them must
        // already be there.
        msg.SetParam(0, m_CurReward);
        msg.SetParam(1, m_TargetPlayerID);
        msg.SetParam(2, int32_t(m_TargetGUID));
        msg.SetParam(3, m_CustomerHL);
        return 0;
    case PMSG_HEADHUNTER_HUNT:
        return Hunt();
    case PMSG_HEADHUNTER_NEARKILL:
        // Without a parameter the victim is 0, which NearKill treats as gone.
        NearKill(msg.Count() > 0 ? msg.Param(0) : 0);
        return 0;
    case PMSG_HEADHUNTER_VANISH:
        Logger().InfoObject(int(m_Handle->GetHID()), "Kopfjaeger verschwindet\n");
        if (CHandleManager* hm = m_Handle->GetHandleManager())
            hm->KillHandle(m_Handle->GetHID());
        return 0;
    case PMSG_HEADHUNTER_RESTART:
        RestartSearch();
        return 1;
    case PMSG_HEADHUNTER_STARTNEARKILL:
        StartNearKill(msg.Count() > 0 ? msg.Param(0) : 0);
        return 0;
    case PMSG_HEADHUNTER_REACHED:
        return Reached();
    case PMSG_HEADHUNTER_MISSED:
        return Missed();
    case PMSG_HEADHUNTER_THROWATUNIT:
        return Throw(false);
    case PMSG_HEADHUNTER_THROWATBUILDING:
        return Throw(true);
    case PMSG_HEADHUNTER_THROWEND:
        // The lock has to go before the next search, or the hunter would keep its throwing state
        // on the walk that follows.
        m_Handle->SetStatus(STATUS_DONTCHANGEANIM, false);
        WaitAndSearch();
        return 1;
    case PMSG_HEADHUNTER_HITUNIT:
        return Hit(false);
    case PMSG_HEADHUNTER_HITBUILDING:
        return Hit(true);
    default:
        return -1;
    }
}

// Target status and both HIDs are saved along with the contract, because a walk that ends after
// loading is answered by Reached or Missed from these values.
bool CPropertyHeadHunter::SerializeMembers(CTextArchive& a)
{
    a.MemberInt("m_TargetGUID", m_TargetGUID, 0);
    a.MemberInt("m_TargetPlayerID", m_TargetPlayerID, 0);
    a.MemberInt("m_CurReward", m_CurReward, 0);
    a.MemberInt("m_CustomerHL", m_CustomerHL, 0);
    a.MemberInt("m_CustomerCost", m_CustomerCost, 0);
    a.MemberAnimList("m_KillAnimNear", m_KillAnimNear, 0);
    a.MemberAnimList("m_KillAnimFar", m_KillAnimFar, 0);
    a.MemberInt("m_LastTargetStatus", m_LastTargetStatus, 0);
    a.MemberInt("m_LastTarget", m_LastTarget, 0);
    a.MemberInt("m_TargetHID", m_TargetHID, 0);
    return true;
}

bool CPropertyHeadHunter::CheckLoaded(const CHandleManager& manager) const
{
    // The results are joined with &= and not &&, so the later HIDs are still checked after an
    // earlier check has failed.
    bool ok = CProperty::CheckLoaded(manager);
    const HID owner = m_Handle ? m_Handle->GetHID() : HID_NONE;
    ok &= CheckLoadedHID(manager, owner, "m_TargetHID", m_TargetHID, SavedKind::OnMap);
    ok &= CheckLoadedHID(manager, owner, "m_LastTarget", m_LastTarget, SavedKind::OnMap);
    return ok;
}
