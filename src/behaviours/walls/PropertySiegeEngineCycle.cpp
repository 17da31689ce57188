// The siege engine's assembly (wagon, intermediate stages, assembled, taken apart), its siege
// at a wall piece and its game tick.
#include "behaviours/walls/PropertySiegeEngine.h"

#include "core/Logger.h"
#include "game/GameContext.h"
#include "game/GameFeedback.h"
#include "game/Player.h"
#include "objects/AttackModeMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"
#include "world/SectorGrid.h"

namespace {
// Assembly, dismantling and siege timers share this group, so one ClearEvents drops whichever step
// is pending.
constexpr int32_t kCycleTimerGroup = 128;
constexpr int32_t kCycleStepMs = 1000;
constexpr float kCycleAnimSpeed = 128.0f;
constexpr int32_t kCycleStartLabel = 1;
constexpr int32_t kCycleWallPieceIntact = 0x429;
constexpr uint32_t kCycleWagonShowStatus = 2;
constexpr uint32_t kCycleRaisingShowStatus = 4, kCycleRaisedShowStatus = 3;
// From the start value 0.1 in steps of 0.01 a ladder needs about 90 ticks to reach full progress.
constexpr float kCycleLadderProgressStep = 0.01f;
constexpr float kCycleLadderProgressStart = 0.1f;
constexpr int32_t kCycleBurningPercent = 24;
constexpr int32_t kCycleHudCrew = 4, kCycleHudStage = 512;
constexpr int32_t kCycleNormalSpeed = 50;
constexpr int32_t kCycleKindSiegeTower = 0, kCycleKindStormLadder = 1;
constexpr int32_t kCycleComputerPlayer = 2;
} // namespace

// Counts the seconds of unfolding in m_AssembleStage. From stage 0 the calls see 0, 1, 2 and 3:
// the first three set the next timer, the fourth resets the stage to 0 and finishes in
// BecomeWagon. A stage outside 0 to 3 is still raised by one, but starts nothing.
void CPropertySiegeEngine::WagonStep()
{
    const int32_t s = m_AssembleStage;
    m_AssembleStage = s + 1;
    if (s < 0 || s > 3)
        return;
    if (s < 3) {
        // The unfolding wagon's meshes come with the multi-head model parts.
        AddTimer(kCycleStepMs, CMessageBlock(PMSG_SIEGEENGINE_WAGON_STEP, {}), false, kCycleTimerGroup);
        return;
    }
    m_AssembleStage = 0;
    BecomeWagon(false);
}

// Common end of WagonStep and DismantleStep. keepRadii leaves out the message with -1; a forced
// Dismantle passes true because it has already sent that message itself.
void CPropertySiegeEngine::BecomeWagon(bool keepRadii)
{
    m_Handle->AddShowStatus(kCycleWagonShowStatus);
    m_Handle->RequestPropertyEnable(PROPERTY_MULTI_HEAD, true);
    if (!m_Handle->HasProperty(PROPERTY_MULTI_HEAD, true)) {
        // Without model parts the engine stays one model: it is a wagon by its stage alone.
        m_IsBusy = false;
        UpdateMessageFilter(0);
        if (CHandleManager* manager = m_Handle->GetHandleManager())
            manager->Services().UpdateActiveTargets();
        m_Handle->RefreshHudIfSelected(kCycleHudStage);
        return;
    }
    m_Handle->SendMessage(CMessageBlock(PMSG_STAND_SHOW_STAND_ANIM, {1}));
    // DoGameTick counts this down and sends a follow-up message at zero. When a timer in
    // ProcessEvents leads here, the count drops to 1 in the same tick and to 0 in the next.
    m_ShowMultiPartCountdown = 2;
    UpdateMessageFilter(0);
    m_IsBusy = false;
    if (!keepRadii)
        m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_SETPPHANDLE_NXN, {-1}));
    if (CHandleManager* manager = m_Handle->GetHandleManager())
        manager->Services().UpdateActiveTargets();
    m_Handle->RefreshHudIfSelected(kCycleHudStage);
}

