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

// Counts by match rule, not by id: the button command lookup turns targetId into the rule. A
// result of 0 can also mean an unknown area, a target of 0 or a target without a rule.
int32_t CGameEngineUnits::GetGuidCountInArea(int32_t list, int32_t targetId, const std::string& area) const
{
    const SArea* rect = Game().FindArea(area);
    MatchRule rule;
    // The order matters: the manager is tested before it is used, and the last call fills the rule
    // the count needs.
    if (!Game().GetHandleManager() || !rect || targetId == 0 || !Game().GetHandleManager()->Services().GetButtonCommand(targetId, rule))
        return 0;
    return Game().GetHandleManager()->Areas().CountHandlesInArea(ToCellRect(*rect), rule, list);
}

// Mode 0 asks for visible, mode 1 for discovered; another mode or an unknown area gives false.
bool CGameEngineUnits::IsAreaInSight(int32_t player, const std::string& area, int32_t mode) const
{
    const SArea* rect = Game().FindArea(area);
    if (!Game().GetHandleManager() || !rect || (mode != 0 && mode != 1))
        return false;
    return Game().GetHandleManager()->FogQueries().IsFogStateInRect(player, ToCellRect(*rect), mode == 0 ? FOG_VISIBLE : FOG_DISCOVERED);
}

void CGameEngineUnits::AddAreaView(int32_t player, const std::string& area)
{
    // The area goes on by name, without the FindArea check the queries above make.
    if (Game().GetHandleManager())
        Game().GetHandleManager()->Areas().SetAreaView(player, area, kPermanentView, true);
}

void CGameEngineUnits::RemoveAreaView(int32_t player, const std::string& area)
{
    if (Game().GetHandleManager())
        Game().GetHandleManager()->Areas().RemoveAreaView(player, area);
}

bool CGameEngineUnits::TestBuildable(int32_t player, GUID guid) const
{
    // The leading :: reaches the free function; without it the name would find this member. The
    // range test comes first, so only 0..MAX_PLAYERS-1 gets there.
    return Game().GetHandleManager() && player >= 0 && player < MAX_PLAYERS && ::TestBuildable(*Game().GetHandleManager(), player, guid);
}
