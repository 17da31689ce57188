// Construction by workers' build steps, repair, burning down, destruction and the collapse.
#include "behaviours/buildings/PropertyBuilding.h"

#include "core/Logger.h"
#include "game/GameContext.h"
#include "game/GameFeedback.h"
#include "game/Player.h"
#include "game/WorkerPool.h"
#include "objects/FogOfWar.h"
#include "objects/GuidGroups.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleManagerWorld.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/MatchRule.h"
#include "world/HeightMap.h"
#include "world/SectorGrid.h"

#include <algorithm>
#include <vector>

namespace {
constexpr uint32_t kShowFinished = 3;
constexpr uint32_t kStatusDying = STATUS_DIED;
// Lowest progress shown for a site: StartBuild sets it and Construct doesn't let the shown value
// fall below it.
constexpr float kSiteProgress = 0.1f;
// The match bits a new start of construction keeps.
constexpr int32_t kStartBuildClear = static_cast<int32_t>(0xEDEFFFFCu);
// Dividing a hit-point fraction by this gives the whole percent that the limits below are compared
// with, so 40 percent is a fraction of 40000.
constexpr int32_t kPercentScale = 1000;
// Damage below this percent shows the damaged look; a building that burns down loses
// 0.3 hit points per tick below it.
constexpr int32_t kDamagedPercent = 40;
constexpr int32_t kDamagedPercentNegativeGame = 10;
constexpr int32_t kTimerGroup = 128;
constexpr int32_t kAccountBuilt = 1;
constexpr int32_t kAccountLost = 7;
constexpr int32_t kAccountDestroyed = 5;
constexpr int32_t kNoStatsBits = 0x2000003;
constexpr int32_t kSleeperBits = 0x100003;
// The fall: the crash's sound, the player's sight of the place for ten seconds, and for a
// building that blows up the blast a moment later.
constexpr int32_t kFallSound = 101, kFallSoundFlags = 35;
constexpr int32_t kFallViewSize = 8, kFallViewMs = 10000, kFallViewFlags = 3;
constexpr int32_t kHudRefreshDead = 4;
constexpr int32_t kExplodeDelayMs = 700;
const char* const kExplosionEffect = "data/effects/explosion_pulverhaus.pef";
constexpr int32_t kExplosionShakeMs = 3000, kExplosionShakeStrength = 5;

// The five resource shares of one build unit.
struct BuildCosts {
    // Takes the first PLAYER_COST_COUNT of the seven entries; the rest are not charged.
    explicit BuildCosts(const int32_t (&perTick)[7]) { std::copy(perTick, perTick + PLAYER_COST_COUNT, costs); }
    int32_t costs[PLAYER_COST_COUNT] = {};
};
} // namespace

// Turns the building into a fresh site. The same message that starts it is also queued by
// OnEndDestruction, so everything a collapse left behind has to be reset here.
void CPropertyBuilding::StartBuild()
{
    CHandle* owner = GetHandle();
    owner->SetXRot(0.0f);
    owner->SetPosition(owner->GetPos(), true, false);
    owner->SetShowStatus(kShowSite);
    owner->SetBuildProgress(kSiteProgress);
    owner->SetFireStatus(0);
    // OnDestroy returns at once while this status is set, so a rebuilt site that kept it could not
    // be brought down again.
    owner->SetStatus(kStatusDying, false);
    // One hit point rather than none, since CheckZeroHitpoints destroys a living building at zero.
    owner->GetValues().SetCurrent(VALUE_HITPOINTS, 1);
    // Taken back by Complete, or by OnDestroy when the site falls while m_IsBuildBuilding is still
    // set.
    owner->AddMakingGuidCount(owner->GetTypeGUID(), 1);
    m_IsBuildBuilding = true;
    // The counter runs down from the build time to zero; progress is the part already used up.
    m_BuildCounter = m_BuildTime;
    // The bits 0x2000000 and 0x100000 lie outside the mask and hold through construction.
    // 0x1000000 and 0x800000 lie inside it and come back when Complete restores m_MatchInt.
    ClearMatchBits(kStartBuildClear);
    m_IsDead = false;
    m_HPBuildCounter = owner->GetValues().GetFraction(VALUE_HITPOINTS);
}

