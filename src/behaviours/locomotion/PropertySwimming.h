#pragma once
// CPropertySwimming: every tick, whether the ground under the unit lies deep enough below the
// water: then the unit swims (the SWIMMING status, held at the water surface by its standing
// behaviour) and answers the swim animations. Between the two depths the state stays as it is,
// so that a unit at the edge does not flicker between walking and swimming.
#include "behaviours/AnimList.h"
#include "behaviours/Property.h"
#include "core/Fixed.h"

class CPropertySwimming : public CProperty {
public:
    // Depths below the water level (Fixed height units): deeper starts, shallower ends swimming.
    static constexpr Fixed kSwimDepth = 2300;
    static constexpr Fixed kWadeDepth = 1800;
    // The HUD redraws the selected swimmer's panel.
    static constexpr int32_t kHudSwim = 512;

    explicit CPropertySwimming(CHandle* owner) : CProperty(owner) {}

    std::string toString() override { return "CPropertySwimming"; }
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    bool Abort() override { return true; }
    bool OnOrder(const COrder&) override { return true; }
    void DoGameTick(int32_t ms) override;
    bool SerializeMembers(CTextArchive& archive) override;

private:
    int32_t m_SwimDieAnim = 0;
    CAnimList m_SwimStandAnim;
    int32_t m_SwimWalkAnim = 0;
};
