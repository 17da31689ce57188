#pragma once
// The attack record a shot or an arrow carries from its attacker to its target: who attacked,
// with what, from where, at what.
// TODO: filling it from the attacker and applying it to the target come with the combat
// behaviours; so far it is the record and its saved form.
#include "core/Point3D.h"
#include "core/Serializable.h"

#include <cstdint>

class CAttackInfo : public CSerializable {
public:
    // "AttackerHID", "AttackerGUID", "AttackerStatus", "AttackerFightRange", "AttackPoints",
    // "AttackerPos", "m_PrimaryAttack", "m_FireAttack", "m_PestAttack", "m_TargetPos".
    bool Serialize(CTextArchive& archive) override;

    int32_t AttackerHID = 0;
    int32_t AttackerGUID = 0;
    uint32_t AttackerStatus = 0;
    int32_t AttackerFightRange = 0;
    int32_t AttackPoints = 0;
    CPoint3D AttackerPos;
    int32_t m_PrimaryAttack = 0;
    int32_t m_FireAttack = 0;
    int32_t m_PestAttack = 0;
    CPoint3D m_TargetPos;
};
