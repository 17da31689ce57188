// CGameEngine: walkability, buildability and water of every map cell, derived from the
// terrain for the path planner and the building grid.
#include "game/GameEngine.h"

#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "path/PathPlanner.h"
#include "world/TerrainHeights.h"

namespace {
// Depths below the water level, in 1/4096 of the cell height unit: above the first the ground
// is not deep water (slopes decide); below the second the first path plane cannot wade.
constexpr float kDeepWaterDepth = 2300.0f / 4096.0f;
constexpr float kWadeDepth = 1800.0f / 4096.0f;
// Path-plane masks of the cell refresh.
constexpr int32_t kPlanesWalking = 0x3;
constexpr int32_t kPlaneWading = 0x1;
// The divers' plane has its ground where the others swim: the deep water.
constexpr int32_t kPlaneDiving = 1 << PATH_PLANE_DIVING;
// TEX_BITS of a texture that forbids building.
constexpr int32_t kTextureBlocksBuilding = 16;
} // namespace

void CGameEngineLevel::SetPathCells(int32_t planeMask, int32_t x, int32_t z, bool blocked)
{
    // Objects that leave while the engine is torn down find the manager already gone.
    PathPlanner* planner = Game().GetHandleManager() ? Game().GetHandleManager()->World().GetPathPlanner() : nullptr;
    if (!planner)
        return;
    planner->SetCell(planeMask, x, z, blocked);
}

int32_t CGameEngineLevel::GetTextureFlagsAt(int32_t x, int32_t z) const
{
    const ITerrainGround* ground = Game().GetTerrainGround();
    STerrainCellGround cell;
    if (!ground || !ground->GetCellGround(x, z, cell))
        return 0;
    const ProjectTextureEntry* texture = m_ProjectCatalog.GetTextureEntry(cell.m_TextureGUID);
    return texture ? texture->m_Bits : 0;
}

void CGameEngineLevel::RefreshTerrainCell(int32_t x, int32_t z, bool countWater, bool updateGrid)
{
    const ITerrainGround* terrain = Game().GetTerrainGround();
    STerrainCellGround cell;
    if (!terrain || !terrain->GetCellGround(x, z, cell))
        return;
    // The castle plans of the lots (once made) learn every change, so they never offer a place
    // the grid refuses. Set = blocked.
    const auto markBuilding = [&](bool blocked) {
        if (updateGrid)
            Game().GetHandleManager()->Costs().SetBuildingGridCell(x, z, blocked, true);
    };
    const float h = cell.m_VertexHeight;
    const float water = terrain->GetWaterHeight();
    const float unit = static_cast<float>(Game().GetHandleManager()->GetTileSize(1));
    if (h > water)
        markBuilding(false);
    if (h > water - kDeepWaterDepth * unit) {
        const Fixed slope = FloatToFixed(-(cell.m_NormalY1 + cell.m_NormalY2) * 0.5f);
        SetPathCells(kPlanesWalking, x, z, !(slope > terrain->GetPathNormal()));
        markBuilding(!(slope > terrain->GetBuildAreaNormal()));
        SetPathCells(kPlaneDiving, x, z, true);
    }
    if (h < water - kWadeDepth * unit)
        SetPathCells(kPlaneWading, x, z, true);
    if (h < water) {
        markBuilding(true);
        if (countWater)
            ++Game().m_WaterCellCount;
    }
    const int32_t textureFlags = GetTextureFlagsAt(x, z);
    if (textureFlags & TEXTURE_BIT_BLOCKS_PATH)
        SetPathCells(kPlanesWalking | kPlaneDiving, x, z, true);
    if (textureFlags & kTextureBlocksBuilding)
        markBuilding(true);
}

void CGameEngineLevel::RefreshAllTerrainCells()
{
    const ITerrainGround* ground = Game().GetTerrainGround();
    if (!ground)
        return;
    const int32_t width = ground->GetVertexCountX() - 1;
    const int32_t height = ground->GetVertexCountZ() - 1;
    Game().m_CellCount = width * height;
    Game().m_WaterCellCount = 0;
    PathPlanner* planner = Game().GetHandleManager()->World().GetPathPlanner();
    if (planner)
        planner->HoldFlushes(true);
    for (int32_t z = 0; z < height; ++z)
        for (int32_t x = 0; x < width; ++x)
            RefreshTerrainCell(x, z, true, true);
    // Before the planes are built the writes were raw; afterwards the changed blocks relabel.
    if (planner) {
        planner->HoldFlushes(false);
        if (planner->IsBuilt())
            planner->FlushDirtyRegion();
    }
}

void CGameEngineLevel::UpdatePathCell(int32_t planeMask, int32_t x, int32_t z, bool blocked)
{
    SetPathCells(planeMask, x, z, blocked);
    if (!blocked)
        RefreshTerrainCell(x, z, false, false);
}

bool CGameEngineLevel::IsCellBlocked(int32_t plane, int32_t x, int32_t z) const
{
    const PathPlanner* planner = Game().GetHandleManager()->World().GetPathPlanner();
    return !planner || planner->GetCellCost(x, z, plane) != 0;
}

bool CGameEngineLevel::IsBelowWaterLevel(const Vector3& position) const
{
    const ITerrainGround* ground = Game().GetTerrainGround();
    return ground && ground->GetGroundHeight(position.x, position.y, position.z) < ground->GetWaterHeight();
}

Fixed CGameEngineLevel::GetWaterLevel() const
{
    const ITerrainGround* ground = Game().GetTerrainGround();
    if (!ground)
        return 0;
    const int32_t unit = Game().GetHandleManager()->GetTileSize(1);
    return FloatToFixed(ground->GetWaterHeight()) / (unit != 0 ? unit : 1);
}
