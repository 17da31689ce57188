/*
 * Raises a ghost from a nearby dead body in exchange for extra energy. Evoke picks the body and
 * orders a walk to it; the walk's success message leads to StartEvoking and its fault message to
 * Abort. StartEvoking pays and sets two timers, one for CreateGhost and one that ends the casting
 * state. STATUS_EVOKING links these steps: CreateGhost needs it, and Abort refunds only while it
 * is set. The cost lowers the maximum as well as the current energy, and FreeEnergy raises the
 * maximum again when the ghost dies.
 */
#include "behaviours/combat/PropertyEvokeGhost.h"

#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameFeedback.h"
#include "objects/CreateHandleRequest.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"
#include "world/SectorGrid.h"

namespace {
constexpr uint32_t kGhostEvokeAnimValue = 270001;
// Ten units in fixed point, that is 40960.
constexpr Fixed kGhostEvokeRadius = 10 * 4096;
constexpr int32_t kGhostTimerGroup = 128;
// This timer has to fire before the one at the animation label, because the latter clears
// STATUS_EVOKING and CreateGhost does nothing without it.
constexpr int32_t kGhostCreateDelay = 200;
constexpr float kGhostAnimSpeed = 128.0f;
constexpr int32_t kGhostLabelEnd = 1;
constexpr int32_t kGhostTriggerFlag = 4;
constexpr int32_t kGhostSound = 30, kGhostSoundFlags = 66;
constexpr int32_t kGhostDeadList = 8;
constexpr int32_t kGhostFlagCode = 0x0110;
constexpr uint32_t kGhostBodyMode2 = 0x1000000;
constexpr uint32_t kGhostCreateFlags = 0x8C3;
} // namespace

bool CPropertyEvokeGhost::Init(const CValueArray* values, int32_t, bool)
{
    m_EvokeRadius = kGhostEvokeRadius;
    m_EvokeAnim = values ? values->GetInt(kGhostEvokeAnimValue) : 0;
    m_HandEffectName = "data/effects/Geisterbeschwoerer_Hand.pef";
    m_StabEffectName = "data/effects/Geisterbeschwoerer_Stab.pef";
    m_HandDummyName = "geisterhand01";
    m_StabDummyName = "geisterbeschwoerer01";
    return true;
}

// The STARTEVOKING and ABORT messages come back from the walk order issued in Evoke, CREATEGHOST
// and STOPANIM from the timers in StartEvoking, and FREE_ENERGY from the ghost's death listener.
int32_t CPropertyEvokeGhost::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_EVOKEGHOST_EVOKE:
        return msg.Count() >= 1 ? Evoke(msg.Param(0)) : -1;
    case PMSG_EVOKEGHOST_CREATEGHOST:
        return CreateGhost();
    case PMSG_EVOKEGHOST_STOPANIM:
        // Once the status is gone, Abort no longer refunds: the energy now stays bound to the
        // ghost.
        m_Handle->SetStatus(STATUS_EVOKING, false);
        if (m_Handle->GetProperty(PROPERTY_ATTACK))
            m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, true);
        if (CHandleManager* hm = m_Handle->GetHandleManager())
            hm->Players().SetTriggerFlag(m_Handle->GetHID(), kGhostTriggerFlag, true);
        return 1;
    case PMSG_EVOKEGHOST_STARTEVOKING:
        return StartEvoking();
    case PMSG_EVOKEGHOST_ABORT:
        Abort();
        return 1;
    case PMSG_EVOKEGHOST_FREE_ENERGY:
        FreeEnergy();
        return 1;
    default:
        return -1;
    }
}

