/*
 * Picks an object's texture variant from its player's upgrades. ApplyUpgrades creates the render
 * handle, counts the matching upgrades with CountVariant and sets the result on the model.
 */
#include "behaviours/buildings/PropertyTextureUpgrade.h"

#include "engine/object3d/ModelInstance.h"
#include "game/GameContext.h"
#include "objects/Handle.h"
#include "objects/ProjectCatalog.h"
#include "objects/VisualProxy.h"

#include <algorithm>

namespace {
// The pattern upgrades of the three nations.
constexpr GUID kUpgradeRanges[3][2] = {{9010, 9021}, {9410, 9421}, {9810, 9821}};

bool InUpgradeRange(GUID g)
{
    // Both ends belong to the range.
    return std::any_of(std::begin(kUpgradeRanges), std::end(kUpgradeRanges),
                       [g](const GUID* r) { return g >= r[0] && g <= r[1]; });
}
} // namespace

bool CPropertyTextureUpgrade::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}

int32_t CPropertyTextureUpgrade::CountVariant(const std::vector<GUID>& acquired, const std::vector<GUID>& typeUpgrades)
{
    // Acquired {9010, 9011, 500} against a type list {9010, 500} gives 2: 9011 is not listed and
    // 500 lies outside the ranges.
    int32_t n = 1;
    for (GUID g : acquired)
        if (InUpgradeRange(g) && std::find(typeUpgrades.begin(), typeUpgrades.end(), g) != typeUpgrades.end())
            ++n;
    return n;
}

void CPropertyTextureUpgrade::ApplyUpgrades(const std::vector<GUID>& upgrades)
{
    if (!m_Handle)
        return;
    // Has to come before the variant is set, because the model below is taken from this render
    // handle.
    m_Handle->CreateRenderHandle(m_Handle->GetPlayerTypeGUID(), nullptr, true);
    std::vector<GUID> typeUpgrades;
    // Without an engine the list stays empty and the variant is 1.
    if (m_GameEngine)
        m_GameEngine->GetProjectCatalog().GetUpgradeList(m_Handle->GetTypeGUID(), typeUpgrades);
    m_Variant = CountVariant(upgrades, typeUpgrades);
    LogDebugFor(m_Handle->GetHID(), "TextureUpgrade wurde auf %d gesetzt\n", m_Variant);
    IVisualProxy* visual = m_Handle->GetRenderHandle();
    if (IModelInstance* object = visual ? visual->GetObject(nullptr) : nullptr) {
        object->SetTextureVariant(m_Variant);
        object->SetTextureVariants(0, m_Variant);
    }
}
