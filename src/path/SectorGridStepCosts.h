#pragma once
// The step helpers' costs as the game has them: the sector grid's static and position costs.
#include "path/StepHelpers.h"

class CSectorGrid;

class CSectorGridStepCosts : public IStepCosts {
public:
    explicit CSectorGridStepCosts(const CSectorGrid* grid) : m_Grid(grid) {}
    // Without a grid every position is outside the map.
    int32_t GetStaticCostForUnit(Fixed x, Fixed z, const CHandle* unit, int32_t plane) const override;
    int32_t GetPositionCost(Fixed x, Fixed z, CHandle* unit, int32_t plane, bool ignoreFriends) const override;

private:
    const CSectorGrid* m_Grid;
};
