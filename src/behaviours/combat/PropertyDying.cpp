/*
 * Carries a unit from its death to the removal of its corpse. Die does the bookkeeping, starts the
 * fall, switches behaviours off and sets DYING_DYING; the next pass of DoGameTick tells the death
 * listeners and then queues the corpse's timers, or lets a swimmer sink at once. In DYING_SINKING
 * the body goes down tick by tick until m_DieCounter runs out and the handle is killed. Ghosts
 * leave this path early, inside Die. The bits in m_MatchInt hold the plague, ghost and robbing
 * state that the messages and SetPlague change.
 */
#include "behaviours/combat/PropertyDying.h"

#include "behaviours/combat/PestCloudParticle.h"
#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "engine/maths/Vector3.h"
#include "game/GameContext.h"
#include "game/GameFeedback.h"
#include "game/Player.h"
#include "objects/CounterUpgrades.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PlayerUpgrades.h"
#include "objects/PropertyIds.h"
#include "objects/SavegameChecks.h"
#include "path/GroupManager.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {
constexpr uint32_t kDyingKeyMatch = 170001;
constexpr uint32_t kDyingKeyDieAnim = 170002;
constexpr int32_t kDyingTimerGroup = 128;
constexpr float kDyingAnimSpeed = 128.0f;
constexpr int32_t kDyingLabelEnd = 1;
// Match bits (code = bits | 0x10).
constexpr int32_t kDyingCarrierBit = 0x800;
// Immunity blocks a new infection in SetPlague; the carrier bit above makes a living unit infected
// when its type values are read and keeps that infection from being cured.
constexpr int32_t kDyingImmuneBit = 0x2000;
constexpr int32_t kDyingInfectedBit = 0x1000;
constexpr int32_t kDyingGhostFlagBit = 0x100;
constexpr int32_t kDyingRobbableBit = 0x200;
constexpr int32_t kDyingNoPlagueCode = 0x20000;
constexpr int32_t kDyingUnluckyKind = 2;
constexpr int32_t kDyingCorpseCloudMs = 50000;
constexpr int32_t kDyingTriggerDied = 2;
constexpr int32_t kDyingAccountingDied = 6;
constexpr int32_t kDyingAccountingKilled = 4;
constexpr GUID kDyingBannerRewardLeader = 8010;
// The death cry: action id of the type's sound set and play flags.
constexpr int32_t kDyingSoundCry = 101;
constexpr int32_t kDyingSoundFlags = 67;
constexpr int32_t kDyingBannerReward = 50;
constexpr int32_t kDyingDeathViewSize = 8;
constexpr int32_t kDyingDeathViewMs = 10000;
constexpr int32_t kDyingDeathViewFlags = 3;
constexpr uint32_t kDyingCorpseStatus = 0x1000;
// Animal-behaviour code of game that is walked over like any corpse although it has meat.
constexpr int32_t kDyingAnimalIgnoredCode = 0x0214;
constexpr uint32_t kDyingShowSelectable = 2;
constexpr int32_t kDyingRotDelayMs = 30000;
constexpr int32_t kDyingSinkMs = 3000;
constexpr int32_t kDyingDrownMs = 7500;
// Speeds count per tick, while the two durations above run in milliseconds, so the depth reached
// depends on the tick length.
constexpr int32_t kDyingSinkSpeed = 1;
constexpr int32_t kDyingDrownSpeed = 3;
constexpr uint32_t kDyingCrewBits = 0x1000000 | 0x4000000;
// The rider's kind of animation list for a fall from the saddle; the sapper underground and the
// dust that rises where he dies.
constexpr int32_t kDyingRiderAnimKind = 8;
constexpr int32_t kDyingSapperUnderground = 0x0134;
const char* const kDyingSapperDust = "data/effects/einsturzstaubwolken.pef";
constexpr int32_t kDyingSapperDustMs = 3000;
// Behaviours a corpse keeps: walking (to lie where it fell), dying, edible animal, wall walking.
constexpr int32_t kDyingCorpseKeeps[] = {PROPERTY_WALKING, PROPERTY_DYING, PROPERTY_EDIBLE_ANIMAL, PROPERTY_PATTERN_WALKING};

bool DyingKeeps(int32_t id)
{
    for (int32_t k : kDyingCorpseKeeps)
        if (k == id)
            return true;
    return false;
}

void DyingItemName(char (&out)[16], char prefix, int32_t n) { std::snprintf(out, sizeof out, "%c%04d", prefix, n); }
} // namespace