// Without a grid, or when the handle reports a negative plane, the answer is false, so callers
// treat an unknown place as allowed.
bool CPropertySiegeEngine::StandsOnForbiddenPlace() const
{
    const CSectorGrid* grid = m_Handle->GetSectorGrid();
    if (!grid)
        return false;
    CMessageBlock plane(PMSG_PTTOPT_GETPPHANDLE_1X1, {});
    const int32_t p = m_Handle->SendMessage(plane);
    return p >= 0 && grid->GetStaticCostForUnit(m_Handle->GetPos().m_x, m_Handle->GetPos().m_z, m_Handle, p) > 0;
}

// Starts assembly; an engine already assembled goes through again only while it is on a wall. A
// storm ladder is raised tick by tick in DoGameTick, the other kinds by timed calls of
// AssembleStep.
void CPropertySiegeEngine::Assemble()
{
    const bool onWall = m_Handle->HasStatus(STATUS_ONWALL);
    if (m_AssembleStage >= kStageAssembled && !onWall)
        return;
    m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_SETPPHANDLE_NXN, {-2}));
    const CPlayer* player = m_Handle->GetPlayer();
    if (player && player->GetType() == kCycleComputerPlayer && !onWall && StandsOnForbiddenPlace()) {
        // A computer player's engine first moves off the blocked cell, then assembles.
        m_Handle->QueueOrder(COrder(CMessageBlock(PMSG_PTTOPT_CHECKPOS, {}), CMessageBlock(PMSG_SIEGEENGINE_ASSEMBLE, {}),
                                    m_Handle->GetHID(), std::nullopt, HID_INVALID),
                             true);
        return;
    }
    // A pending step of an unfinished dismantling must go first, or two timer chains would push
    // m_AssembleStage in opposite directions.
    ClearEvents(kCycleTimerGroup);
    m_Handle->RequestPropertyEnable(PROPERTY_MULTI_HEAD, false);
    m_IsBusy = true;
    UpdateMessageFilter(1);
    if (GetKind() == kCycleKindStormLadder) {
        m_Handle->AddShowStatus(kCycleRaisingShowStatus);
        m_Handle->SetBuildProgress(kCycleLadderProgressStart);
        return;
    }
    AssembleStep(false);
}

// Moves the engine one stage on, or with loading true re-applies the stage it already has, without
// raising it or setting a timer. Stages 1 to 3 only wait, so an engine starting at 0 spends three
// seconds in them before it is completed.
void CPropertySiegeEngine::AssembleStep(bool loading)
{
    if (!loading)
        ++m_AssembleStage;
    if (m_AssembleStage >= 1 && m_AssembleStage <= 3) {
        LogDebug("Aufbaustufe = %d\n", m_AssembleStage);
        if (!loading)
            AddTimer(kCycleStepMs, CMessageBlock(PMSG_SIEGEENGINE_ASSEMBLE_STEP, {}), false, kCycleTimerGroup);
        return;
    }
    if (m_AssembleStage != kStageAssembled)
        return;
    m_Handle->AddShowStatus(kCycleWagonShowStatus);
    m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, true);
    SetBits(kAssembled, true);
    m_Handle->SendMessage(CMessageBlock(PMSG_STAND_SHOW_STAND_ANIM, {1}));
    m_IsBusy = false;
    m_Handle->SendMessage(CMessageBlock(PMSG_SHOOTPROJECTILE_SETMAINOBJECT, {}));
    m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_SETMORALE, {kCycleNormalSpeed, 1}));
    UpdateMessageFilter(HasBits(kSiegeRunning) ? 3 : 0);
    if (CHandleManager* manager = m_Handle->GetHandleManager())
        manager->Services().UpdateActiveTargets();
    m_Handle->RefreshHudIfSelected(kCycleHudStage);
    if (!loading)
        LogDebug("Belagerungsmaschine aufgebaut\n");
}

// Unforced, the engine goes back one stage per second: from 4 through 3, 2 and 1, with the wagon
// at 0. Forced, it skips the stages and halves its collision radius; DoGameTick forces only an
// assembled engine, so its halving happens once per assembly.
void CPropertySiegeEngine::Dismantle(bool forced)
{
    if (!forced && m_AssembleStage <= 0)
        return;
    ClearEvents(kCycleTimerGroup);
    if (forced) {
        m_AssembleStage = 0;
        m_Handle->SetColRadius(m_Handle->GetColRadius() / 2);
        m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_SETPPHANDLE_NXN, {-1}));
    }
    Unload(0);
    // An engine with this bit only puts its crew off: the stage and the attack property stay as
    // they are.
    if (!forced && HasBits(kWorksUnassembled))
        return;
    m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, false);
    SetBits(kAssembled, false);
    m_IsBusy = true;
    DismantleStep(forced);
}

