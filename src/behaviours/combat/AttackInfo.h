#pragma once
// The attack record every hit travels as: the attacker fills it from itself, the weapon adds the
// aimed point, and the target's own handler reads it back from PMSG_ENERGY_ADDHITPOINTS and
// applies it through the damage tables. Hits in flight (arrows) keep one and save it.
#include "core/Point3D.h"
#include "core/Serializable.h"
#include "objects/MessageBlock.h"

#include <cstdint>

class CHandle;

struct CAttackInfo : public CSerializable {
    // "AttackerHID", "AttackerGUID", "AttackerStatus", "AttackerFightRange", "AttackPoints",
    // "AttackerPos", "m_PrimaryAttack", "m_FireAttack", "m_PestAttack", "m_TargetPos".
    bool Serialize(CTextArchive& archive) override;

    // From the attacker's identity, place, status and weapon flags; the points are minus its
    // current value valueId. The answer of its attack behaviour's fight-range query.
    int32_t FromAttacker(CHandle* attacker, int32_t valueId);
    void SetAttackPoints(int32_t points) { AttackPoints = points; }
    bool IsFireAttack() const { return m_FireAttack != 0; }
    // {0x17F, 14, the record's words}.
    CMessageBlock ToHitMessage() const;
    // False (record unchanged) unless the block is a hit message of 14 parameters.
    bool FromHitMessage(const CMessageBlock& msg);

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