bool CPropertyDying::SerializeMembers(CTextArchive& a)
{
    a.MemberInt("m_DieAnim", m_DieAnim, 0);
    a.MemberInt("m_DieCounter", m_DieCounter, 0);
    a.MemberInt("m_HideSpeed", m_HideSpeed, 0);
    if (a.BeginSection("m_Listeners", 0)) {
        char key[16];
        char value[16];
        int32_t count = static_cast<int32_t>(m_Listeners.size());
        a.MemberInt("mapsize", count, 0);
        if (a.IsLoading()) {
            m_Listeners.clear();
            for (int32_t n = 0; n < count; ++n) {
                DyingItemName(key, 'k', n);
                DyingItemName(value, 'v', n);
                // A count larger than the pairs really present ends the loop at the first missing
                // key or value; the listeners read so far stay.
                if (!a.HasMember(key) || !a.HasMember(value))
                    break;
                HID hid = HID_INVALID;
                CMessageBlock msg;
                a.MemberInt(key, hid, 0);
                a.Member(value, msg, 0);
                // A listener's reply is a plain message of the behaviours, never a record.
                if (!IsAddressCarryingMessage(msg.Id()))
                    m_Listeners[hid] = msg;
            }
        } else {
            int32_t n = 0;
            for (auto& [hid, msg] : m_Listeners) {
                HID k = hid;
                DyingItemName(key, 'k', n);
                DyingItemName(value, 'v', n);
                a.MemberInt(key, k, 0);
                a.Member(value, msg, 0);
                ++n;
            }
        }
        a.EndSection("m_Listeners");
    }
    a.MemberInt("m_RobEffectID", m_RobEffectID, 0);
    a.MemberInt("m_RobGold", m_RobGold, 0);
    a.MemberInt("m_Status", m_Status, 0);
    a.MemberInt("m_TimeLabel", m_TimeLabel, 0);
    a.MemberInt("m_PestParticleID", m_PestParticleID, 0);
    return true;
}

void CPropertyDying::ReadTypeValues(const CValueArray* values)
{
    if (values) {
        // An absent key leaves the current value alone, so the type values can be read again
        // without resetting it.
        if (values->Lookup(kDyingKeyMatch))
            m_MatchInt = values->GetInt(kDyingKeyMatch);
        if (values->Lookup(kDyingKeyDieAnim))
            m_DieAnim = values->GetInt(kDyingKeyDieAnim);
    }
    // The test for death keeps a corpse from catching the plague again, and the test of the
    // infected bit keeps a second reading from starting another cloud.
    if ((m_MatchInt & kDyingCarrierBit) && !(m_MatchInt & kDyingInfectedBit) && !m_Handle->HasStatus(STATUS_DIED))
        SetPlague(true, true, 1);
}

bool CPropertyDying::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}

// Works for corpses only: the body takes the colour of its new list if that list has a player, and
// otherwise keeps the old one.
void CPropertyDying::OnOwnerChange(HID, HID newHID)
{
    if (!m_Handle->HasStatus(STATUS_DIED) || !m_GameEngine)
        return;
    if (m_GameEngine->GetPlayer(HIDList(newHID)))
        m_Handle->SetColorID(HIDList(newHID));
}

std::string CPropertyDying::toString()
{
    char text[64];
    std::snprintf(text, sizeof text, "CPropertyDying, MatchBits %X", static_cast<unsigned>(m_MatchInt));
    return text;
}

// The order's success message is what will be sent at the death, and its target is the listener.
// An order without a message or an existing target still counts as handled, so a result of true
// does not prove that anything was stored.
bool CPropertyDying::OnOrder(const COrder& order)
{
    if (order.m_Msg.Id() != PMSG_DIE_SETDEATHLISTENER)
        return false;
    CHandleManager* hm = m_Handle->GetHandleManager();
    const HID listener = order.m_SuccessMsgTargetHID;
    if (!order.m_SuccessMsg || !hm || !hm->GetHandle(listener, false))
        return true;
    m_Listeners[listener] = *order.m_SuccessMsg;
    return true;
}

