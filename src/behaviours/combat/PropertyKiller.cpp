/*
 * Runs two special kills as chains of messages. A near kill issues a walking order, NearReached
 * starts the animation, and a timer leads to NearHit; a far kill issues an order, then FarReached
 * sets one timer for the shot and one for the end. The victim and the cost are stored at the start
 * and read again when the damage falls. While the animation plays, the unit's animation is locked
 * and its ordinary attack disabled, and RestoreState has to undo both on every way out.
 */
#include "behaviours/combat/PropertyKiller.h"

#include "behaviours/combat/AttackInfo.h"
#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameFeedback.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/ObjectEffects.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"

#include <cmath>

namespace {
constexpr uint32_t kKillerMatchValue = 380001;
constexpr uint32_t kKillerNearAnimValue = 380002;
constexpr uint32_t kKillerFarAnimValue = 380003;
constexpr uint32_t kKillerNearDamageValue = 380004;
constexpr uint32_t kKillerFarDamageValue = 380005;
// Abort removes pending hits and shots through this group.
constexpr int32_t kKillerTimerGroup = 128;
constexpr float kKillerAnimSpeed = 128.0f;
constexpr Fixed kKillerApproach = 2048;    // 0.5 cell
constexpr Fixed kKillerRunAway = 2 * 4096;  // 2.0 cells
constexpr int32_t kKillerAttackValue = 20;
constexpr int32_t kKillerNearSound = 6, kKillerShotSound = 1;
constexpr int32_t kKillerNearSoundFlags = 66, kKillerShotSoundFlags = 3;
constexpr const char* kKillerMuzzle = "gun01";
constexpr const char* kKillerShotEffect = "data/effects/normaler_schuss.pef";
} // namespace

bool CPropertyKiller::Init(const CValueArray* values, int32_t, bool)
{
    // Without type values the animations and damages keep their defaults of 0.
    if (!values)
        return true;
    StoreMatchInt(values->GetInt(kKillerMatchValue));
    m_KillNearAnim = values->GetInt(kKillerNearAnimValue);
    m_KillFarAnim = values->GetInt(kKillerFarAnimValue);
    m_KillNearDamage = values->GetInt(kKillerNearDamageValue);
    m_KillFarDamage = values->GetInt(kKillerFarDamageValue);
    return true;
}

int32_t CPropertyKiller::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_KILLER_KILLNEAR:
        // Both the victim and the cost GUID are needed; a shorter message is accepted but does
        // nothing.
        if (msg.Count() >= 2)
            KillNear(msg.Param(0), msg.Param(1));
        return 0;
    case PMSG_KILLER_NEARREACHED:
        NearReached();
        return 0;
    case PMSG_KILLER_NEARHIT:
        NearHit();
        return 0;
    case PMSG_KILLER_KILLFAR:
        if (msg.Count() >= 2)
            KillFar(msg.Param(0), msg.Param(1));
        return 0;
    case PMSG_KILLER_FARSHOT:
        FarShot();
        return 0;
    case PMSG_KILLER_FAREND:
        RestoreState();
        return 0;
    case PMSG_KILLER_FARREACHED:
        FarReached();
        return 0;
    default:
        return -1;
    }
}

// Frees the unit first, then drops the timers, so that no blow or shot follows a cancelled kill.
bool CPropertyKiller::Abort()
{
    RestoreState();
    RemoveEvents(kKillerTimerGroup);
    return true;
}

// Undoes what NearReached and FarReached set. The attack behaviour is switched on again only if
// the unit has one.
void CPropertyKiller::RestoreState()
{
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, false);
    if (m_Handle->GetProperty(PROPERTY_ATTACK))
        m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, true);
}

// Besides testing, this stores the cost in m_ExtraEnergy for Hit to charge later. The cost is
// looked up for the owner's player; without data it is 0. With a cost of 50, an energy of 50 is
// enough and 49 is not.
bool CPropertyKiller::CheckEnergy(GUID costGuid)
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    const CValueArray* data = hm ? hm->GetConfigStore().GetConfigData(m_Handle->GetHandleList(), costGuid) : nullptr;
    m_ExtraEnergy = data ? data->GetInt(VALUE_EXTRAENERGY) : 0;
    return m_Handle->GetValues().GetCurrent(VALUE_EXTRAENERGY) >= m_ExtraEnergy;
}

void CPropertyKiller::Hit(CHandle& victim, int32_t damage)
{
    CAttackInfo attack;
    attack.FromAttacker(m_Handle, kKillerAttackValue);
    // Damage travels as negative points: a damage of 80 is sent as -80.
    attack.SetAttackPoints(-damage);
    victim.SendMessage(attack.ToHitMessage());
    m_Handle->GetValues().AddCurrent(VALUE_EXTRAENERGY, -m_ExtraEnergy);
}

void CPropertyKiller::KillNear(HID victim, GUID costGuid)
{
    if (!CheckEnergy(costGuid))
        return;
    // The target is set after the energy test, so a refused kill leaves the previous target alone.
    m_TargetHID = victim;
    // The same message fills both reply slots of the order, so NearReached can't take its arrival
    // as proof that the victim is close.
    const CMessageBlock reached(PMSG_KILLER_NEARREACHED, {});
    m_Handle->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO_UNIT, {victim, 0, kKillerApproach, 0, -1, 1, 0, 0}), reached,
                                m_Handle->GetHID(), reached, m_Handle->GetHID()));
}