void CPropertySiegeEngine::DismantleStep(bool forced)
{
    if (!forced)
        --m_AssembleStage;
    if (m_AssembleStage <= 0) {
        m_AssembleStage = 0;
        SetBits(kAssembled, false);
        BecomeWagon(forced);
        if (!forced)
            LogDebug("Belagerungsmaschine abgebaut\n");
        return;
    }
    if (!forced && m_AssembleStage <= 3)
        AddTimer(kCycleStepMs, CMessageBlock(PMSG_SIEGEENGINE_DISMANTLE_STEP, {}), false, kCycleTimerGroup);
}

bool CPropertySiegeEngine::TargetIsIntact() const
{
    const CHandle* target = Unit(m_AimHID);
    return target && target->CheckMatchBits(kCycleWallPieceIntact);
}

// Lets a timer start SiegeLoop when the start animation reaches its label. The target is stored
// before it is checked: for a tower or ladder, DoGameTick finds a target that is not intact and
// clears it through StopSiege.
void CPropertySiegeEngine::Aim(int32_t target)
{
    m_AimHID = target;
    const int32_t anim = m_SiegeStartAnim.Get(0);
    const int32_t d = m_Handle->GetAnimationLabelTime(anim, kCycleStartLabel);
    if (!TargetIsIntact())
        return;
    // A start animation without its label (or no model to play it) starts the siege at once:
    // the engine would otherwise stand aimed for ever.
    if (d > 0) {
        m_Handle->SetAnimation(anim, kCycleAnimSpeed, true, true, false);
        m_Handle->SetStatus(STATUS_DONTCHANGEANIM, true);
    }
    // Even without an animation the start goes through a timer, of 1 ms, so it can still be
    // cancelled with the group.
    AddTimer(d > 0 ? d : 1, CMessageBlock(PMSG_SIEGEENGINE_SIEGE_LOOP, {}), false, kCycleTimerGroup);
    m_IsBusy = true;
    if (GetKind() == kCycleKindSiegeTower)
        UpdateMessageFilter(3);
    CrewPlay(m_SiegeStartAnim);
    LogDebug("Belagerungsmaschine zielt auf %d\n", target);
}

// Sets the engine upright, reports it to the wall piece and unloads the crew. The docking message
// has its counterpart in StopSiege, so m_AimHID must not change in between.
void CPropertySiegeEngine::SiegeLoop()
{
    SetBits(kSiegeRunning, true);
    m_Handle->SetXRot(0.0f);
    m_Handle->SetZRot(0.0f);
    m_Handle->UpdateWorldMatrix();
    m_IsBusy = false;
    const int32_t kind = GetKind();
    CHandleManager* manager = m_Handle->GetHandleManager();
    if (kind == kCycleKindSiegeTower || kind == kCycleKindStormLadder)
        if (CHandle* target = Unit(m_AimHID))
            target->SendMessage(CMessageBlock(PMSG_PATTERN_ADD_DOCKED, {static_cast<int32_t>(m_Handle->GetHID())}));
    if (kind == kCycleKindSiegeTower) {
        // Noted before Unload, because the selection below needs a crew member after the crew has
        // left the engine.
        const int32_t first = m_CrewHIDs.empty() ? 0 : m_CrewHIDs.front();
        Unload(0);
        // The selection passes to the crew only from a tower the player had selected: another
        // player's tower docking must not pick that player's units for this one.
        if (manager && manager->GetSelection().RemoveFromSelection(m_Handle) && !IsFree(first))
            manager->GetSelection().SelectHandleByHID(HID(first));
    } else if (kind == kCycleKindStormLadder) {
        Unload(1);
    }
    LogDebug("Belagerung l\xE4" "uft gegen %d\n", m_AimHID);
    m_Handle->RefreshHudIfSelected(kCycleHudCrew);
}