// Decides where a worker's step goes: a dead building ignores it, a sleeping one passes it to its
// parts if it has any, a finished one is repaired or, when at full hit points, passes the step on,
// and the rest is construction.
int32_t CPropertyBuilding::OnBuildTick(CMessageBlock& msg)
{
    // Whole tenths: a parameter of 100 is 10 units of work, and a remainder below ten is dropped.
    const int32_t work = msg.Param(0) / 10;
    if (m_IsDead)
        return 0;
    if (m_IsSleeping)
        return m_SlaveBuildings.IsEmpty() ? 0 : ForwardBuildTick(msg);
    if (IsFinished()) {
        if (m_Handle->GetValues().IsFull(VALUE_HITPOINTS))
            return ForwardBuildTick(msg);
        return Repair(work);
    }
    return Construct(work);
}

// Passes work along the links. A part hands it to its master; a building without a master offers
// it to its parts in list order until one answers something other than 2.
int32_t CPropertyBuilding::ForwardBuildTick(CMessageBlock& msg)
{
    // Links are checked when made, but a saved game may still carry a loop: never twice round.
    if (m_ForwardingWork)
        return 0;
    // Must be cleared again on the way out, so a return added between here and the end would stop
    // this building from forwarding ever after.
    m_ForwardingWork = true;
    int32_t result = 0;
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (m_MasterBuilding != 0) {
        CHandle* master = hm ? hm->GetHandle(m_MasterBuilding, false) : nullptr;
        result = master ? master->SendMessage(msg) : 0;
    } else {
        bool answered = false;
        // Walks a copy, because the message sent to a part can run code that changes the list of
        // parts.
        for (HID hid : CIntList(m_SlaveBuildings)) {
            CHandle* part = hm ? hm->GetHandle(hid, false) : nullptr;
            // Parts that are gone, or both finished and at full hit points, need no work. A
            // damaged or unfinished one is asked.
            if (!part || (part->GetValues().IsFull(VALUE_HITPOINTS) && part->CheckMatchBits(kFinished)))
                continue;
            const int32_t answer = part->SendMessage(msg);
            // An answer of 2 means the part did not take the step, so the next one is tried.
            if (answer != 2) {
                result = answer;
                answered = true;
                break;
            }
        }
        if (!answered) {
            // No part took the work. This point can be reached again on later steps;
            // SetUpCaptureWatch returns early when there are no parts or an area is already
            // registered.
            SetUpCaptureWatch();
            result = 0;
        }
    }
    m_ForwardingWork = false;
    return result;
}

// Repair is paid as it goes and heals half of what the same work adds during construction. Work of
// 10 gives r = 5: 500 percent of one tick's cost is charged and five ticks' worth of hit points is
// added. The answer is 1 when paid and 0 without an owner or enough resources.
int32_t CPropertyBuilding::Repair(int32_t work)
{
    const int32_t r = work / 2;
    const int32_t percent = r * 100;
    CPlayer* player = OwnerPlayer();
    if (!player)
        return 0;
    // A result of zero or more names the resource that is short. Checking before paying means a
    // refused repair costs nothing.
    if (player->FindShortResourcePercent(BuildCosts(m_CostPerTick).costs, percent) >= 0) {
        m_RepairShortShown = true;
        Logger().Info("Nicht genug resourcen zum weiterreparieren!\n");
        return 0;
    }
    m_RepairShortShown = false;
    player->PayPercent(BuildCosts(m_CostPerTick).costs, percent);
    m_Handle->GetValues().AddFraction(VALUE_HITPOINTS, WrapMul(m_HitpointsPerTick, r));
    return 1;
}

