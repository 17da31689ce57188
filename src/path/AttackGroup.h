#pragma once
// A group in one of the three battle formations: the formation is laid out again, turned to the
// group's direction, on every order. Fighters of each combat kind fill their own rows or rings,
// standard bearers in the middle; a slot on a blocked cell is skipped.
#include "path/UnitGroup.h"

// Formation kinds of an attack group (the HUD's formation numbers).
inline constexpr int32_t GROUP_FORMATION_LINE = 1;
inline constexpr int32_t GROUP_FORMATION_RING = 2;
inline constexpr int32_t GROUP_FORMATION_WEDGE = 3;

class CAttackGroup : public CUnitGroup {
public:
    CAttackGroup(CHandleManager* manager, int32_t id, const GroupTarget& target, bool run, int32_t kind);

    int32_t GetKind() const override { return m_FormationKind; }
    bool AllowsPassThrough() const override { return true; }
    bool SetOrder(int32_t walkFlags, const OptionalBlock& success, const OptionalBlock& fault) override;
    void BuildFormation() override;
    bool Reissue(int32_t ignored) override;
    // Without a target point the group forms up where it stands (around its first bearer, or
    // its centre); always succeeds.
    bool ComputeTargets() override;

private:
    int32_t m_FormationKind;
};
