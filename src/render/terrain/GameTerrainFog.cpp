/*
 * Passes fog state between the terrain and the handle manager's fog map. The map is fetched anew
 * on each call and not kept, so a replaced map is picked up at once.
 */
#include "render/terrain/GameTerrainFog.h"

#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "world/FogMap.h"

namespace {

// Any non-zero show mode shows the ground in full.
constexpr int32_t kShowEverything = 7;

FogCell* CellAt(CFogMap* map, int x, int z)
{
    return map ? map->CellAt(x, z) : nullptr;
}

}  // namespace

int32_t CGameTerrainFog::GetFogShowMode() const
{
    const CFogMap* map = m_Handles.World().GetFogMap();
    // An empty map counts as no map, so the ground is shown in full.
    if (!map || map->IsEmpty())
        return kShowEverything;
    return m_Handles.GetFog().GetShowMode();
}

bool CGameTerrainFog::GetFogCell(int x, int z, STerrainFogCell& cell) const
{
    const FogCell* fog = CellAt(m_Handles.World().GetFogMap(), x, z);
    // On false the caller's cell keeps its old values.
    if (!fog)
        return false;
    cell.m_Current = fog->m_Level;
    cell.m_Target = fog->m_TargetLevel;
    cell.m_Time = fog->m_LastFadeMs;
    return true;
}

void CGameTerrainFog::SetFogCell(int x, int z, const STerrainFogCell& cell)
{
    // Without a map or a cell the write is dropped silently.
    if (FogCell* fog = CellAt(m_Handles.World().GetFogMap(), x, z)) {
        fog->m_Level = cell.m_Current;
        fog->m_TargetLevel = cell.m_Target;
        fog->m_LastFadeMs = cell.m_Time;
    }
}