int32_t CPropertyDying::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_DIE:
        return Die(msg);
    case PMSG_DIE_STARTROT:
        m_Status = DYING_SINKING;
        m_DieCounter = kDyingSinkMs;
        m_HideSpeed = kDyingSinkSpeed;
        m_Handle->RemoveShowStatus(kDyingShowSelectable);
        EndRob();
        return 0;
    case PMSG_DIE_UNSETDEATHLISTENER:
        m_Listeners.erase(msg.Param(0));
        return 0;
    case PMSG_DIE_SETGHOSTFLAG:
        if (msg.Param(0) != 0)
            m_MatchInt |= kDyingGhostFlagBit;
        else
            m_MatchInt &= ~kDyingGhostFlagBit;
        return 1;
    case PMSG_DIE_ROBGOLD:
        msg.SetParam(0, m_RobGold);
        EndRob();
        return 0;
    case PMSG_DIE_ALLOWROB:
        if (m_RobGold != 0)
            m_MatchInt |= kDyingRobbableBit;
        return 0;
    case PMSG_DIE_RELEASECARRIER: {
        CHandle* mount = m_Handle->GetLinkedHandle();
        // The mount is looked up before this line because the lookup goes through the link. The
        // unit's own link is cut even when the mount is gone.
        m_Handle->SetLinkedHID(HID_INVALID);
        if (!mount)
            return 0;
        mount->SetStatus(STATUS_DONTCHANGEANIM, false);
        mount->AbortAllProperties();
        // TODO: the mount's movement group and behaviour settings are reset with the riding
        // behaviour.
        mount->SetStatus(STATUS_CARRIING, false);
        mount->SetLinkedHID(HID_INVALID);
        return 1;
    }
    case PMSG_DIE_INFECT: {
        // Three parameters are on, cloud and kind: {1, 0, 2} infects without a cloud. With another
        // count the first alone decides, and an infection gets a cloud and kind 1.
        const bool three = msg.Count() == 3;
        SetPlague(msg.Param(0) == 1, !three || msg.Param(1) == 1, three ? msg.Param(2) : 1);
        return 0;
    }
    // Shows the body at the end of its fall without playing it. This sets neither STATUS_DIED nor
    // m_Status, so no corpse timer follows.
    case PMSG_DIE_SHOWDEAD:
        m_Handle->AbortAllProperties();
        m_Handle->SetAnimationAt(m_DieAnim, m_Handle->GetAnimationLabelTime(m_DieAnim, kDyingLabelEnd), kDyingAnimSpeed, false,
                                 false, false);
        return 0;
    default:
        return -1;
    }
}

// A rider falls from the saddle, a swimmer goes under, a healer drops his work and a sapper
// dies underground: each its own way, the rest with the type's animation.
int32_t CPropertyDying::DeathAnimation()
{
    auto ask = [&](int32_t id, std::initializer_list<int32_t> params) {
        CMessageBlock question(id, params);
        return m_Handle->SendMessage(question);
    };
    if (m_Handle->HasStatus(STATUS_ISMOUNTED))
        return ask(PMSG_RIDING_GETANIM, {kDyingRiderAnimKind, 0});
    if (m_Handle->HasStatus(STATUS_ISMOUNTEDONBOAT))
        return ask(PMSG_RIDINGBOAT_GETANIM, {kDyingRiderAnimKind, 0});
    if (m_Handle->HasStatus(STATUS_SWIMMING))
        return ask(PMSG_SWIM_GETDIEANIM, {});
    if (m_Handle->HasStatus(STATUS_HEAL))
        return ask(PMSG_HEALING_DIE, {});
    if (m_Handle->HasProperty(PROPERTY_SAPPING, false) &&
        m_Handle->CheckMatchBits(kDyingSapperUnderground, MM2_NOHITPOINTS, false)) {
        // The dust is a side effect, so this method has to be called once per death.
        m_Handle->AddLinkedEffect(kDyingSapperDust, Vector3(0.0f, 0.0f, 0.0f), kDyingSapperDustMs);
        return ask(PMSG_SAPPING_GET_DIE_ANIM, {});
    }
    return m_DieAnim;
}

