#pragma once
// Behaviour: an object heals itself a little every tick, at a speed given in hit points per
// minute of game time (600 ticks). The speed is a type value, so upgrades change it. A dying
// object and an unfinished building do not heal.
#include "behaviours/Property.h"

class CPropertyRegeneration : public CProperty {
public:
    explicit CPropertyRegeneration(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    void ReadTypeValues(const CValueArray* values) override;
    void DoGameTick(int32_t ms) override;
    bool SerializeMembers(CTextArchive& archive) override;

    int32_t GetHealingSpeed() const { return m_HealingSpeed; }
    // The hit-point fill (of 100000) one tick adds at this speed to an object of that maximum.
    static int32_t FillStep(int32_t healingSpeed, int32_t maxHitpoints);

private:
    int32_t m_HealingSpeed = 0;
};