// One step of building work, answering 1 while work remains and 0 once the building is complete.
// It charges nothing itself. m_BuildTime must not be zero, as the progress is divided by it.
int32_t CPropertyBuilding::Construct(int32_t work)
{
    CHandle* owner = GetHandle();
    CHandleManager* hm = owner->GetHandleManager();
    // The test sees the counter before this step's work is taken off. With a build time of 200, a
    // counter of 60 gives 70 and is not yet enough, while 58 gives 71 and registers the height.
    // The flag keeps it to one registration until OnDestroy resets it.
    if (100 - m_BuildCounter * 100 / m_BuildTime > 70 && !m_HeightmapInserted) {
        m_HeightmapInserted = true;
        if (CHeightMap* map = hm ? hm->World().GetHeightMap() : nullptr)
            map->RegisterHandle(*owner, true);
    }
    // Called on each step, but SetPathBlocked returns at once when the cells are already blocked.
    SetPathBlocked(true, true);
    m_BuildCounter = WrapSub(m_BuildCounter, work);
    CHandleValues& values = owner->GetValues();
    values.AddFraction(VALUE_HITPOINTS, WrapMul(work, m_HitpointsPerTick));
    // Holds this step's share alone, not a running sum. Complete adds the full fraction less this
    // share, and as the share itself was added just above, the two together reach full whatever
    // the site had before.
    m_HPBuildCounter = WrapMul(work, m_HitpointsPerTick);
    if (m_BuildCounter > 0) {
        // With a build time of 200 and a counter of 190 the real progress is 0.05, and 0.1 is
        // shown.
        owner->SetBuildProgress(
            std::max(1.0f - static_cast<float>(m_BuildCounter) / static_cast<float>(m_BuildTime), kSiteProgress));
        // An unfinished site stops one short of its maximum, for example at 499 of 500; the last
        // point comes with Complete.
        if (values.GetCurrent(VALUE_HITPOINTS) >= values.GetMax(VALUE_HITPOINTS))
            values.SetCurrent(VALUE_HITPOINTS, values.GetMax(VALUE_HITPOINTS) - 1);
        return 1;
    }
    Complete();
    return 0;
}

// Turns the site into a working building: full hit points, final look, restored match bits, counts
// and living space. OnDestroy reverses the counts and the living space, so a change to either
// belongs in both.
void CPropertyBuilding::Complete()
{
    CHandle* owner = GetHandle();
    CHandleManager* hm = owner->GetHandleManager();
    owner->SetBuildProgress(1.0f);
    owner->PlayLocalActionSound(ACTION_SOUND_READY);
    owner->GetValues().AddFraction(VALUE_HITPOINTS, VALUE_FRACTION_FULL - m_HPBuildCounter);
    owner->SetShowStatus(kShowFinished);
    // Has to come before the bit tests below, which need the building's own bits, and before
    // kFinished is set, which this assignment would wipe out.
    m_MatchInt = m_MatchIntBackup;
    if (!HasMatchBits(kNoStatsBits) && hm)
        hm->GetEconomy().AddAccountingEvent(owner->GetHandleList(), kAccountBuilt, owner->GetTypeGUID());
    // Remembered here because OnDestroy reads the member, not the bits, when it decides on the
    // blast.
    m_IsExplode = HasMatchBits(0x1000003);
    SetMatchBits(kFinished);
    owner->SendMessage(CMessageBlock(PMSG_QUARTER_OPEN, {}));
    // The building moves from the count of those being made to the count of those standing.
    owner->AddGuidCount(1);
    owner->AddMakingGuidCount(owner->GetTypeGUID(), -1);
    m_IsBuildBuilding = false;
    m_BuildCounter = 0;
    // The owner named: the players build the same types, and a watcher of the log must tell whose it is.
    Logger().InfoObject(owner->GetHID(), "CPropertyBuilding: Geb\xE4ude %d fertig gebaut (Spieler %d)\n",
                        owner->GetTypeGUID(), owner->GetHandleList());
    // The building uses up its housing value and offers its living space; both are read as they
    // stand at this moment.
    if (CPlayer* player = OwnerPlayer()) {
        player->AddResource(RESOURCE_LIVINGSPACE_USED, owner->GetValues().GetCurrent(VALUE_HOUSING));
        player->AddResource(RESOURCE_LIVINGSPACE, owner->GetValues().GetCurrent(VALUE_LIVINGSPACE));
    }
}

