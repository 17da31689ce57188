#pragma once
// CPropertyHealing: heals hit points and cures the plague. The area mode (a healing building or
// nature spot, a unit's camp) heals every matching unit around it a little each tick and shows an
// effect on each; the single mode (a monk) heals one sick unit within reach for extra energy and
// walks to one the player named. Every healed unit is told to stop being infected.
#include "behaviours/AnimList.h"
#include "behaviours/Property.h"
#include "objects/MatchRule.h"

#include <map>
#include <string>

class CPropertyHealing : public CProperty {
public:
    // Match bits (code = bits << 8 | 0x1D).
    static constexpr int32_t MATCH_ONLY_LISTED_TYPES = 0x021D;
    static constexpr int32_t MATCH_RULE_A = 0x041D;
    static constexpr int32_t MATCH_RULE_B = 0x081D;
    static constexpr int32_t MATCH_BIT200_UNITS = 0x101D;
    static constexpr int32_t MATCH_SINGLE = 0x201D;

    explicit CPropertyHealing(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    void ReadTypeValues(const CValueArray* values) override;
    std::string toString() override { return "CPropertyHealing"; }
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool Abort() override;
    bool OnOrder(const COrder&) override { return true; }
    void DoGameTick(int32_t ms) override;
    bool SerializeMembers(CTextArchive& archive) override;
    bool SerializeChecksumMembers(CTextArchive&) override { return true; }

    bool IsReadyToHeal() const { return m_ReadyToHeal; }
    HID GetSickPerson() const { return m_SickPersonHID; }
    // The units healed in the last area pass and the ids of their effects.
    const std::map<HID, int32_t>& GetHealed() const { return m_UseTargetMap1 ? m_TargetMap1 : m_TargetMap2; }
    const MatchRule& GetHealingMatch() const { return m_HealingMatch; }
    int32_t GetHandEffect(int32_t i) const { return i == 0 ? m_HealEffectID1 : m_HealEffectID2; }

private:
    void AreaPass();
    void SinglePass();
    bool Reaches(CHandle& unit);
    // Starts the healing effect on the unit at the dummy; its linked-effect id.
    int32_t StartEffectOn(CHandle& unit);
    void StopEffectOn(HID unit, int32_t id);
    void StopHandEffects();
    void StopAllEffects();
    void HealUnit(CHandle& unit, int32_t amount);
    void ShowOwnerEffect(bool alsoNobodys);
    void HideOwnerEffect();
    void Establish();
    void Established();
    void Remove();
    void Removed();
    bool HealsType(const CHandle& unit) const;

    std::map<HID, int32_t> m_TargetMap1;
    std::map<HID, int32_t> m_TargetMap2;
    bool m_UseTargetMap1 = true;
    std::string m_DummyName;
    std::string m_EffectName = "data/effects/heilen.pef";
    HID m_SickPersonHID = 0;
    int32_t m_EstablishAnim = 0;
    CAnimList m_RemoveAnim;
    int32_t m_DieAnim = 0;
    CAnimList m_StandAnim;
    int32_t m_HealAnim = 0;
    bool m_ReadyToHeal = false;
    MatchRule m_HealingMatch;
    MatchRule m_InnerMatch;
    int32_t m_Healingpoints = 0;
    int32_t m_EffectID = -1;
    std::string m_HEFFilename;
    HID m_NewTarget = 0;
    int32_t m_HealEffectID1 = -1;
    int32_t m_HealEffectID2 = -1;
};
