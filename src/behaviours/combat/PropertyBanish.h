#pragma once
// CPropertyBanish: a banishing spell paid with extra energy. The caster plays a long casting
// animation with glowing effects at the dummies of its body and a ring round its feet, and
// after 1500 ms destroys every object around it (within an eighth of its sight) that the
// target definition of its button message accepts.
#include "behaviours/Property.h"
#include "core/IntList.h"

#include <string>

class CPropertyBanish : public CProperty {
public:
    static constexpr int32_t BANISH_DELAY_MS = 1500;
    static constexpr int32_t EFFECTS_END_BEFORE_MS = 1000;
    static constexpr const char* RING_EFFECT = "data/effects/radius_bannen.hef";

    explicit CPropertyBanish(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    void ReadTypeValues(const CValueArray*) override {}
    std::string toString() override { return "CPropertyBanish"; }
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool Abort() override;
    void DoGameTick(int32_t ms) override { ProcessEvents(ms); }
    bool SerializeMembers(CTextArchive& archive) override;
    bool SerializeChecksumMembers(CTextArchive&) override { return true; }

    const CIntList& GetEffectIDs() const { return m_EffectID; }
    GUID GetSpellGuid() const { return m_SpellGuid; }

private:
    void Start(GUID spell);
    void BanishNow();
    void EndAnim();
    void RemoveEffects();

    int32_t m_BanishAnim = -1;
    std::string m_DummyName;
    CIntList m_EffectID;
    std::string m_EffectName;
    int32_t m_MMTarget = 0;
    GUID m_SpellGuid = 0;
};