// The repair order is entered before the check for zero. If the building falls in that check,
// OnDestroy withdraws its orders, this one included; the other way round the order would outlive
// the building.
int32_t CPropertyBuilding::OnAddHitpoints()
{
    if (m_IsDead)
        return 0;
    CHandle* owner = GetHandle();
    CHandleManager* hm = owner->GetHandleManager();
    if (hm && OwnerPlayer() && !HasMatchBits(kNoStatsBits) && !HasMatchBits(kSleeperBits))
        hm->GetEconomy().WorkerPool().AddRepairingOrder(owner->GetHID(), owner->GetHandleList());
    CheckZeroHitpoints();
    return 0;
}

void CPropertyBuilding::CheckZeroHitpoints()
{
    // A building whose hit points are gone is destroyed; nothing else watches them.
    CHandle* owner = GetHandle();
    // m_IsDead prevents a second fall, and a building without a hit-point value cannot fall this
    // way.
    if (!m_IsDead && owner->GetValues().HasValue(VALUE_HITPOINTS) && owner->GetValues().GetCurrent(VALUE_HITPOINTS) <= 0)
        OnDestroy();
}

// Takes 300 from the fraction, which is 0.3 percent, at each call while m_BurnDown is set and the
// building is below the limit. The percent is cut to a whole number: 39999 counts as 39 and burns,
// 40000 counts as 40 and does not.
void CPropertyBuilding::BurnDownStep()
{
    CHandle* owner = GetHandle();
    const int32_t h = owner->GetValues().GetFraction(VALUE_HITPOINTS) / kPercentScale;
    IGameContext* engine = GameContextOf(owner);
    const int32_t limit = engine && engine->IsEditorGameTest() ? kDamagedPercentNegativeGame : kDamagedPercent;
    if (h < limit && m_BurnDown)
        owner->GetValues().AddFraction(VALUE_HITPOINTS, -300);
}

void CPropertyBuilding::DamageDisplayStep()
{
    CHandle* owner = GetHandle();
    // Sites are left alone because Construct sets their progress, and a ruin keeps the look of its
    // fall.
    if (owner->HasStatus(kStatusDying) || !owner->GetValues().HasValue(VALUE_HITPOINTS) || !IsFinished() || m_IsSleeping)
        return;
    const int32_t h = owner->GetValues().GetFraction(VALUE_HITPOINTS) / kPercentScale;
    // Includes the limit itself, unlike BurnDownStep: at exactly 40 percent a building looks
    // damaged but loses nothing.
    if (h <= kDamagedPercent) {
        owner->RemoveShowStatus(1);
        owner->AddShowStatus(32);
        // Spreads 0 to 40 percent over the whole progress range: 40 gives 1.0 and 20 gives 0.5.
        owner->SetBuildProgress(static_cast<float>(h) * 0.025f);
    } else {
        owner->RemoveShowStatus(32);
        owner->AddShowStatus(1);
    }
}

// Pulls the building down on demand. An unfinished site first settles its cost with a negative
// percent taken from the work left: a counter of 60 makes it -60, and it shrinks towards zero as
// the site nears completion.
int32_t CPropertyBuilding::OnDemolish()
{
    if (!IsFinished())
        if (CPlayer* player = OwnerPlayer())
            player->PayPercent(BuildCosts(m_CostPerTick).costs, WrapNeg(m_BuildCounter));
    OnDestroy();
    return 0;
}

