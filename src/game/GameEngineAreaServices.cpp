// The level's named areas as scripts and the console ask about them: counts, sight, permanent
// views, and whether a player may produce a type now.
#include "game/GameEngine.h"

#include "objects/BuildingClick.h"
#include "objects/FogState.h"
#include "objects/HandleManager.h"
#include "objects/MatchRule.h"
#include "world/Area.h"

namespace {

constexpr uint8_t kPermanentView = 1;

CellRect ToCellRect(const SArea& area)
{
    return CellRect{area.left, area.top, area.right, area.bottom};
}

}  // namespace

int32_t CGameEngine::GetGuidCountInArea(int32_t list, int32_t targetId, const std::string& area) const
{
    const SArea* rect = FindArea(area);
    MatchRule rule;
    if (!m_HandleManager || !rect || targetId == 0 || !m_HandleManager->GetButtonCommand(targetId, rule))
        return 0;
    return m_HandleManager->CountHandlesInArea(ToCellRect(*rect), rule, list);
}

bool CGameEngine::IsAreaInSight(int32_t player, const std::string& area, int32_t mode) const
{
    const SArea* rect = FindArea(area);
    if (!m_HandleManager || !rect || (mode != 0 && mode != 1))
        return false;
    return m_HandleManager->IsFogStateInRect(player, ToCellRect(*rect), mode == 0 ? FOG_VISIBLE : FOG_DISCOVERED);
}

void CGameEngine::AddAreaView(int32_t player, const std::string& area)
{
    if (m_HandleManager)
        m_HandleManager->SetAreaView(player, area, kPermanentView, true);
}

void CGameEngine::RemoveAreaView(int32_t player, const std::string& area)
{
    if (m_HandleManager)
        m_HandleManager->RemoveAreaView(player, area);
}

bool CGameEngine::TestBuildable(int32_t player, GUID guid) const
{
    return m_HandleManager && player >= 0 && player < MAX_PLAYERS && ::TestBuildable(*m_HandleManager, player, guid);
}
