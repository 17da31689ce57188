/*
 * Fills an attack record from an attacker and converts it to and from the message that carries a
 * hit. FromAttacker sets everything but the aimed point, which the weapon stores before
 * ToHitMessage packs the record; FromHitMessage unpacks it on the receiving side. The two
 * conversions and Serialize each cover the same ten fields, so a new field has to be added to all
 * of them.
 */
#include "behaviours/combat/AttackInfo.h"

#include "core/TextArchive.h"
#include "objects/Handle.h"
#include "objects/MessageIds.h"
#include "objects/OwnMessages.h"
#include "behaviours/locomotion/WalkingIds.h"

namespace {
// The projectile behaviour's fire-arrow bit and the dying behaviour's plague-carrier bit.
constexpr int32_t kRecordFireArrowCode = 0x4000A;
constexpr int32_t kRecordPlagueCarrierCode = 0x810;
} // namespace

bool CAttackInfo::Serialize(CTextArchive& a)
{
    a.MemberInt("AttackerHID", AttackerHID, 0);
    a.MemberInt("AttackerGUID", AttackerGUID, 0);
    a.MemberDword("AttackerStatus", AttackerStatus, 0);
    a.MemberInt("AttackerFightRange", AttackerFightRange, 0);
    a.MemberInt("AttackPoints", AttackPoints, 0);
    a.MemberPoint3D("AttackerPos", AttackerPos, 0);
    a.MemberInt("m_PrimaryAttack", m_PrimaryAttack, 0);
    a.MemberInt("m_FireAttack", m_FireAttack, 0);
    a.MemberInt("m_PestAttack", m_PestAttack, 0);
    a.MemberPoint3D("m_TargetPos", m_TargetPos, 0);
    return true;
}

// A null attacker returns 0 and leaves the record untouched. Otherwise the result is the answer to
// the range query, and m_TargetPos keeps whatever it held.
int32_t CAttackInfo::FromAttacker(CHandle* attacker, int32_t valueId)
{
    if (!attacker)
        return 0;
    AttackerHID = attacker->GetHID();
    AttackerGUID = attacker->GetTypeGUID();
    AttackerPos = attacker->GetPos();
    AttackerStatus = attacker->GetStatus();
    m_PrimaryAttack = 1;
    m_FireAttack = attacker->CheckMatchBits(kRecordFireArrowCode) ? 1 : 0;
    m_PestAttack = attacker->CheckMatchBits(kRecordPlagueCarrierCode) ? 1 : 0;
    // The sign is turned because the points are sent as an amount to add to hit points: a value of
    // 30 becomes -30.
    AttackPoints = -attacker->GetValues().GetCurrent(valueId);
    // The handler writes the range into the second parameter of this same block, so it is read
    // back from there after the call. An answer of 0 leaves the record's earlier range in place.
    CMessageBlock range(PMSG_ATTACK_GETFIGHTRANGE, {0, 0});
    const int32_t answer = attacker->SendMessage(range);
    // Without an attack behaviour the answer is -1 and the block keeps its zeros.
    if (answer != 0)
        AttackerFightRange = range.Param(1);
    return answer;
}

CMessageBlock CAttackInfo::ToHitMessage() const
{
    using M = COwnMessages;
    CMessageBlock msg = CMessageBlock::WithCount(PMSG_ENERGY_ADDHITPOINTS, M::HIT_RECORD_SIZE);
    msg.SetParam(M::HIT_ATTACKPOINTS, AttackPoints);
    msg.SetParam(M::HIT_ATTACKER_HID, AttackerHID);
    msg.SetParam(M::HIT_ATTACKER_GUID, AttackerGUID);
    // The status bits travel as a signed word and are cast back in FromHitMessage, so this is a
    // bit pattern and not a quantity.
    msg.SetParam(M::HIT_ATTACKER_STATUS, static_cast<int32_t>(AttackerStatus));
    msg.SetParam(M::HIT_ATTACKER_X, AttackerPos.m_x);
    msg.SetParam(M::HIT_ATTACKER_Y, AttackerPos.m_y);
    msg.SetParam(M::HIT_ATTACKER_Z, AttackerPos.m_z);
    msg.SetParam(M::HIT_TARGET_X, m_TargetPos.m_x);
    msg.SetParam(M::HIT_TARGET_Y, m_TargetPos.m_y);
    msg.SetParam(M::HIT_TARGET_Z, m_TargetPos.m_z);
    msg.SetParam(M::HIT_FIRE, m_FireAttack ? 1 : 0);
    msg.SetParam(M::HIT_PRIMARY, m_PrimaryAttack ? 1 : 0);
    msg.SetParam(M::HIT_PEST, m_PestAttack ? 1 : 0);
    msg.SetParam(M::HIT_FIGHTRANGE, AttackerFightRange);
    return msg;
}

bool CAttackInfo::FromHitMessage(const CMessageBlock& msg)
{
    using M = COwnMessages;
    // Id and size are both tested before the first field is written, so a rejected block cannot
    // leave the record half filled.
    if (msg.Id() != PMSG_ENERGY_ADDHITPOINTS || msg.Count() != M::HIT_RECORD_SIZE)
        return false;
    AttackPoints = msg.Param(M::HIT_ATTACKPOINTS);
    AttackerHID = msg.Param(M::HIT_ATTACKER_HID);
    AttackerGUID = msg.Param(M::HIT_ATTACKER_GUID);
    AttackerStatus = static_cast<uint32_t>(msg.Param(M::HIT_ATTACKER_STATUS));
    // The point is built from a ground pair of x and z followed by the height y, so the parameters
    // are not read in x, y, z order here.
    AttackerPos = CPoint3D(CPoint2D(msg.Param(M::HIT_ATTACKER_X), msg.Param(M::HIT_ATTACKER_Z)), msg.Param(M::HIT_ATTACKER_Y));
    m_TargetPos = CPoint3D(CPoint2D(msg.Param(M::HIT_TARGET_X), msg.Param(M::HIT_TARGET_Z)), msg.Param(M::HIT_TARGET_Y));
    // Any nonzero flag is stored as 1, so a record that is unpacked and packed again carries plain
    // 0 or 1.
    m_FireAttack = msg.Param(M::HIT_FIRE) != 0 ? 1 : 0;
    m_PrimaryAttack = msg.Param(M::HIT_PRIMARY) != 0 ? 1 : 0;
    m_PestAttack = msg.Param(M::HIT_PEST) != 0 ? 1 : 0;
    AttackerFightRange = msg.Param(M::HIT_FIGHTRANGE);
    return true;
}