// Starts the fall and returns at once; the rest follows through the timers set at the end. The
// dying status makes further calls do nothing, so the counts, the accounting and the timers are
// not repeated.
int32_t CPropertyBuilding::OnDestroy()
{
    CHandle* owner = GetHandle();
    if (owner->HasStatus(kStatusDying))
        return 1;
    CHandleManager* hm = owner->GetHandleManager();
    const HID hid = owner->GetHID();
    if (hm)
        hm->Players().SetTriggerFlag(hid, 2, true);
    if (CHeightMap* map = hm ? hm->World().GetHeightMap() : nullptr)
        map->RemoveHID(hid);
    // Lets Construct register the height again if the building is rebuilt.
    m_HeightmapInserted = false;
    const HID attacker = owner->GetLastAttackerHID();
    if (hm && !HasMatchBits(kNoStatsBits) && !HasMatchBits(kSleeperBits)) {
        hm->GetEconomy().AddAccountingEvent(owner->GetHandleList(), kAccountLost, owner->GetTypeGUID());
        if (attacker != -1)
            hm->GetEconomy().AddAccountingEvent(HIDList(attacker), kAccountDestroyed, owner->GetTypeGUID());
    }
    // kFinished is still set here, since OnEndDestruction clears it later, so this tells a
    // standing building from a site and takes back exactly the counts each of them had made.
    if (IsFinished()) {
        owner->AddGuidCount(-1);
        if (CPlayer* player = OwnerPlayer()) {
            player->AddResource(RESOURCE_LIVINGSPACE_USED, -owner->GetValues().GetCurrent(VALUE_HOUSING));
            player->AddResource(RESOURCE_LIVINGSPACE, -owner->GetValues().GetCurrent(VALUE_LIVINGSPACE));
        }
    } else {
        // Without this flag StartBuild's count is not outstanding, and there is nothing to take
        // back.
        if (m_IsBuildBuilding)
            owner->AddMakingGuidCount(owner->GetTypeGUID(), -1);
        m_IsBuildBuilding = false;
    }
    if (hm && attacker != -1)
        hm->GetGuidGroups().AddBodyCount(HIDList(attacker), owner->GetTypeGUID(), 1);
    owner->SetStatus(kStatusDying, true);
    if (hm)
        hm->GetSelection().RemoveFromSelection(owner);
    owner->RefreshHudIfSelected(kHudRefreshDead);
    owner->SetSelectable(false);
    m_DyingCounter = 0;
    m_MoveTime = 0.0f;
    // The ruin goes back into the height map with its dying status set; OnFinallyDeath takes it
    // out.
    if (CHeightMap* map = hm ? hm->World().GetHeightMap() : nullptr)
        map->RegisterHandle(*owner, true);
    if (hm)
        hm->GetEconomy().Feedback().PlayActionSound3D(kFallSound, kFallSoundFlags, owner->GetWorldPos(owner->GetPos()),
                                                      owner->GetTypeGUID(), -1);
    if (m_IsExplode)
        AddTimer(kExplodeDelayMs, CMessageBlock(PMSG_BUILDING_EXPLODE, {}), false, kTimerGroup);
    // Set before the message below, so that work and hit-point messages arriving from here on are
    // ignored.
    m_IsDead = true;
    m_IsDying = true;
    owner->RemoveShowStatus(2);
    owner->SendMessage(CMessageBlock(PMSG_QUARTER_EMPTY, {}));
    if (hm && OwnerPlayer()) {
        CWorkerPool& pool = hm->GetEconomy().WorkerPool();
        pool.RemoveRepairingOrder(hid, owner->GetHandleList());
        pool.RemoveConstructingOrder(hid, owner->GetHandleList());
        pool.RemoveFireguardingOrder(hid, owner->GetHandleList());
    }
    m_IsDying = false;
    // Burn, two sinking movements, fire out, and the end: all by the building's own timers.
    AddTimer(100, CMessageBlock(PMSG_BUILDING_COLLAPSEMOVE, {-800, 300}), false, kTimerGroup);
    AddTimer(1300, CMessageBlock(PMSG_BUILDING_COLLAPSEMOVE, {-200, 2000}), false, kTimerGroup);
    AddTimer(100, CMessageBlock(PMSG_BUILDING_FIREOFF, {}), false, kTimerGroup);
    // These buildings end at 1300 ms, without waiting for the second movement to play out.
    const bool quick = HasMatchBits(kNoStatsBits) || HasMatchBits(kSleeperBits);
    AddTimer(quick ? 1300 : 4500, CMessageBlock(PMSG_BUILDING_ENDDESTRUCTION, {}), false, kTimerGroup);
    if (hm)
        hm->GetFog().AddTempView(FixedToInt(owner->GetPosX()), FixedToInt(owner->GetPosZ()), kFallViewSize,
                                 owner->GetHandleList(), kFallViewMs, false, kFallViewFlags);
    return 1;
}

