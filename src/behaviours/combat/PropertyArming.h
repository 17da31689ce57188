#pragma once
// Behaviour: units armed and disarmed at a friendly building. The armed state is match bit 0x100
// of the behaviour; switching it re-enters the owner's player statistics, so that the variant
// and upgrades of the new state apply. Nothing of its own is saved.
#include "behaviours/Property.h"

class CPropertyArming : public CProperty {
public:
    static constexpr int32_t ARMED_CODE = 0x127;

    explicit CPropertyArming(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    std::string toString() override { return "CPropertyArming"; }

    bool IsArmed() const { return (m_MatchInt & ARMED_CODE) != 0; }

private:
    // 1 when a building was found and the walk there ordered.
    int32_t GoArm();
    void Arrived();
};
