/*
 * Three arrays of percentages answer reads by list number; a list out of range reads as neutral
 * and ignores writes, so callers need no check of their own. The attack and hit arrays are one
 * entry longer than the resource array, which is why two different range tests appear.
 */
#include "objects/PlayerFactors.h"

#include "core/TextArchive.h"

#include <algorithm>
#include <iterator>

namespace {
bool IsFactorList(int32_t list)
{
    // The upper bound is inclusive because the attack and hit arrays hold one entry more than
    // there are players: list 8 passes, list 9 fails.
    return list >= 0 && list <= HANDLE_LIST_PLAYER_COUNT;
}
} // namespace

CPlayerFactors::CPlayerFactors()
{
    // The arrays have no initialisers and would hold indeterminate values without this.
    std::fill(std::begin(m_AttackFactor), std::end(m_AttackFactor), kNeutral);
    std::fill(std::begin(m_HitFactor), std::end(m_HitFactor), kNeutral);
    std::fill(std::begin(m_ResourcenFactor), std::end(m_ResourcenFactor), kNeutral);
}

int32_t CPlayerFactors::GetAttackFactor(int32_t list) const
{
    return IsFactorList(list) ? m_AttackFactor[list] : kNeutral;
}

void CPlayerFactors::SetAttackFactor(int32_t list, int32_t percent)
{
    if (IsFactorList(list))
        m_AttackFactor[list] = percent;
}

int32_t CPlayerFactors::GetHitFactor(int32_t list) const
{
    return IsFactorList(list) ? m_HitFactor[list] : kNeutral;
}

void CPlayerFactors::SetHitFactor(int32_t list, int32_t percent)
{
    if (IsFactorList(list))
        m_HitFactor[list] = percent;
}

int32_t CPlayerFactors::GetResourceFactor(int32_t list) const
{
    return list >= 0 && list < HANDLE_LIST_PLAYER_COUNT ? m_ResourcenFactor[list] : kNeutral;
}

void CPlayerFactors::SetResourceFactor(int32_t list, int32_t percent)
{
    if (list >= 0 && list < HANDLE_LIST_PLAYER_COUNT)
        m_ResourcenFactor[list] = percent;
}

void CPlayerFactors::Serialize(CTextArchive& a)
{
    // The lengths must match the declarations in the class.
    a.MemberIntArray("m_AttackFactor", m_AttackFactor, HANDLE_LIST_PLAYER_COUNT + 1, 0);
    a.MemberIntArray("m_HitFactor", m_HitFactor, HANDLE_LIST_PLAYER_COUNT + 1, 0);
    a.MemberIntArray("m_ResourcenFactor", m_ResourcenFactor, HANDLE_LIST_PLAYER_COUNT, 0);
}