int32_t CPropertyBuilding::OnExplode()
{
    CHandle* owner = GetHandle();
    owner->AddLinkedEffect(kExplosionEffect, Vector3(0.0f, 0.0f, 0.0f), -1);
    if (CHandleManager* hm = owner->GetHandleManager())
        hm->GetEconomy().Feedback().PlaySoundEvent3D("SFX_BUILDINGEXPLODE", owner->GetWorldPos(owner->GetPos()));
    owner->StartCameraShake(kExplosionShakeMs, kExplosionShakeStrength, 0);
    return 0;
}

// Begins one sinking movement, with the acceleration in parameter 0 and the milliseconds in
// parameter 1.
int32_t CPropertyBuilding::OnCollapseMove(CMessageBlock& msg)
{
    m_DyingCounter = msg.Param(1);
    // The second movement starts where the first ended as the step counted it, not where a
    // frame happened to show the ruin.
    const Vector3& at = GetHandle()->GetSimPosition();
    // Needs the time and acceleration of the previous movement, so it must run before both are
    // overwritten below. After 300 ms at -800 the new start lies 72 lower.
    const float height = m_MoveTime > 0.0f ? m_MoveStart[1] + m_MoveTime * m_MoveTime * m_Acceleration : at.y;
    m_MoveStart[0] = at.x;
    m_MoveStart[1] = height;
    m_MoveStart[2] = at.z;
    m_Acceleration = static_cast<float>(msg.Param(0));
    m_MoveTime = 0.0f;
    m_IsMoving = true;
    return 1;
}

void CPropertyBuilding::CollapseStep(int32_t ms)
{
    if (!m_IsMoving)
        return;
    // The last step is cut to what is left: with 50 ms remaining, a step of 100 adds 0.05 seconds.
    // m_MoveTime is kept after the end, for the next movement and for drawing.
    const int32_t dt = std::min(ms, m_DyingCounter);
    m_MoveTime += static_cast<float>(dt) * 0.001f;
    m_DyingCounter -= dt;
    if (m_DyingCounter <= 0)
        m_IsMoving = false;
}

void CPropertyBuilding::DoFrameTick(int32_t)
{
    // Between and after the movements m_MoveTime is above zero, so the ruin goes on being drawn at
    // the depth it reached.
    if (!m_IsDead || (!m_IsMoving && m_MoveTime <= 0.0f))
        return;
    CHandle* owner = GetHandle();
    // Only the drawn model sinks, between the step's count and the next.
    int32_t since = 0;
    // The time since the last step is limited to what the movement has left, so a late frame does
    // not draw the ruin deeper than the step will put it.
    if (const CHandleManager* hm = m_IsMoving ? owner->GetHandleManager() : nullptr)
        since = std::clamp(hm->Tick().GetSinceLastGameTick(owner), 0, m_DyingCounter);
    const float t = m_MoveTime + static_cast<float>(since) * 0.001f;
    owner->StoreShownPosition(Vector3(m_MoveStart[0], m_MoveStart[1] + t * t * m_Acceleration, m_MoveStart[2]));
    owner->UpdateWorldMatrix();
}

