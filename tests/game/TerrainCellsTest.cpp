// Walkability, buildability and water of a map cell from the terrain under it.
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerWorld.h"
#include "LevelTestSupport.h"

#include "objects/HandleManager.h"
#include "path/PathPlanner.h"
#include "world/CastleLots.h"
#include "world/CastlePlanner.h"
#include "world/TerrainGround.h"
#include "world/BitGrid.h"

#include <gtest/gtest.h>

namespace {

constexpr float kWater = 400.0f;      // the fixture's WATER_LEVEL
constexpr float kUnit = 128.0f;       // its cell height unit
constexpr int32_t kX = 5, kZ = 3;     // a dry meadow cell of the fixture
constexpr int32_t kGrass = 7001, kRock = 7002, kBed = 7003;

class TerrainCells : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Folder.TerrainOk());
        LoadWholeLevel(m_Engine, FixtureFolder::kLevel);
        ASSERT_FALSE(m_Engine.HasLevelFailed());
        m_Terrain = m_Engine.GetGround();
        m_Planner = m_Engine.GetHandleManager()->World().GetPathPlanner();
    }

    // The cell's corners at these heights, its texture, and its planes and building bit preset.
    void ShapeCell(float h00, float h10, float h01, float h11, int32_t texture, bool preset)
    {
        const float heights[2][2] = {{h00, h01}, {h10, h11}};
        for (int dx = 0; dx < 2; ++dx)
            for (int dz = 0; dz < 2; ++dz)
                m_Terrain->GetVertex(kX + dx, kZ + dz)->m_Position.y = heights[dx][dz];
        m_Terrain->GetTile(kX, kZ)->m_TextureGUID = texture;
        m_Terrain->ComputeTileNormals(kX, kZ);
        m_Planner->SetCell(0x3, kX, kZ, preset);
        m_Engine.GetHandleManager()->World().GetFreeForBuildings()->SetBit(kX, kZ, preset);
    }

    bool Buildable() const { return !m_Engine.GetHandleManager()->World().GetFreeForBuildings()->GetBit(kX, kZ); }

    FixtureFolder m_Folder{"terrain_cells"};
    CGameEngine m_Engine;
    CTerrainGround* m_Terrain = nullptr;
    PathPlanner* m_Planner = nullptr;
};

