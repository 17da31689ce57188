#pragma once
// Behaviour: an object that grants its player an upgrade for as long as it is theirs. The grant
// is queued when the object is made and taken back from the old player when it changes hands;
// the queue is applied in the manager's tick, the same step on every machine.
#include "behaviours/Property.h"

class CPropertyGlobalUpgrade : public CProperty {
public:
    explicit CPropertyGlobalUpgrade(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    void OnOwnerChange(HID oldHID, HID newHID) override;
    std::string toString() override;
    bool SerializeMembers(CTextArchive& archive) override;

    GUID GetUpgradeGUID() const { return m_UpgradeGUID; }

private:
    GUID m_UpgradeGUID = 0;
};
