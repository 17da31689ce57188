/*
 * Drives a ghost through the states held in m_Status: idle, appearing, fading and sucking.
 * Messages start the appearance and the fade, an order starts the suction, and DoGameTick moves
 * the running state on. The appearance ends with a timer message that makes the ghost idle and
 * selectable, and the fade ends with its death and removal. Suction lasts for a single tick, after
 * which the attack is reported as done and a new order is needed for the next one.
 */
#include "behaviours/combat/PropertyGhost.h"

#include "behaviours/combat/AttackInfo.h"
#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"
#include "objects/VisualProxy.h"

namespace {
constexpr uint32_t kGhostAppearAnimValue = 280001;
constexpr int32_t kGhostSpiritTimerGroup = 128;
constexpr float kGhostSpiritAnimSpeed = 128.0f;
constexpr int32_t kGhostAttackValue = 20;
} // namespace

bool CPropertyGhost::Init(const CValueArray* values, int32_t, bool)
{
    m_FadeStep = 4096;
    m_AlphaStep = 0.03f;
    m_AppearEffectName = "data/effects/Geist_erscheinen.pef";
    m_DisappearEffectName = "data/effects/Geist_verschwinden.pef";
    m_SuckEffectName = "data/effects/Geist_angriff.pef";
    m_SuckEffectDummy = "saugen01";
    m_AppearAnim = values ? values->GetInt(kGhostAppearAnimValue) : 0;
    return true;
}

int32_t CPropertyGhost::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_GHOST_APPEAR:
        Appear();
        return 1;
    case PMSG_GHOST_ABORT:
        FadeOut();
        return 1;
    case PMSG_GHOST_APPEARED:
        // Sent by the timer that Appear queued; from here on the ghost can be selected and its
        // animation may change again.
        m_Status = GHOST_IDLE;
        m_Handle->SetSelectable(true);
        m_Handle->SetStatus(STATUS_DONTCHANGEANIM, false);
        return 1;
    case PMSG_GHOST_STOPSUCK:
        StopSuck();
        return 1;
    default:
        // The suction is an order only.
        return -1;
    }
}

bool CPropertyGhost::OnOrder(const COrder& order)
{
    if (order.m_Msg.Id() != PMSG_GHOST_SUCKENERGY) {
        // HandleMessage wants a message it may alter, and the order is const, so it gets a copy.
        // Its -1 for an unknown message turns into a refused order.
        CMessageBlock msg = order.m_Msg;
        return HandleMessage(msg) != -1;
    }
    // Stored before the checks, because the refusal of a building below already sends the fault
    // message.
    SetSuccessMessage(order);
    SetFaultMessage(order);
    CHandleManager* hm = m_Handle->GetHandleManager();
    const HID t = order.m_Msg.Count() > 0 ? order.m_Msg.Param(0) : 0;
    CHandle* target = hm && t ? hm->GetHandle(t, false) : nullptr;
    if (m_Handle->GetValues().GetCurrent(VALUE_HITPOINTS) <= 0 || !target)
        return false;
    if (target->GetProperty(PROPERTY_BUILDING)) {
        SendFaultMessage();
        return false;
    }
    m_TargetHID = t;
    m_Status = GHOST_SUCKING;
    // Each attack is a new order, so an effect that is still running is kept; otherwise every
    // order would add another one on top.
    if (m_SuckEffectID >= 0 && m_Handle->HasLinkedEffect(m_SuckEffectID))
        return true;
    Vector3 mouth;
    m_Handle->GetDummyPosition(m_SuckEffectDummy, mouth);
    m_SuckEffectID = m_Handle->AddLinkedEffect(m_SuckEffectName, mouth, -1);
    return true;
}

void CPropertyGhost::Appear()
{
    m_Handle->SetAnimation(m_AppearAnim, kGhostSpiritAnimSpeed, false, true, false);
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, true);
    // Drops the timer of an earlier appearance, which could otherwise end this one too soon.
    ClearEvents(kGhostSpiritTimerGroup);
    m_Status = GHOST_APPEARING;
    m_AppearEffectID = m_Handle->AddLinkedEffect(m_AppearEffectName, Vector3(), -1);
    AddTimer(m_AppearAnim, CMessageBlock(PMSG_GHOST_APPEARED, {}), false, kGhostSpiritTimerGroup);
}

