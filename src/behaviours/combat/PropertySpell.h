#pragma once
// CPropertySpell: spells paid with extra energy: the medicine man's explosion and storm at a
// point, raising a creature from a dead body, a one-shot upgrade of the caster's aura, and a
// spell on a target unit. A cast walks to the point, plays the spell animation with its effect,
// takes effect at half of it and ends with it. The behaviour also regenerates the extra energy
// up to what the raised creatures leave unbound.
#include "behaviours/AnimList.h"
#include "behaviours/Property.h"
#include "engine/maths/Vector3.h"

class CPropertySpell : public CProperty {
public:
    static constexpr int32_t SPELL_EXPLOSION = 1;
    static constexpr int32_t SPELL_STORM = 2;
    static constexpr int32_t SPELL_RAISE = 3;
    static constexpr int32_t SPELL_UPGRADE = 4;
    static constexpr int32_t SPELL_ON_TARGET = 5;
    static constexpr GUID RAISED_CREATURE = 3420;

    explicit CPropertySpell(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    void ReadTypeValues(const CValueArray*) override {}
    std::string toString() override { return "CPropertySpell"; }
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool OnOrder(const COrder& order) override;
    bool Abort() override;
    void DoGameTick(int32_t ms) override;
    bool SerializeMembers(CTextArchive& archive) override;
    bool SerializeChecksumMembers(CTextArchive&) override { return true; }

    int32_t GetSpellID() const { return m_SpellID; }
    int32_t GetBoundEnergy() const { return m_NewMaxEnergyDiff; }
    HID GetDeadBody() const { return m_deadBodyHID; }
    const Vector3& GetPosition() const { return m_Position; }
    int32_t GetEffectID() const { return m_EffectID; }
    // The effect file and caster dummy of an effect number 0..11 ("untenboden": at the feet).
    static const char* EffectFile(int32_t number);
    static const char* EffectDummy(int32_t number);

private:
    int32_t Cast(const CMessageBlock& msg);
    void StartSpell();
    int32_t SpellEffect();
    void EndSpell();
    void FindDeadBody();
    void RaiseFromBody();
    void PayCost();
    void Sound(int32_t action, const Vector3& at) const;
    Vector3 OwnerWorld() const;

    CAnimList m_SpellAnim;
    CAnimList m_AnimEffect;
    Vector3 m_Position;
    GUID m_SpellGuid = 0;
    int32_t m_SpellID = 0;
    int32_t m_EffectID = -1;
    HID m_deadBodyHID = 0;
    int32_t m_Cost = 0;
    int32_t m_NewMaxEnergyDiff = 0;
    int32_t m_UpgradeID = 0;
    int32_t m_AnimID = 0;
};