// Only chooses the body and sets the summoner walking. Nothing is paid yet, and the result is 0
// even when the walk was ordered; -1 means too little energy.
int32_t CPropertyEvokeGhost::Evoke(GUID type)
{
    m_SpellGuid = type;
    CHandleManager* hm = m_Handle->GetHandleManager();
    const CValueArray* data = hm ? hm->GetConfigStore().GetConfigData(m_Handle->GetHandleList(), type) : nullptr;
    m_ExtraEnergy = data ? data->GetInt(VALUE_EXTRAENERGY) : 0;
    if (m_Handle->GetValues().GetCurrent(VALUE_EXTRAENERGY) < m_ExtraEnergy)
        return -1;
    CSectorGrid* grid = hm ? hm->GetSectorGrid() : nullptr;
    if (!grid)
        return 0;
    MatchRule rule;
    rule.m_Mode = MM_CHECKSTATUS | MM_CHECKPROPERTY | MM_ANDALL | MM_CHECKNOTHANDLETYPE | MM_RETURN_DIED | kGhostBodyMode2;
    rule.m_StatusMask = STATUS_DIED;
    rule.m_PropertyId = PROPERTY_WALKING;
    rule.m_MatchCode = kGhostFlagCode;
    // The reach is the evoke radius plus the summoner's own collision radius: with a radius of
    // half a unit, 40960 + 2048 = 43008, or 10.5 units.
    CHandle* body = grid->FindNearest(m_Handle->GetPos(), rule, WrapAdd(m_EvokeRadius, m_Handle->GetColRadius()),
                                      kGhostDeadList, -1);
    if (!body)
        return 0;
    // The body is remembered by HID, since it may be removed during the walk. Its position is kept
    // separately, so CreateGhost can place the ghost without looking the body up again.
    m_DeadBodyHID = body->GetHID();
    m_DeadBodyPos = body->GetPos();
    m_Handle->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO, {m_Handle->GetPosX(), m_Handle->GetPosZ(), -1,
                                                                   m_DeadBodyPos.m_x, m_DeadBodyPos.m_z, -1, 1}),
                                CMessageBlock(PMSG_EVOKEGHOST_STARTEVOKING, {}), m_Handle->GetHID(),
                                CMessageBlock(PMSG_EVOKEGHOST_ABORT, {}), m_Handle->GetHID()));
    return 0;
}

// Runs when the walk has succeeded. Energy and body are checked again because either may have gone
// on the way, and a failure here returns before anything has changed.
int32_t CPropertyEvokeGhost::StartEvoking()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    CHandleValues& v = m_Handle->GetValues();
    CHandle* body = hm && m_DeadBodyHID ? hm->GetHandle(m_DeadBodyHID, false) : nullptr;
    if (v.GetCurrent(VALUE_EXTRAENERGY) < m_ExtraEnergy || !body)
        return 0;
    hm->Players().SetTriggerFlag(m_Handle->GetHID(), kGhostTriggerFlag, false);
    hm->GetEconomy().Feedback().PlayActionSound3D(kGhostSound, kGhostSoundFlags, m_Handle->GetWorldPos(m_Handle->GetPos()),
                                                  m_SpellGuid, -1);
    AddTimer(kGhostCreateDelay, CMessageBlock(PMSG_EVOKEGHOST_CREATEGHOST, {}), false, kGhostTimerGroup);
    // The current value is read before the base changes and then written explicitly, so the result
    // does not depend on what the modifier does to it. With a base of 100, 80 current and a cost
    // of 30, the base becomes 70 and the current value 50.
    const int32_t current = v.GetCurrent(VALUE_EXTRAENERGY);
    v.AddModifier(VALUE_EXTRAENERGY, v.GetModifier(VALUE_EXTRAENERGY, 0) - m_ExtraEnergy, false, 0);
    v.SetCurrent(VALUE_EXTRAENERGY, current - m_ExtraEnergy);
    m_Handle->SetStatus(STATUS_EVOKING, true);
    m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, false);
    m_Handle->SetAnimation(m_EvokeAnim, kGhostAnimSpeed, false, true, false);
    // STOPANIM at the animation's label ends the casting state and lets the summoner attack again.
    AddTimer(m_Handle->GetAnimationLabelTime(m_EvokeAnim, kGhostLabelEnd), CMessageBlock(PMSG_EVOKEGHOST_STOPANIM, {}), false,
             kGhostTimerGroup);
    Vector3 hand, stab;
    m_Handle->GetDummyPosition(m_HandDummyName, hand);
    m_Handle->GetDummyPosition(m_StabDummyName, stab);
    m_HandEffectID = m_Handle->AddLinkedEffect(m_HandEffectName, hand, -1);
    m_StabEffectID = m_Handle->AddLinkedEffect(m_StabEffectName, stab, -1);
    // The body is flagged only now, so a walk that fails leaves it free for another summoner.
    body->SendMessage(CMessageBlock(PMSG_DIE_SETGHOSTFLAG, {1}));
    return 1;
}