void CPropertyGhost::FadeOut()
{
    // A ghost told to go while it still appears must not be made idle by its appear timer, or
    // it would stay half faded for ever.
    if (m_Status == GHOST_APPEARING) {
        m_Handle->StopLinkedEffect(m_AppearEffectID);
        ClearEvents(kGhostSpiritTimerGroup);
    }
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, false);
    m_Handle->SetSelectable(false);
    m_Status = GHOST_FADING;
    m_Alpha = 1.0f;
    m_DisappearEffectID = m_Handle->AddLinkedEffect(m_DisappearEffectName, Vector3(), -1);
}

void CPropertyGhost::StopSuck()
{
    if (m_SuckEffectID >= 0)
        m_Handle->StopLinkedEffect(m_SuckEffectID);
    // -1 marks that no effect is held, so a second call stops nothing and the next suction order
    // creates a new effect.
    m_SuckEffectID = -1;
    m_Status = GHOST_IDLE;
    m_TargetHID = -1;
}

void CPropertyGhost::SuckOnce()
{
    // Set before the exchange, so that the fading state FadeOut may set below is not overwritten.
    m_Status = GHOST_IDLE;
    CHandleManager* hm = m_Handle->GetHandleManager();
    CHandle* target = hm && m_TargetHID > 0 ? hm->GetHandle(m_TargetHID, false) : nullptr;
    // A target that is gone or has no hit points left costs the ghost nothing.
    if (target && target->GetValues().GetCurrent(VALUE_HITPOINTS) > 0) {
        CAttackInfo attack;
        attack.FromAttacker(m_Handle, kGhostAttackValue);
        attack.SetAttackPoints(-SUCK_POINTS);
        target->SendMessage(attack.ToHitMessage());
        m_Handle->GetValues().AddCurrent(VALUE_HITPOINTS, -SUCK_POINTS);
        // The ghost pays as many points as it takes. Starting from 6, one attack leaves 1 and the
        // fade begins; starting from 7 it leaves 2, and one more attack is possible.
        if (m_Handle->GetValues().GetCurrent(VALUE_HITPOINTS) <= 1) {
            // StopSuck sets the state to idle, so it has to run before FadeOut sets it to fading;
            // in the opposite order the ghost would never fade.
            StopSuck();
            FadeOut();
        }
    }
    // Sent even if nothing was sucked, so that the attack behaviour is not left waiting for a
    // result.
    m_Handle->SendMessage(CMessageBlock(PMSG_ATTACK_DONE, {}));
}

void CPropertyGhost::DoGameTick(int32_t ms)
{
    if (m_Status == GHOST_FADING) {
        // The step is taken once per tick whatever ms says. From 1.0 in steps of 0.03 the value is
        // about 0.01 after 33 ticks and drops to zero or below on the 34th.
        m_Alpha -= m_AlphaStep;
        if (m_Alpha <= 0.0f) {
            m_Alpha = 0.0f;
            // Leaving the fading state keeps a later tick from sending the death message again.
            m_Status = GHOST_IDLE;
            m_Handle->SendMessage(CMessageBlock(PMSG_DIE, {}));
            if (CHandleManager* hm = m_Handle->GetHandleManager())
                hm->KillHandle(m_Handle->GetHID());
        }
        if (IVisualProxy* proxy = m_Handle->GetRenderHandle())
            proxy->SetAlpha(m_Alpha);
    } else if (m_Status == GHOST_SUCKING) {
        SuckOnce();
    }
    // Timers run in every state; the appearance depends on this to finish.
    ProcessEvents(ms);
}

bool CPropertyGhost::SerializeMembers(CTextArchive& a)
{
    a.MemberInt("m_FadePos", m_FadePos, 0);
    a.MemberInt("m_FadeStep", m_FadeStep, 0);
    // State, alpha and target are saved together, so that a fade or a suction under way can go on
    // after loading.
    a.MemberInt("m_Status", m_Status, 0);
    a.MemberFloat("m_AlphaStep", m_AlphaStep, 0);
    a.MemberFloat("m_Alpha", m_Alpha, 0);
    a.MemberInt("m_TargetHID", m_TargetHID, 0);
    a.Member("m_AppearEffectName", m_AppearEffectName, 0);
    a.Member("m_DisappearEffectName", m_DisappearEffectName, 0);
    a.Member("m_SuckEffectName", m_SuckEffectName, 0);
    a.Member("m_SuckEffectDummy", m_SuckEffectDummy, 0);
    a.MemberInt("m_AppearEffectID", m_AppearEffectID, 0);
    a.MemberInt("m_DisappearEffectID", m_DisappearEffectID, 0);
    a.MemberInt("m_SuckEffectID", m_SuckEffectID, 0);
    a.MemberInt("m_AppearAnim", m_AppearAnim, 0);
    return true;
}