// Ends a siege, or an aim that has not become one yet. The wall piece to undock from is looked up
// through m_AimHID, so that is cleared last. With it and kSiegeRunning cleared, DoGameTick does
// not come here again.
void CPropertySiegeEngine::StopSiege()
{
    SetBits(kSiegeRunning, false);
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, false);
    const int32_t kind = GetKind();
    if (kind == kCycleKindSiegeTower || kind == kCycleKindStormLadder) {
        if (CHandle* target = Unit(m_AimHID))
            target->SendMessage(CMessageBlock(PMSG_PATTERN_REMOVE_DOCKED, {static_cast<int32_t>(m_Handle->GetHID())}));
        if (HasBits(kCrewComplete))
            UpdateMessageFilter(0);
    }
    // Whoever stands on the engine and not on the wall has nothing left under its feet.
    CIntList users;
    // The list is emptied before any message goes out, so a unit that reacts by leaving the engine
    // cannot change the list being walked.
    std::swap(users, m_users);
    for (int32_t hid : users)
        if (CHandle* unit = Unit(hid)) {
            if (unit->HasStatus(STATUS_ONWALL)) {
                unit->SendMessage(CMessageBlock(PMSG_PATTERNWALKING_FALL, {}));
            } else {
                unit->SendMessage(CMessageBlock(PMSG_DIE_SHOWDEAD, {}));
                unit->SendMessage(CMessageBlock(PMSG_DIE, {}));
            }
        }
    m_AimHID = 0;
}

void CPropertySiegeEngine::DoGameTick(int32_t ms)
{
    if (m_AttackModeCountdown > 0 && --m_AttackModeCountdown == 0 && m_FirstUnitAttackmode >= 0)
        SendFightMode(*m_Handle, m_FirstUnitAttackmode, false);
    if (m_Handle->HasStatus(STATUS_MOVE))
        PlaceAllUnits();
    else if (GetCrewCount() == 0 && !HasBits(kSiegeRunning) && !m_Handle->HasStatus(STATUS_DIED) && m_NoCrewAnim.Get(0) != 0)
        m_Handle->SetAnimation(m_NoCrewAnim.Get(0), kCycleAnimSpeed, false, true, false);
    ProcessEvents(ms);
    if (m_ShowMultiPartCountdown > 0 && --m_ShowMultiPartCountdown == 0)
        m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_SETMORALE, {kCycleNormalSpeed, 1}));
    // AssembleStep requests the attack property whatever the state of the crew; an engine whose
    // crew is incomplete loses it again here.
    if (!HasBits(kCrewComplete) && m_Handle->HasProperty(PROPERTY_ATTACK, false))
        m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, false);
    if (m_Handle->GetFireStatus() > kCycleBurningPercent && !HasBits(kEmpty))
        Unload(0);
    if (m_Handle->GetShowStatusWord() & kCycleRaisingShowStatus) {
        m_Handle->SetBuildProgress(m_Handle->GetBuildProgress() + kCycleLadderProgressStep);
        if (m_Handle->GetBuildProgress() >= 1.0f) {
            m_Handle->SetShowStatus(kCycleRaisedShowStatus);
            // AssembleStep raises the stage first, so 3 becomes 4 and passes the waiting stages at
            // once. The new show status 3 lacks the bit 4 tested above, which ends the raising.
            m_AssembleStage = 3;
            AssembleStep(false);
        }
    }
    const int32_t kind = GetKind();
    if ((m_AimHID != 0 || HasBits(kSiegeRunning)) && (kind == kCycleKindSiegeTower || kind == kCycleKindStormLadder) &&
        !TargetIsIntact()) {
        // A start timer may still be pending if the target falls while the engine aims; left alone
        // it would run SiegeLoop after StopSiege, with no target.
        ClearEvents(kCycleTimerGroup);
        StopSiege();
    }
    if (m_Handle->HasStatus(STATUS_DIED) || m_Handle->HasStatus(STATUS_ONWALL) || m_AssembleStage != kStageAssembled)
        return;
    CMessageBlock canMove(PMSG_PTTOPT_GETCANMOVE, {});
    if (m_Handle->SendMessage(canMove) == 1)
        return;
    // Dismantle sets the stage to 0, so the sound and the forced dismantling are not repeated in
    // the next tick.
    if (StandsOnForbiddenPlace()) {
        if (CHandleManager* manager = m_Handle->GetHandleManager())
            manager->GetEconomy().Feedback().PlaySoundEvent3D("SFX_WRONGPLACE", m_Handle->GetWorldPos(m_Handle->GetPos()));
        Dismantle(true);
    }
}
