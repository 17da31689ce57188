/*
 * Turns an attack order into the order that does the actual shooting or, for an owner with the
 * ghost property, the sucking. OnOrder stores the success and fault messages and the target, then
 * Attack builds one new order that carries those messages on, so the outcome is reported by
 * whatever carries out that order. Between attacks HandleMessage answers questions about range,
 * ship flag and hit points from what ReadTypeValues stored or the shooting behaviour knows. A dead
 * owner accepts nothing but the abort message.
 */
#include "behaviours/combat/PropertyFightFar.h"

#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "engine/maths/Vector3.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"
#include "objects/SavegameChecks.h"

namespace {
constexpr uint32_t kFarKeyMatch = 200001;
constexpr int32_t kFarShipBits = 0x113;
constexpr int32_t kFarValueMinRange = 35;
} // namespace

bool CPropertyFightFar::SerializeMembers(CTextArchive& a)
{
    a.MemberInt("m_MinDist", m_MinDist, 0);
    a.MemberInt("m_MaxDist", m_MaxDist, 0);
    a.MemberBool("m_IsShip", m_IsShip, 0);
    return true;
}

void CPropertyFightFar::ReadTypeValues(const CValueArray* values)
{
    // A type without this key keeps the match bits it had instead of having them cleared.
    if (values && values->Lookup(kFarKeyMatch))
        m_MatchInt = values->GetInt(kFarKeyMatch);
    m_IsShip = (m_MatchInt & kFarShipBits) != 0;
    // Both ranges count quarter cells.
    m_MinDist = IntToFixed10(m_Handle->GetValues().GetCurrent(kFarValueMinRange));
    m_MaxDist = IntToFixed10(m_Handle->GetValues().GetCurrent(VALUE_WEAPON_RANGE));
    m_Handle->GetValues().Fill(VALUE_ATTACK_FAR);
}

bool CPropertyFightFar::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}

bool CPropertyFightFar::Abort()
{
    // The suction is stopped first; then the giver of the order hears that the attack failed.
    StopGhost();
    SendFaultMessage();
    return true;
}

bool CPropertyFightFar::OnOrder(const COrder& order)
{
    const int32_t id = order.m_Msg.Id();
    if (m_Handle->HasStatus(STATUS_DIED) && id != PMSG_FIGHTFAR_ABORT)
        return false;
    // Other orders are accepted and ignored.
    if (id != PMSG_FIGHTFAR_ATTACK)
        return true;
    // Both messages must be stored before Attack runs, since it copies them into the order it
    // issues.
    SetSuccessMessage(order);
    SetFaultMessage(order);
    m_TargetHID = order.m_Msg.Param(0);
    return Attack();
}

int32_t CPropertyFightFar::HandleMessage(CMessageBlock& msg)
{
    if (m_Handle->HasStatus(STATUS_DIED) && msg.Id() != PMSG_FIGHTFAR_ABORT)
        return -1;
    switch (msg.Id()) {
    case PMSG_FIGHTFAR_GETHITPOINTS: {
        if (msg.Count() != 1)
            return -1;
        // The question is passed on to the shooting behaviour, so no damage figure is kept here.
        CMessageBlock query(PMSG_SHOOTPROJECTILE_GETHITPOINTS, {msg.Param(0)});
        return m_Handle->SendMessage(query);
    }
    case PMSG_FIGHTFAR_ISSHIP:
        return m_IsShip ? 1 : 0;
    case PMSG_FIGHTFAR_GETRANGE:
        // The answer travels back in the caller's own message, the minimum in parameter 0 and the
        // maximum in parameter 1.
        msg.SetParam(0, m_MinDist);
        msg.SetParam(1, m_MaxDist);
        return 0;
    case PMSG_FIGHTFAR_ABORT:
        // Ends the suction without the fault message that Abort would send.
        StopGhost();
        return 0;
    default:
        return -1;
    }
}

bool CPropertyFightFar::Attack()
{
    if (!m_Handle->HasStatus(STATUS_FIGHTING)) {
        LogDebugFor(m_Handle->GetHID(), "Bug?  Fernkampf but HS_FIGHT false!\n");
        return false;
    }
    CHandleManager* hm = m_Handle->GetHandleManager();
    CHandle* target = hm && !IsNoHID(m_TargetHID) ? hm->GetHandle(m_TargetHID, true) : nullptr;
    if (!target)
        return false;
    const HID own = m_Handle->GetHID();
    const auto replies = [&](CMessageBlock msg) {
        return COrder(std::move(msg), GetSuccessMessage(), own, GetFaultMessage(), own);
    };
    // A ghost fires nothing, so its attack becomes a suction order and needs neither side nor hit
    // zone.
    if (m_Handle->HasProperty(PROPERTY_GHOST, true))
        return m_Handle->IssueOrder(replies(CMessageBlock(PMSG_GHOST_SUCKENERGY, {m_TargetHID})));
    int32_t side = -1;
    if (m_IsShip) {
        // Bearing to the target minus the owner's heading, normalised. A negative result picks
        // side 1, zero or more picks side 0; for anything but a ship the side stays -1.
        const Fixed angle = FixedNormalizeAngle(
            WrapSub(FixedAtan2(WrapSub(target->GetPosZ(), m_Handle->GetPosZ()), WrapSub(target->GetPosX(), m_Handle->GetPosX())),
                    m_Handle->GetAbsoluteDirection()));
        side = angle < 0 ? 1 : 0;
    }
    // Zone 0 stands for targets outside the three kinds below. For those the zone depends on where
    // the owner stands; the point written to aim is not used.
    int32_t zone = 0;
    if (target->HasProperty(PROPERTY_BUILDING, true) || target->HasProperty(PROPERTY_PATTERN, true) ||
        target->HasProperty(PROPERTY_TOWER, true)) {
        CPoint3D aim;
        zone = target->GetHitZonePos(m_Handle->GetPos(), aim);
    }
    return m_Handle->IssueOrder(replies(CMessageBlock(PMSG_SHOOTPROJECTILE, {m_TargetHID, zone, side})));
}

void CPropertyFightFar::StopGhost()
{
    // Without the ghost property nothing happens, so callers need not check first.
    if (m_Handle->HasProperty(PROPERTY_GHOST, true))
        m_Handle->SendMessage(CMessageBlock(PMSG_GHOST_STOPSUCK, {}));
}

bool CPropertyFightFar::CheckLoaded(const CHandleManager& manager) const
{
    // The target is any object a player or a search named, gone since too.
    const bool target = CheckLoadedHID(manager, m_Handle->GetHID(), "m_TargetHID", m_TargetHID, SavedKind::Any);
    // The target was checked above, so a failing base check does not skip it.
    return CProperty::CheckLoaded(manager) && target;
}
