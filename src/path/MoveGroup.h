#pragma once
// A plain group move: rows of five around the target, kept as built when the group was made.
#include "path/UnitGroup.h"

class CMoveGroup : public CUnitGroup {
public:
    using CUnitGroup::CUnitGroup;

    int32_t GetKind() const override { return 0; }
    bool AllowsPassThrough() const override { return true; }
    bool Reissue(int32_t ignored) override;
    // Fails without a target point; every member's share is the target plus its offset.
    bool ComputeTargets() override;
};