int32_t CPropertyEvokeGhost::CreateGhost()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    // If Abort cleared the status before this timer fired, no ghost is made.
    if (!hm || !m_Handle->HasStatus(STATUS_EVOKING))
        return 1;
    CreateHandleRequest request;
    request.flags = kGhostCreateFlags;
    request.guid = m_SpellGuid;
    request.handleList = m_Handle->GetHandleList();
    request.color = hm->Services().GetPlayerColor(request.handleList);
    request.position = m_Handle->GetWorldPos(m_DeadBodyPos);
    // The ghost takes over the summoner's rotation, not that of the body.
    request.yRot = m_Handle->GetYRot();
    CHandle* ghost = hm->CreateHandle(request, "");
    if (!ghost)
        return 1;
    // Kept as a HID so that Abort can find the ghost later, and looked up afresh below because the
    // appear message has run in between.
    m_GhostHID = ghost->GetHID();
    ghost->SendMessage(CMessageBlock(PMSG_GHOST_APPEAR, {}));
    // When the ghost is gone, the summoner gets its energy back.
    if (CHandle* again = hm->GetHandle(m_GhostHID, false))
        again->IssueOrder(COrder(CMessageBlock(PMSG_DIE_SETDEATHLISTENER, {}), CMessageBlock(PMSG_EVOKEGHOST_FREE_ENERGY, {}),
                                 m_Handle->GetHID(), OptionalBlock(), HID_INVALID));
    return 1;
}

// Gives back the room for energy, not the points: after a cost of 30 the base goes from 70 to 100
// while a current value of 50 stays at 50.
void CPropertyEvokeGhost::FreeEnergy()
{
    CHandleValues& v = m_Handle->GetValues();
    const int32_t current = v.GetCurrent(VALUE_EXTRAENERGY);
    v.AddModifier(VALUE_EXTRAENERGY, v.GetModifier(VALUE_EXTRAENERGY, 0) + m_ExtraEnergy, false, 0);
    v.SetCurrent(VALUE_EXTRAENERGY, current);
}

// Also serves as the answer to a failed walk. In that case nothing has been paid and
// STATUS_EVOKING is not set, so only the attack is enabled again.
bool CPropertyEvokeGhost::Abort()
{
    if (m_Handle->HasStatus(STATUS_EVOKING)) {
        CHandleManager* hm = m_Handle->GetHandleManager();
        // The ghost may already stand while the animation is still playing, so it is told to abort
        // too. A HID of 0 means none has been raised.
        if (CHandle* ghost = hm && m_GhostHID ? hm->GetHandle(m_GhostHID, false) : nullptr)
            ghost->SendMessage(CMessageBlock(PMSG_GHOST_ABORT, {}));
        m_Handle->StopLinkedEffect(m_HandEffectID);
        m_Handle->StopLinkedEffect(m_StabEffectID);
        m_HandEffectID = m_StabEffectID = -1;
        FreeEnergy();
        m_Handle->SetStatus(STATUS_EVOKING, false);
    }
    if (m_Handle->GetProperty(PROPERTY_ATTACK))
        m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, true);
    return true;
}

// Body and ghost are stored as HIDs and looked up when needed, and the body's position is saved as
// well, because CreateGhost relies on it alone for the place.
bool CPropertyEvokeGhost::SerializeMembers(CTextArchive& a)
{
    a.MemberInt("m_EvokeRadius", m_EvokeRadius, 0);
    a.MemberPoint3D("m_DeadBodyPos", m_DeadBodyPos, 0);
    a.MemberInt("m_DeadBodyHID", m_DeadBodyHID, 0);
    a.MemberInt("m_GhostHID", m_GhostHID, 0);
    a.MemberInt("m_EvokeAnim", m_EvokeAnim, 0);
    a.Member("m_HandEffectName", m_HandEffectName, 0);
    a.Member("m_StabEffectName", m_StabEffectName, 0);
    a.Member("m_HandDummyName", m_HandDummyName, 0);
    a.Member("m_StabDummyName", m_StabDummyName, 0);
    a.MemberInt("m_StabEffectID", m_StabEffectID, 0);
    a.MemberInt("m_HandEffectID", m_HandEffectID, 0);
    a.MemberInt("m_ExtraEnergy", m_ExtraEnergy, 0);
    a.MemberInt("m_SpellGuid", m_SpellGuid, 0);
    return true;
}
