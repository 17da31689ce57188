#pragma once
// Behaviour: the look that follows the player's upgrades. Each acquired pattern upgrade of the
// object's type (as the project catalogue lists them) moves the object on to its model's next
// texture variant; nothing of its own is saved.
#include "behaviours/Property.h"

class CPropertyTextureUpgrade : public CProperty {
public:
    explicit CPropertyTextureUpgrade(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    void ApplyUpgrades(const std::vector<GUID>& upgrades) override;

    // 1 plus the upgrades of the list, in the three nations' pattern-upgrade ranges, that are
    // among the type's pattern upgrades (each as often as the list holds it).
    static int32_t CountVariant(const std::vector<GUID>& acquired, const std::vector<GUID>& typeUpgrades);
    int32_t GetVariant() const { return m_Variant; }

private:
    // Not saved: set again whenever the player's upgrades are applied (also after loading).
    int32_t m_Variant = 1;
};
