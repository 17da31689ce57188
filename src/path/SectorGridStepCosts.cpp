/*
 * Hands the step helpers' cost queries to the sector grid; without a grid the static answer is
 * STEP_COST_OUTSIDE_MAP, which IsStepBlocked counts as blocked.
 */
#include "path/SectorGridStepCosts.h"

#include "world/SectorGrid.h"

int32_t CSectorGridStepCosts::GetStaticCostForUnit(Fixed x, Fixed z, const CHandle* unit, int32_t plane) const
{
    return m_Grid != nullptr ? m_Grid->GetStaticCostForUnit(x, z, unit, plane) : STEP_COST_OUTSIDE_MAP;
}

int32_t CSectorGridStepCosts::GetPositionCost(Fixed x, Fixed z, CHandle* unit, int32_t plane, bool ignoreFriends) const
{
    return m_Grid != nullptr ? m_Grid->GetPositionCost(x, z, unit, plane, false, ignoreFriends) : STEP_COST_OUTSIDE_MAP;
}
