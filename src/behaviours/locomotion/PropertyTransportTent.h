#pragma once
// Behaviour: the travois that carries a packed tent and asks it to be set up where the
// player's walk to the place ended.
#include "behaviours/Property.h"

class CPropertyTransportTent : public CProperty {
public:
    explicit CPropertyTransportTent(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    void OnOwnerChange(HID oldHID, HID newHID) override;
    std::string toString() override { return "CPropertyTransportTent"; }
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool SerializeMembers(CTextArchive& archive) override;
    bool CheckLoaded(const CHandleManager& manager) const override;

    // Match code: carries a tent.
    static constexpr int32_t kCarriesTent = 0x123;

    HID GetTentHID() const { return m_TentHID; }

private:
    int32_t m_TentHID = 0;
};