// Ends the fall. A part leaves the decision about removal to its master; a building without one,
// or whose master is gone, decides for itself.
int32_t CPropertyBuilding::OnEndDestruction()
{
    if (HasMatchBits(0x800003))
        SetGatePassage(false, true);
    SetPathBlocked(false, true);
    // A part of a building that still stands rises again as a site; a removed one never sees it.
    AddTimer(1000, CMessageBlock(PMSG_BUILDING_STARTBUILD, {0}), false, kTimerGroup);
    // Without kFinished, ForwardBuildTick offers this part work again.
    ClearMatchBits(kFinished);
    m_IsDying = false;
    CHandleManager* hm = GetHandle()->GetHandleManager();
    if (m_MasterBuilding != 0)
        if (CHandle* master = hm ? hm->GetHandle(m_MasterBuilding, false) : nullptr)
            return master->SendMessage(CMessageBlock(PMSG_BUILDING_FINALLYDEATH, {}));
    return OnFinallyDeath();
}

// Removes the building for good, or returns 1 and leaves everything in place while the master or a
// part still has hit points.
int32_t CPropertyBuilding::OnFinallyDeath()
{
    CHandle* owner = GetHandle();
    CHandleManager* hm = owner->GetHandleManager();
    if (!m_SlaveBuildings.IsEmpty()) {
        // A multi-part building goes only as a whole, once the master and every part are down.
        bool standing = owner->GetValues().GetFraction(VALUE_HITPOINTS) != 0;
        // The parts are collected first because each one, as it goes, sends
        // PMSG_BUILDING_DELETESLAVE back to this building while the second loop runs.
        std::vector<CHandle*> parts;
        for (HID hid : m_SlaveBuildings)
            if (CHandle* part = hm ? hm->GetHandle(hid, false) : nullptr) {
                standing = standing || part->GetValues().GetFraction(VALUE_HITPOINTS) != 0;
                parts.push_back(part);
            }
        if (standing)
            return 1;
        for (CHandle* part : parts)
            part->SendMessage(CMessageBlock(PMSG_BUILDING_FINALLYDEATH, {}));
    }
    // The code below goes on using owner, so it relies on the object outliving this call.
    if (hm)
        hm->KillHandle(owner->GetHID());
    // The ground is free for walkers and for a new building in this same step.
    SetPathBlocked(false, true);
    MarkBuildingGrid(false);
    if (CHeightMap* map = hm ? hm->World().GetHeightMap() : nullptr)
        map->RemoveHID(owner->GetHID());
    if (m_MasterBuilding != 0)
        if (CHandle* master = hm ? hm->GetHandle(m_MasterBuilding, false) : nullptr)
            master->SendMessage(CMessageBlock(PMSG_BUILDING_DELETESLAVE, {static_cast<int32_t>(owner->GetHID())}));
    if (m_UndergroundBuilding != 0)
        WakeSleeperBeneath();
    return 0;
}

// Finds the dead object of type m_UndergroundBuilding at this building's place, within the
// players' lists and without hit points, and wakes it.
void CPropertyBuilding::WakeSleeperBeneath()
{
    CHandle* owner = GetHandle();
    CSectorGrid* grid = owner->GetSectorGrid();
    if (!grid || !grid->IsInitialized())
        return;
    MatchRule rule;
    rule.m_Mode = MM_RETURN_DIED | MM_HL_PLAYERLIST | MM_ANDALL | MM_CHECKGUID;
    rule.m_Mode2 = MM2_NOHITPOINTS;
    rule.m_MatchGUID = m_UndergroundBuilding;
    // Within half a cell: the sleeper lies on the same spot.
    CHandle* sleeper = grid->FindNearest(CPoint2D(owner->GetPosX(), owner->GetPosZ()), rule, 2048,
                                         owner->GetHandleList(), Fixed(-1));
    // The search accepts dead objects, so it could return the building that has just fallen.
    if (sleeper && sleeper != owner)
        sleeper->SendMessage(CMessageBlock(PMSG_BUILDING_WAKEUP, {}));
}
