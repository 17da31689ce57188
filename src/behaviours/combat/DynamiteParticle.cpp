/*
 * Runs a charge that sticks to its target until its time is up. The constructor stores the
 * charge's offset from the target, UpdateFrame applies it to the target's current position, and
 * Tick uses the resulting m_Position to place the countdown number and, through Explode, the
 * blast. Tick takes a fixed step off m_TimeOut at each call and returns false once the charge has
 * gone off. Without a manager the charge still counts down and shows its explosion, but damages
 * nothing.
 */
#include "behaviours/combat/DynamiteParticle.h"

#include "core/Point3D.h"
#include "core/TextArchive.h"
#include "game/GameContext.h"
#include "game/GameFeedback.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleStatus.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/ObjectEffects.h"
#include "objects/PropertyIds.h"
#include "world/SectorGrid.h"

#include <cmath>

namespace {
constexpr int32_t kDynStepMs = 100;
constexpr Fixed kDynBlastRadius = 6144; // 1.5 cells
constexpr uint32_t kDynBlastMode = MM_CHECKPROPERTY | MM_ANDALL | MM_CHECKNOTSTATUS;
constexpr uint32_t kDynCountColour = 0xC8C8C8;
constexpr const char* kDynCountDummy = "dynamite01";
constexpr const char* kDynExplosionEffect = "data/effects/explosion_dynamite.pef";
} // namespace

CDynamiteParticle::CDynamiteParticle(CHandleManager* manager, const Vector3& position, float yaw, HID target,
                                     const std::string& model, int32_t animation, int32_t timeoutMs, HID owner,
                                     int32_t ownerGuid)
    : m_Manager(manager), m_TimeOut(timeoutMs), m_Position(position), m_YRot(yaw), m_LastCount(timeoutMs / 1000),
      m_OwnerHID(owner), m_OwnerGUID(ownerGuid)
{
    // m_TargetHID is set only when the target is found; otherwise it stays 0, the charge keeps its
    // given position and the blast harms no one.
    if (const CHandle* t = manager && target ? manager->GetHandle(target, false) : nullptr) {
        const Vector3& at = t->GetPosition();
        m_Offset = Vector3(position.x - at.x, position.y - at.y, position.z - at.z);
        m_TargetHID = target;
        m_YRotOffset = yaw - t->GetYRot();
    }
    if (IGameContext* engine = manager ? GameContextOf(manager) : nullptr) {
        m_DynamiteObject = engine->LoadModel(model, false);
        if (m_DynamiteObject)
            m_DynamiteObject->StartAnimation(animation, 128.0f, false, 0);
    }
}

bool CDynamiteParticle::Serialize(CTextArchive& a)
{
    a.Member("m_DynamiteObject", m_DynamiteObject, 0);
    a.MemberInt("m_TargetHID", m_TargetHID, 0);
    a.MemberInt("m_TimeOut", m_TimeOut, 0);
    a.MemberVector3("m_Offset", m_Offset, 0);
    a.MemberVector3("m_Position", m_Position, 0);
    a.MemberFloat("m_YRotOffset", m_YRotOffset, 0);
    a.MemberFloat("m_YRot", m_YRot, 0);
    a.MemberInt("m_LastCount", m_LastCount, 0);
    a.MemberInt("m_OwnerHID", m_OwnerHID, 0);
    a.MemberInt("m_OwnerGUID", m_OwnerGUID, 0);
    return true;
}

void CDynamiteParticle::UpdateFrame(int32_t)
{
    const CHandle* target = m_Manager && m_TargetHID ? m_Manager->GetHandle(m_TargetHID, false) : nullptr;
    if (!target)
        return;
    const Vector3& at = target->GetPosition();
    // The offset is kept along the world's axes and is not turned with the target: the charge
    // takes over the target's rotation but does not swing around it. When the target is gone, the
    // last position stays.
    m_Position = Vector3(at.x + m_Offset.x, at.y + m_Offset.y, at.z + m_Offset.z);
    m_YRot = target->GetYRot() + m_YRotOffset;
}

bool CDynamiteParticle::Tick()
{
    m_TimeOut -= kDynStepMs;
    // A number appears only when the whole seconds drop. With 5000 ms m_LastCount starts at 5; the
    // first tick leaves 4900, which shows 4, and the numbers go on down to 0 at 900 ms. Without a
    // model no number is shown.
    if (m_DynamiteObject && m_TimeOut / 1000 < m_LastCount) {
        m_LastCount = m_TimeOut / 1000;
        Vector3 dummy;
        if (m_Manager && m_DynamiteObject->GetDummyPosition(kDynCountDummy, dummy)) {
            // Turns the model's dummy point by the charge's yaw around the vertical axis. At a
            // quarter turn (c = 0, s = 1) a dummy at x = 1 ends up at z = -1 from the charge.
            const float c = std::cos(m_YRot), s = std::sin(m_YRot);
            const Vector3 at(m_Position.x + dummy.x * c + dummy.z * s, m_Position.y + dummy.y,
                             m_Position.z - dummy.x * s + dummy.z * c);
            m_Manager->GetEconomy().Feedback().ShowWorldNumber(m_LastCount, kDynCountColour, at);
        }
    }
    if (m_TimeOut > 0)
        return true;
    Explode();
    return false;
}

// Effect and sound come first because they do not depend on the target. The damage does: if the
// target no longer exists, the units around are spared too.
void CDynamiteParticle::Explode()
{
    if (IObjectEffects* effects = GetObjectEffects())
        effects->StartEffectAt(kDynExplosionEffect, m_Position);
    if (!m_Manager)
        return;
    m_Manager->GetEconomy().Feedback().PlaySoundEvent3D("SFX_EXPLOSION1", m_Position);
    // A target gone before the blast leaves nothing to damage.
    CHandle* target = m_TargetHID ? m_Manager->GetHandle(m_TargetHID, true) : nullptr;
    if (!target)
        return;
    target->SendMessage(CMessageBlock(PMSG_HANDLE_ADDHITPOINTSPERCENT, {TARGET_DAMAGE_PERCENT, m_OwnerHID}));
    CSectorGrid* grid = m_Manager->GetSectorGrid();
    if (!grid)
        return;
    CPoint3D at;
    at.SetFromWorld(m_Position);
    MatchRule rule;
    // The mode has no enemy-list flag, so the rule itself does not spare the bomber's own side.
    // The status check leaves out units that have STATUS_ONWALL.
    rule.m_Mode = kDynBlastMode;
    rule.m_PropertyId = PROPERTY_WALKING;
    rule.m_StatusMask = STATUS_ONWALL;
    HandlePtrList around;
    grid->CollectInRange(around, at, rule, kDynBlastRadius, -1, false);
    std::vector<HID> hids;
    for (CHandle* h : around)
        if (h->GetHID() != m_TargetHID)
            hids.push_back(h->GetHID());
    // Each HID is looked up anew, because an earlier hit may have ended the object.
    for (HID hid : hids)
        if (CHandle* other = m_Manager->GetHandle(hid, true))
            other->SendMessage(CMessageBlock(PMSG_HANDLE_ADDHITPOINTSPERCENT, {AROUND_DAMAGE_PERCENT, m_OwnerHID}));
}
