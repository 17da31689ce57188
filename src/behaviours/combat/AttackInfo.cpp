#include "behaviours/combat/AttackInfo.h"

#include "core/TextArchive.h"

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
