// CGameEngine: walkability, buildability and water of every map cell, derived from the
// terrain for the path planner and the building grid.
#include "game/GameEngine.h"

#include "objects/HandleManager.h"
#include "path/PathPlanner.h"
#include "render/terrain/Terrain.h"
#include "world/BitGrid.h"

namespace {
// Depths below the water level, in 1/4096 of the cell height unit: above the first the ground
// is not deep water (slopes decide); below the second the first path plane cannot wade.
constexpr float kDeepWaterDepth = 2300.0f / 4096.0f;
constexpr float kWadeDepth = 1800.0f / 4096.0f;
// Path-plane masks of the cell refresh.
constexpr int32_t kPlanesWalking = 0x3;
constexpr int32_t kPlaneWading = 0x1;
// TEX_BITS of a texture that forbids building.
constexpr int32_t kTextureBlocksBuilding = 16;
} // namespace

void CGameEngine::SetPathCells(int32_t planeMask, int32_t x, int32_t z, bool blocked)
{
    PathPlanner* planner = m_HandleManager->GetPathPlanner();
    if (!planner)
        return;
    planner->SetCell(planeMask, x, z, blocked);
}

int32_t CGameEngine::GetTextureFlagsAt(int32_t x, int32_t z) const
{
    const STerrainTile* tile = m_Terrain ? m_Terrain->GetTile(x, z) : nullptr;
    if (!tile)
        return 0;
    const ProjectTextureEntry* texture = m_ProjectCatalog.GetTextureEntry(tile->m_TextureGUID);
    return texture ? texture->m_Bits : 0;
}

void CGameEngine::RefreshTerrainCell(int32_t x, int32_t z, bool countWater, bool updateGrid)
{
    const CTerrain* terrain = m_Terrain.get();
    const STerrainVertex* vertex = terrain ? terrain->GetVertex(x, z) : nullptr;
    const STerrainTile* tile = terrain ? terrain->GetTile(x, z) : nullptr;
    if (!vertex || !tile)
        return;
    // TODO: the building grid's own cell service (with the castle planners) takes these marks
    // once it exists; until then the grid's bit is set directly (set = blocked).
    CBitGrid* buildGrid = updateGrid ? m_HandleManager->GetFreeForBuildings() : nullptr;
    const float h = vertex->m_Position.y;
    const float water = terrain->GetWaterLevel();
    const float unit = static_cast<float>(m_HandleManager->GetTileSize(1));
    if (h > water && buildGrid)
        buildGrid->SetBit(x, z, false);
    if (h > water - kDeepWaterDepth * unit) {
        const Fixed slope = FloatToFixed(-(tile->m_Normal1.y + tile->m_Normal2.y) * 0.5f);
        const STerrainDescription& desc = terrain->GetDescription();
        SetPathCells(kPlanesWalking, x, z, !(slope > desc.m_PathNormal));
        if (buildGrid)
            buildGrid->SetBit(x, z, !(slope > desc.m_BuildAreaNormal));
    }
    if (h < water - kWadeDepth * unit)
        SetPathCells(kPlaneWading, x, z, true);
    if (h < water) {
        if (buildGrid)
            buildGrid->SetBit(x, z, true);
        if (countWater)
            ++m_WaterCellCount;
    }
    const int32_t textureFlags = GetTextureFlagsAt(x, z);
    if (textureFlags & TEXTURE_BIT_BLOCKS_PATH)
        SetPathCells(kPlanesWalking, x, z, true);
    if ((textureFlags & kTextureBlocksBuilding) && buildGrid)
        buildGrid->SetBit(x, z, true);
}

void CGameEngine::RefreshAllTerrainCells()
{
    if (!m_Terrain)
        return;
    const int32_t width = m_Terrain->GetDimX();
    const int32_t height = m_Terrain->GetDimZ();
    m_CellCount = width * height;
    m_WaterCellCount = 0;
    for (int32_t z = 0; z < height; ++z)
        for (int32_t x = 0; x < width; ++x)
            RefreshTerrainCell(x, z, true, true);
    // Before the planes are built the writes were raw; afterwards the changed blocks relabel.
    PathPlanner* planner = m_HandleManager->GetPathPlanner();
    if (planner && planner->IsBuilt())
        planner->FlushDirtyRegion();
}

void CGameEngine::UpdatePathCell(int32_t planeMask, int32_t x, int32_t z, bool blocked)
{
    SetPathCells(planeMask, x, z, blocked);
    if (!blocked)
        RefreshTerrainCell(x, z, false, false);
}

bool CGameEngine::IsCellBlocked(int32_t plane, int32_t x, int32_t z) const
{
    const PathPlanner* planner = m_HandleManager->GetPathPlanner();
    return !planner || planner->GetCellCost(x, z, plane) != 0;
}

bool CGameEngine::IsBelowWaterLevel(const Vector3& position) const
{
    return m_Terrain && m_Terrain->GetHeight(position.x, position.y, position.z) < m_Terrain->GetWaterLevel();
}

Fixed CGameEngine::GetWaterLevel() const
{
    if (!m_Terrain)
        return 0;
    const int32_t unit = m_HandleManager->GetTileSize(1);
    return FloatToFixed(m_Terrain->GetWaterLevel()) / (unit != 0 ? unit : 1);
}