// A death message without parameters is the plain case, with trigger, statistics, experience,
// reward and cry; with parameters those are left out, while the body, the links and the body count
// are treated alike. The order matters: owner, killer and animation are read before the steps that
// change list, status and behaviours.
int32_t CPropertyDying::Die(CMessageBlock& msg)
{
    // Blocks a second death, which would repeat the statistics and start the fall again.
    if (m_Handle->HasStatus(STATUS_DIED))
        return 0;
    CHandleManager* hm = m_Handle->GetHandleManager();
    const HID own = m_Handle->GetHID();
    const int32_t list = m_Handle->GetHandleList();
    const HID killerHid = m_Handle->GetLastAttackerHID();
    CHandle* killer = hm && !IsNoHID(killerHid) ? hm->GetHandle(killerHid, false) : nullptr;
    if (msg.Count() == 0 && hm) {
        hm->Players().SetTriggerFlag(own, kDyingTriggerDied, true);
        hm->GetEconomy().AddAccountingEvent(list, kDyingAccountingDied, m_Handle->GetTypeGUID());
        if (!IsNoHID(killerHid)) {
            if (killer) {
                // Experience equals the victim's greatest hit points, not what was left of them: a
                // maximum of 120 gives 120.
                killer->AddExperience(m_Handle->GetValues().GetMax(VALUE_HITPOINTS));
                const HID leaderHid = killer->GetBannerLeaderHID();
                CHandle* leader = IsNoHID(leaderHid) ? nullptr : hm->GetHandle(leaderHid, false);
                if (leader && leader->GetTypeGUID() == kDyingBannerRewardLeader)
                    if (CPlayer* player = killer->GetPlayer())
                        player->AddResource(0, kDyingBannerReward);
            }
            // Uses the list inside the killer's HID, so the kill counts even when the killer
            // itself is gone.
            hm->GetEconomy().AddAccountingEvent(HIDList(killerHid), kDyingAccountingKilled, m_Handle->GetTypeGUID());
        }
    }
    m_Handle->SetStatus(STATUS_MASKED, false);
    if (hm)
        hm->GetFog().AddTempView(FixedToInt(m_Handle->GetPosX()), FixedToInt(m_Handle->GetPosZ()), kDyingDeathViewSize, list,
                        kDyingDeathViewMs, false, kDyingDeathViewFlags);
    if (msg.Count() == 0 && hm)
        hm->GetEconomy().Feedback().PlayActionSound3D(kDyingSoundCry, kDyingSoundFlags, m_Handle->GetWorldPos(m_Handle->GetPos()),
                                         m_Handle->GetDisplayGUID(), -1);
    m_Handle->SetSelectable(false);
    // A rider on a boat does not die here: the same message goes to the boat and its answer is
    // returned, before STATUS_DIED is set. With no linked boat the unit dies by itself below.
    if (m_Handle->HasStatus(STATUS_ISMOUNTEDONBOAT))
        if (CHandle* boat = m_Handle->GetLinkedHandle())
            return boat->SendMessage(msg);
    // Asked before AbortAllProperties, while the unit still has the states and behaviours that
    // choose the animation.
    const int32_t anim = DeathAnimation();
    // The dead leave their movement group first: the walk's abort forgets the group.
    m_Handle->GetHandleManager()->GetGroupManager().ReleaseUnit(m_Handle, own);
    m_Handle->AbortAllProperties();
    m_Handle->SetAnimation(anim, kDyingAnimSpeed, false, false, false);
    // TODO: the robbable gold follows a per-list flag of the handle manager that nothing sets
    // (no setter is known); until one does, no corpse holds gold.
    m_RobGold = 0;
    if (!m_Handle->HasProperty(PROPERTY_EDIBLE_ANIMAL, true) || m_Handle->CheckMatchBits(kDyingAnimalIgnoredCode)) {
        m_Handle->SetStatus(kDyingCorpseStatus, true);
        m_Handle->SetIgnoreRegion(m_Handle->GetPosX(), m_Handle->GetPosZ(), m_Handle->GetColRadius());
    }
    m_Handle->SetStatus(STATUS_DIED, true);
    if (hm)
        hm->GetUpgrades().CounterUpgrades().EndByInitiator(own);
    // A ghost does not become a corpse: this branch skips the change of list, the links and
    // DYING_DYING. DoGameTick would therefore not tell the listeners, so they are told here.
    if (m_Handle->HasProperty(PROPERTY_GHOST, true)) {
        m_Handle->SendMessage(CMessageBlock(PMSG_GHOST_ABORT, {}));
        if (hm)
            hm->GetGuidGroups().AddBodyCount(HIDList(killerHid), m_Handle->GetTypeGUID(), 1);
        // Loops over a copy, because switching a behaviour off may change the enabled list.
        for (int32_t id : CIntList(m_Handle->GetEnabledProperties()))
            if (id != PROPERTY_DYING && id != PROPERTY_GHOST)
                m_Handle->RequestPropertyEnable(id, false);
        NotifyDeathListeners();
        return 0;
    }
    if (m_MatchInt & kDyingCarrierBit) {
        SetPlague(false, true, 1);
        // This cloud is tied to the place and not to the handle, and is given 50000 ms.
        if (hm)
            hm->Services().AddParticle(std::make_unique<CPestCloudParticle>(hm, m_Handle->GetPos(), kDyingCorpseCloudMs), 0);
    }
    m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_ABORT, {}));
    m_Handle->SendMessage(CMessageBlock(PMSG_ATTACK_ABORT, {}));
    m_Handle->SendMessage(CMessageBlock(PMSG_QUARTER_EMPTY, {}));
    // The link has three meanings here: the engine of a crew member, the mount of a rider or, in
    // the last branch, the rider of a dead mount. The rider's link stays until
    // PMSG_DIE_RELEASECARRIER, which needs it to find the mount; the other two branches cut theirs
    // at once.
    if (CHandle* linked = m_Handle->GetLinkedHandle()) {
        if (m_Handle->HasStatus(kDyingCrewBits)) {
            linked->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_REMOVE_UNIT, {own}));
            m_Handle->SetLinkedHID(HID_INVALID);
        } else if (linked->HasStatus(STATUS_CARRIING)) {
            // The mount plays the same animation number as its rider and stays locked until the
            // timer at its end label frees it.
            linked->SetAnimation(anim, kDyingAnimSpeed, false, false, false);
            linked->SetStatus(STATUS_DONTCHANGEANIM, true);
            AddTimer(linked->GetAnimationLabelTime(anim, kDyingLabelEnd), CMessageBlock(PMSG_DIE_RELEASECARRIER, {}), false,
                     kDyingTimerGroup);
            m_Handle->SetStatus(STATUS_ISMOUNTED | STATUS_ISMOUNTEDONBOAT, false);
        } else {
            m_Handle->SetStatus(STATUS_CARRIING, false);
            linked->SendMessage(CMessageBlock(PMSG_RIDING_HORSE_DIED, {1}));
            linked->SetStatus(STATUS_ISMOUNTED | STATUS_ISMOUNTEDONBOAT, false);
            m_Handle->SetLinkedHID(HID_INVALID);
        }
    }
    if (hm) {
        hm->GetGuidGroups().AddBodyCount(HIDList(killerHid), m_Handle->GetTypeGUID(), 1);
        hm->ChangeHandleList(own, HANDLE_LIST_NEUTRAL);
    }
    m_Status = DYING_DYING;
    // Kept for StartCorpseTimers, which runs later and does not know which animation was chosen.
    m_TimeLabel = m_Handle->GetAnimationLabelTime(anim, kDyingLabelEnd);
    if (m_Handle->HasStatus(STATUS_QUARTERED))
        if (CHandle* building = m_Handle->GetQuarterParent())
            building->SendMessage(CMessageBlock(PMSG_QUARTER_DISQUARTER, {own}));
    for (int32_t id : CIntList(m_Handle->GetEnabledProperties()))
        if (!DyingKeeps(id))
            m_Handle->RequestPropertyEnable(id, false);
    return 0;
}

