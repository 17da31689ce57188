#pragma once
// Behaviour 19: the ranged-attack front of a unit or ship. It tells the attack behaviour its
// shooting range and turns each attack order into one shot order for the shooting behaviour,
// choosing a building's hit zone and a ship's broadside.
#include "behaviours/Property.h"
#include "core/Fixed.h"

class CPropertyFightFar : public CProperty {
public:
    explicit CPropertyFightFar(CHandle* owner) : CProperty(owner) {}
    void ReadTypeValues(const CValueArray* values) override;
    std::string toString() override { return "CPropertyFightFar"; }
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    bool Abort() override;
    bool OnOrder(const COrder& order) override;
    bool SerializeChecksumMembers(CTextArchive& archive) override { return SerializeMembers(archive); }
    // "m_MinDist", "m_MaxDist", "m_IsShip".
    bool SerializeMembers(CTextArchive& archive) override;
    bool CheckLoaded(const CHandleManager& manager) const override;

    Fixed GetMinDist() const { return m_MinDist; }
    Fixed GetMaxDist() const { return m_MaxDist; }

private:
    bool Attack();
    void StopGhost();

    Fixed m_MinDist = 0;
    Fixed m_MaxDist = 0;
    bool m_IsShip = false;
    HID m_TargetHID = HID_INVALID;
};
