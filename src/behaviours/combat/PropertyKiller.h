#pragma once
// CPropertyKiller: two special kills paid with extra energy: a near kill, for which the unit
// walks up to its victim and strikes with its kill animation, and a far kill, a gun shot with a
// muzzle flash and blood. Each deals the fixed damage of the object type; the cost is paid only
// when the damage is dealt.
#include "behaviours/Property.h"

class CPropertyKiller : public CProperty {
public:
    explicit CPropertyKiller(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    void ReadTypeValues(const CValueArray*) override {}
    std::string toString() override { return "CPropertyKiller"; }
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool Abort() override;
    void DoGameTick(int32_t ms) override { ProcessEvents(ms); }
    bool SerializeMembers(CTextArchive& archive) override;
    bool SerializeChecksumMembers(CTextArchive&) override { return true; }

    HID GetTarget() const { return m_TargetHID; }

private:
    // False when the owner's extra energy is short of the cost GUID's.
    bool CheckEnergy(GUID costGuid);
    void KillNear(HID victim, GUID costGuid);
    void NearReached();
    void NearHit();
    void KillFar(HID victim, GUID costGuid);
    void FarReached();
    void FarShot();
    void RestoreState();
    void Hit(CHandle& victim, int32_t damage);

    int32_t m_KillNearAnim = 0;
    int32_t m_KillFarAnim = 0;
    HID m_TargetHID = 0;
    int32_t m_ExtraEnergy = 0;
    int32_t m_KillNearDamage = 0;
    int32_t m_KillFarDamage = 0;
};