// Swapping the map out first means that a listener which adds or removes entries while being told
// does not disturb the loop, and that no entry is used twice.
void CPropertyDying::NotifyDeathListeners()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    std::map<HID, CMessageBlock> listeners;
    listeners.swap(m_Listeners);
    for (auto& [hid, msg] : listeners) {
        CHandle* listener = hm ? hm->GetHandle(hid, false) : nullptr;
        if (!listener)
            continue;
        // The first parameter is overwritten with the dead unit's HID; a message without
        // parameters goes out unchanged.
        if (msg.Count() > 0)
            msg.SetParam(0, m_Handle->GetHID());
        listener->SendMessage(msg);
    }
}

// An edible animal gets a different rot message, after at least 1500 ms: a fall of 900 ms waits
// 1500, one of 2400 waits 2400. Other corpses start to sink after 30000 ms, and gold, if there is
// some, can be taken once the fall has ended.
void CPropertyDying::StartCorpseTimers()
{
    if (m_Handle->HasProperty(PROPERTY_EDIBLE_ANIMAL, true)) {
        AddTimer(std::max(m_TimeLabel, 1500), CMessageBlock(PMSG_EDIBLEANIMAL_STARTROT, {}), false, kDyingTimerGroup);
        return;
    }
    AddTimer(kDyingRotDelayMs, CMessageBlock(PMSG_DIE_STARTROT, {}), false, kDyingTimerGroup);
    if (m_RobGold != 0)
        AddTimer(m_TimeLabel, CMessageBlock(PMSG_DIE_ALLOWROB, {}), false, kDyingTimerGroup);
}

