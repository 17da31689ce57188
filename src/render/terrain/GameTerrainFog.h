#pragma once
// The terrain's view of the fog of war: the handle manager's fog map, which holds what the
// local player sees. The terrain fades its cells on the world clock, the same clock the
// objects fade by (CHandleManager::GetFogBrightness), so ground and objects darken together.
// Without a fog map (no level yet) nothing is hidden.
#include "render/terrain/TerrainServices.h"

class CHandleManager;

class CGameTerrainFog : public ITerrainFog {
public:
    explicit CGameTerrainFog(const CHandleManager& handles) : m_Handles(handles) {}
    int32_t GetFogShowMode() const override;
    bool GetFogCell(int x, int z, STerrainFogCell& cell) const override;
    void SetFogCell(int x, int z, const STerrainFogCell& cell) override;

private:
    const CHandleManager& m_Handles;
};