TEST_F(TerrainCells, HeightSlopeAndTextureDecide)
{
    const float deep = kWater - 2400.0f / 4096.0f * kUnit;  // below the deep-water line
    const float wading = kWater - 1700.0f / 4096.0f * kUnit; // above the wading limit
    const float between = kWater - 2000.0f / 4096.0f * kUnit;
    struct Case {
        const char* name;
        float h[4];
        int32_t texture;
        bool preset;  // planes and building bit blocked before the refresh
        bool walk0, walk1, buildable, water;
    };
    const Case cases[] = {
        {"dry flat meadow", {500, 500, 500, 500}, kGrass, true, true, true, true, false},
        {"exactly at the water level", {kWater, kWater, kWater, kWater}, kGrass, true, true, true, true, false},
        {"just under the water: wading", {wading, wading, wading, wading}, kGrass, false, true, true, false, true},
        {"too deep to wade, not deep water", {between, between, between, between}, kGrass, false, false, true,
         false, true},
        {"deep water leaves plane 1 as it was (free)", {deep, deep, deep, deep}, kGrass, false, false, true, false,
         true},
        {"deep water leaves plane 1 as it was (blocked)", {deep, deep, deep, deep}, kGrass, true, false, false,
         false, true},
        {"slope too steep to walk", {500, 600, 500, 600}, kGrass, false, false, false, false, false},
        {"slope walkable but too steep to build", {500, 540, 500, 540}, kGrass, false, true, true, false, false},
        {"rock texture blocks walking and building", {500, 500, 500, 500}, kRock, false, false, false, false, false},
        {"river-bed texture blocks building only", {500, 500, 500, 500}, kBed, false, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeCell(c.h[0], c.h[1], c.h[2], c.h[3], c.texture, c.preset);
        const int32_t waterBefore = m_Engine.GetWaterCellCount();
        m_Engine.RefreshTerrainCell(kX, kZ, true, true);
        EXPECT_EQ(!m_Engine.IsCellBlocked(0, kX, kZ), c.walk0);
        EXPECT_EQ(!m_Engine.IsCellBlocked(1, kX, kZ), c.walk1);
        EXPECT_EQ(Buildable(), c.buildable);
        EXPECT_EQ(m_Engine.GetWaterCellCount() - waterBefore, c.water ? 1 : 0);
    }
}

// A refresh after the castle lots were laid out marks the cell in the plans of the lot that
// holds it as the building grid: a flooded or steep cell is no place for a wall piece.
TEST_F(TerrainCells, TheCastlePlansLearnWhatTheRefreshMarksInTheBuildingGrid)
{
    const float wading = kWater - 1700.0f / 4096.0f * kUnit;
    struct Case {
        const char* name;
        float h[4];
        bool preset;
        bool updateGrid;
        bool marked;
    };
    const Case cases[] = {
        {"dry meadow, marked before", {500, 500, 500, 500}, true, true, false},
        {"under water", {wading, wading, wading, wading}, false, true, true},
        {"too steep to build", {500, 540, 500, 540}, false, true, true},
        {"under water without the grid's update", {wading, wading, wading, wading}, false, false, false},
    };
    CHandleManager& hm = *m_Engine.GetHandleManager();
    // A lot of two by two castle cells round the fixture's cell.
    ASSERT_TRUE(hm.Castle().Lots().SetupLot(0, 0, kX - 1, kZ + 3, 2, 2));
    CCastlePlanner& planner = *hm.Castle().Lots().GetLot(0)->planner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeCell(c.h[0], c.h[1], c.h[2], c.h[3], kGrass, c.preset);
        planner.MarkMapCell(kX, kZ, c.preset);
        m_Engine.RefreshTerrainCell(kX, kZ, false, c.updateGrid);
        EXPECT_EQ(planner.IsMapCellMarked(kX, kZ), c.marked);
        if (c.updateGrid) {
            EXPECT_EQ(Buildable(), !c.marked);
        }
    }
}

TEST_F(TerrainCells, FreeingAPathCellPutsTheTerrainsBlockingBack)
{
    const float tooDeep = kWater - 2000.0f / 4096.0f * kUnit;
    ShapeCell(tooDeep, tooDeep, tooDeep, tooDeep, kGrass, false);
    m_Engine.RefreshTerrainCell(kX, kZ, false, true);
    ASSERT_TRUE(m_Engine.IsCellBlocked(0, kX, kZ));
    m_Engine.UpdatePathCell(0x3, kX, kZ, false);
    EXPECT_TRUE(m_Engine.IsCellBlocked(0, kX, kZ));
    EXPECT_FALSE(m_Engine.IsCellBlocked(1, kX, kZ));
    m_Engine.UpdatePathCell(0x2, kX, kZ, true);
    EXPECT_TRUE(m_Engine.IsCellBlocked(1, kX, kZ));
    // Outside the map every cell is blocked.
    EXPECT_TRUE(m_Engine.IsCellBlocked(0, -1, 0));
    EXPECT_TRUE(m_Engine.IsCellBlocked(0, 16, 0));
}

TEST_F(TerrainCells, WaterLevelAndQueries)
{
    EXPECT_EQ(m_Engine.GetWaterLevel(), FloatToFixed(kWater) / 128);
    EXPECT_EQ(m_Engine.GetCellCount(), 16 * 16);
    // The fixture's river bed along z = 8 is water, its meadow in the north is not.
    EXPECT_TRUE(m_Engine.IsBelowWaterLevel(Vector3(2.5f * kUnit, 0.0f, 8.0f * kUnit)));
    EXPECT_FALSE(m_Engine.IsBelowWaterLevel(Vector3(12.5f * kUnit, 0.0f, 2.5f * kUnit)));
    EXPECT_GT(m_Engine.GetWaterCellCount(), 16);
    EXPECT_EQ(m_Engine.GetTextureFlagsAt(-1, 0), 0);
}

} // namespace
