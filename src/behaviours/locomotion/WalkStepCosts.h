#pragma once
// The sector grid's costs as the step helpers read them, for the walking behaviour.
#include "path/StepHelpers.h"
#include "world/SectorGrid.h"

class CWalkStepCosts : public IStepCosts {
public:
    explicit CWalkStepCosts(const CSectorGrid* grid) : m_Grid(grid) {}
    int32_t GetStaticCostForUnit(Fixed x, Fixed z, const CHandle* unit, int32_t plane) const override
    {
        return m_Grid ? m_Grid->GetStaticCostForUnit(x, z, unit, plane) : 0;
    }
    int32_t GetPositionCost(Fixed x, Fixed z, CHandle* unit, int32_t plane) const override
    {
        return m_Grid ? m_Grid->GetPositionCost(x, z, unit, plane, false, false) : 0;
    }

private:
    const CSectorGrid* m_Grid;
};