// All tests come before the lock is set, so the early returns have nothing to restore.
void CPropertyKiller::NearReached()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    CHandle* victim = hm && m_TargetHID ? hm->GetHandle(m_TargetHID, false) : nullptr;
    if (!victim)
        return;
    // The walk aims for half a cell, but the victim may have moved on. A distance of 8192 still
    // counts, 8193 gives up.
    if (m_Handle->GetDistanceToHandle(*victim) > kKillerRunAway) {
        LogDebug("Opfer weggerannt\n");
        return;
    }
    if (m_Handle->HasStatus(STATUS_SWIMMING))
        return;
    m_Handle->SetAnimation(m_KillNearAnim, kKillerAnimSpeed, false, true, false);
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, true);
    m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, false);
    hm->GetEconomy().Feedback().PlayActionSound3D(kKillerNearSound, kKillerNearSoundFlags,
                                                  m_Handle->GetWorldPos(m_Handle->GetPos()), m_Handle->GetTypeGUID(), -1);
    // The blow falls at label 1 of the animation, and NearHit also ends the lock.
    AddTimer(m_Handle->GetAnimationLabelTime(m_KillNearAnim, 1), CMessageBlock(PMSG_KILLER_NEARHIT, {}), false,
             kKillerTimerGroup);
}

void CPropertyKiller::NearHit()
{
    // Restoring comes first, so the unit is freed even when the victim has died. In that case Hit
    // is not reached and no energy is spent.
    RestoreState();
    CHandleManager* hm = m_Handle->GetHandleManager();
    CHandle* victim = hm && m_TargetHID ? hm->GetHandle(m_TargetHID, true) : nullptr;
    if (!victim) {
        LogDebug("Opfer gestorben...\n");
        return;
    }
    Hit(*victim, m_KillNearDamage);
}

void CPropertyKiller::KillFar(HID victim, GUID costGuid)
{
    if (m_Handle->HasStatus(STATUS_SWIMMING))
        return;
    m_TargetHID = victim;
    CHandleManager* hm = m_Handle->GetHandleManager();
    CHandle* target = hm && victim ? hm->GetHandle(victim, false) : nullptr;
    if (!target || !CheckEnergy(costGuid))
        return;
    const CMessageBlock reached(PMSG_KILLER_FARREACHED, {});
    // The order takes the owner's own position as its first point and the victim's position at
    // this moment as its second.
    m_Handle->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO, {m_Handle->GetPosX(), m_Handle->GetPosZ(), -1, target->GetPosX(),
                                                                   target->GetPosZ(), -1, 1}),
                                reached, m_Handle->GetHID(), reached, m_Handle->GetHID()));
}

void CPropertyKiller::FarReached()
{
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, true);
    m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, false);
    m_Handle->SetAnimation(m_KillFarAnim, kKillerAnimSpeed, false, true, false);
    // Two timers from one animation: the shot at label 3, the release at label 1. FarShot leaves
    // the lock in place when it hits, so the second timer is needed to free the unit.
    AddTimer(m_Handle->GetAnimationLabelTime(m_KillFarAnim, 3), CMessageBlock(PMSG_KILLER_FARSHOT, {}), false, kKillerTimerGroup);
    AddTimer(m_Handle->GetAnimationLabelTime(m_KillFarAnim, 1), CMessageBlock(PMSG_KILLER_FAREND, {}), false, kKillerTimerGroup);
}

void CPropertyKiller::FarShot()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    CHandle* victim = hm && m_TargetHID ? hm->GetHandle(m_TargetHID, true) : nullptr;
    if (!victim) {
        LogDebug("Ziel ist dead\n");
        // Abort frees the unit at once and also removes the end timer still waiting. No shot is
        // shown and no energy is charged.
        Abort();
        return;
    }
    Vector3 dummy;
    m_Handle->GetDummyPosition(kKillerMuzzle, dummy);
    // The muzzle point is relative to the unit, so it is turned by the unit's heading before the
    // world position is added. At a quarter turn (c = 0, s = 1) an offset of (0, 1.5, 2) becomes
    // (2, 1.5, 0).
    const float c = std::cos(m_Handle->GetYRot()), s = std::sin(m_Handle->GetYRot());
    const Vector3 base = m_Handle->GetWorldPos(m_Handle->GetPos());
    const Vector3 muzzle(base.x + dummy.x * c + dummy.z * s, base.y + dummy.y, base.z - dummy.x * s + dummy.z * c);
    hm->GetEconomy().Feedback().PlayActionSound3D(kKillerShotSound, kKillerShotSoundFlags, muzzle, m_Handle->GetTypeGUID(), -1);
    // The linked effect gets the unturned offset, unlike the sound, which needs the world
    // position.
    m_Handle->AddLinkedEffect(kKillerShotEffect, dummy, -1);
    CPoint3D impact;
    victim->GetHitZonePos(m_Handle->GetPos(), impact);
    // Blood is optional: without an effects object the damage below is still dealt.
    if (IObjectEffects* effects = GetObjectEffects())
        effects->StartBloodAt(victim->GetWorldPos(impact));
    Hit(*victim, m_KillFarDamage);
}

// The target and the cost are saved beside the type's values, because a later hit or shot reads
// both.
bool CPropertyKiller::SerializeMembers(CTextArchive& a)
{
    a.MemberInt("m_KillNearAnim", m_KillNearAnim, 0);
    a.MemberInt("m_KillFarAnim", m_KillFarAnim, 0);
    a.MemberInt("m_TargetHID", m_TargetHID, 0);
    a.MemberInt("m_ExtraEnergy", m_ExtraEnergy, 0);
    a.MemberInt("m_KillNearDamage", m_KillNearDamage, 0);
    a.MemberInt("m_KillFarDamage", m_KillFarDamage, 0);
    return true;
}