void CPropertyDying::DoGameTick(int32_t ms)
{
    // Timers come first, so a PMSG_DIE_STARTROT that is due now already sinks the body in this
    // tick.
    ProcessEvents(ms);
    if (m_Status == DYING_DYING) {
        NotifyDeathListeners();
        if (m_Handle->HasStatus(STATUS_SWIMMING)) {
            m_Status = DYING_SINKING;
            m_DieCounter = kDyingDrownMs;
            m_HideSpeed = kDyingDrownSpeed;
        } else {
            StartCorpseTimers();
            m_Status = DYING_IDLE;
        }
    } else if (m_Status == DYING_SINKING) {
        CPoint3D pos = m_Handle->GetPos();
        CHandleManager* hm = m_Handle->GetHandleManager();
        // The corpse sinks in world units; the map height is in cells.
        const int32_t tile = hm ? std::max(1, hm->GetTileSize(1)) : 1;
        // With speed 1 and a tile size of 64 the body sinks 4096 / 64 = 64, a sixty-fourth of a
        // cell, per tick. The lower bound of 1 above keeps the divisor from being 0.
        pos.m_y = WrapSub(pos.m_y, IntToFixed(m_HideSpeed) / tile);
        m_Handle->SetPosition(pos, false, true);
        // One more than the tick's length is taken, so the counter falls even when ms is 0. At 100
        // ms per tick, 3000 runs out in the 30th tick, as 30 * 101 = 3030.
        m_DieCounter -= ms + 1;
        if (m_DieCounter <= 0) {
            // Set before KillHandle, because this behaviour belongs to the handle and must not be
            // touched afterwards.
            m_Status = DYING_IDLE;
            if (hm)
                hm->KillHandle(m_Handle->GetHID());
        }
    }
}

void CPropertyDying::EndRob()
{
    if (m_MatchInt & kDyingRobbableBit) {
        m_RobGold = 0;
        m_MatchInt &= ~kDyingRobbableBit;
    }
}

void CPropertyDying::SetPlague(bool on, bool withCloud, int32_t kind)
{
    if (m_Handle->CheckMatchBits(kDyingNoPlagueCode))
        return;
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (on) {
        // An infected unit is left as it is, so a second call adds no cloud, not even to an
        // infection that began without one.
        if (m_MatchInt & (kDyingInfectedBit | kDyingImmuneBit))
            return;
        m_MatchInt |= kDyingInfectedBit;
        if (!withCloud || !hm)
            return;
        StopPestCloud();
        // The cloud lives in the world's list (it decides, so it ticks and is saved there); the
        // unit keeps its link, which goes with the unit's other carried effects at its death.
        hm->Services().AddParticle(CPestCloudParticle::CPestCloudParticleOnUnit(hm, *m_Handle, CPestCloudParticle::UNIT_CLOUD_MS, kind), 0);
        m_PestParticleID = m_Handle->AddLinkedEffect(std::string(), Vector3(), -1);
        if (kind == kDyingUnluckyKind)
            hm->GetEconomy().Feedback().PlaySoundEvent3D("SFX_PECH2", m_Handle->GetWorldPos(m_Handle->GetPos()));
        return;
    }
    if ((m_MatchInt & kDyingInfectedBit) && !(m_MatchInt & kDyingCarrierBit)) {
        m_MatchInt &= ~kDyingInfectedBit;
        StopPestCloud();
    }
}

// Stops both halves of the cloud, the particle in the world's list and the unit's link to it.
// Without a cloud it just leaves the id at -1, which stands for no link.
void CPropertyDying::StopPestCloud()
{
    if (CHandleManager* hm = m_Handle->GetHandleManager())
        if (CPestCloudParticle* cloud = CPestCloudParticle::FindOnUnit(*hm, m_Handle->GetHID()))
            cloud->Stop();
    if (m_PestParticleID != -1)
        m_Handle->StopLinkedEffect(m_PestParticleID);
    m_PestParticleID = -1;
}

bool CPropertyDying::CheckLoaded(const CHandleManager& manager) const
{
    // Whoever asked to hear of the death: any object, gone since too.
    bool ok = CProperty::CheckLoaded(manager);
    // The call stands before && ok, so each listener is checked even after one has failed.
    for (const auto& [listener, message] : m_Listeners)
        ok = CheckLoadedHID(manager, m_Handle->GetHID(), "m_Listeners", listener, SavedKind::Any) && ok;
    return ok;
}
