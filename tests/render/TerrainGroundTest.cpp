// The ground as the simulation reads it through ITerrainGround: the same vertices, tiles, water
// and heights as the terrain's own records, and nothing outside the map.
#include <gtest/gtest.h>

#include "TerrainTestSupport.h"
#include "world/TerrainHeights.h"

using namespace terraintest;

namespace {

// World units per tile. Heights are given as multiples of it, so 2.0f * kGroundSize is two cells
// up.
constexpr int kGroundSize = 64;

// Compares what the interface returns with the terrain's own records, for tiles inside and outside
// the grid.
TEST(TerrainGround, CellsVerticesAndWaterAreTheTerrainsOwn)
{
    CTerrain terrain{true};
    MakeFlat(terrain, 4, kGroundSize);
    // Both vertices are corners of tile (1, 1), which makes it the sloped case of the table.
    SetHeights(terrain, {{{2, 1}, 2.0f * kGroundSize}, {{1, 2}, -1.0f * kGroundSize}});
    terrain.GetTile(1, 1)->m_TextureGUID = 77;
    const ITerrainGround& ground = terrain;
    EXPECT_EQ(ground.GetVertexCountX(), 5);
    EXPECT_EQ(ground.GetVertexCountZ(), 5);
    EXPECT_EQ(ground.GetWaterHeight(), terrain.GetWaterLevel());

    struct Case {
        const char* what;
        int x, z;
        bool inside;
    };
    // Index 4 still names a vertex but no longer a tile, so (4, 0) and (0, 4) are the first cells
    // refused.
    const Case cases[] = {
        {"a sloped tile", 1, 1, true}, {"a flat corner tile", 0, 0, true}, {"the last tile", 3, 3, true},
        {"right of the map", 4, 0, false}, {"below the map", 0, 4, false}, {"negative", -1, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        STerrainCellGround cell;
        ASSERT_EQ(ground.GetCellGround(c.x, c.z, cell), c.inside);
        if (!c.inside)
            continue;
        const STerrainTile& tile = *terrain.GetTile(c.x, c.z);
        EXPECT_EQ(cell.m_VertexHeight, terrain.GetVertex(c.x, c.z)->m_Position.y);
        EXPECT_EQ(cell.m_NormalY1, tile.m_Normal1.y);
        EXPECT_EQ(cell.m_NormalY2, tile.m_Normal2.y);
        EXPECT_EQ(cell.m_TextureGUID, tile.m_TextureGUID);
        EXPECT_EQ(ground.GetVertexHeight(c.x, c.z), terrain.GetVertex(c.x, c.z)->m_Position.y);
    }
    EXPECT_EQ(ground.GetVertexHeight(9, 9), 0.0f) << "outside the grid";
    STerrainCellGround sloped;
    // The comparisons above would also hold if both sides read the same wrong tile; these fixed
    // values rule that out.
    ASSERT_TRUE(ground.GetCellGround(1, 1, sloped));
    EXPECT_EQ(sloped.m_TextureGUID, 77);
    EXPECT_NE(sloped.m_NormalY1, -1.0f) << "the raised corner tilts the tile";
}

TEST(TerrainGround, HeightsAreTheTerrainQueries)
{
    CTerrain terrain{true};
    MakeFlat(terrain, 4, kGroundSize);
    SetHeights(terrain, {{{2, 2}, 3.0f * kGroundSize}});
    const ITerrainGround& ground = terrain;
    // A point inside a tile, one exactly on the raised vertex, one left of the map and one close
    // to the far edge at 256.
    const float points[][2] = {{100.0f, 100.0f}, {128.0f, 128.0f}, {-5.0f, 10.0f}, {250.0f, 30.0f}};
    for (const auto& p : points) {
        SCOPED_TRACE(std::to_string(p[0]) + ", " + std::to_string(p[1]));
        EXPECT_EQ(ground.GetGroundHeight(p[0], 0.0f, p[1]), terrain.GetHeight(p[0], 0.0f, p[1]));
        // World units become cells with 12 fraction bits: 100 / 64 * 4096 = 6400, and the point
        // left of the map becomes -320.
        const CPoint2D cells(Fixed(p[0] / kGroundSize * 4096.0f), Fixed(p[1] / kGroundSize * 4096.0f));
        EXPECT_EQ(ground.GetGroundHeightFixed(cells), terrain.GetHeightFixed(cells));
    }
    EXPECT_EQ(ground.GetPathNormal(), terrain.GetDescription().m_PathNormal);
    EXPECT_EQ(ground.GetBuildAreaNormal(), terrain.GetDescription().m_BuildAreaNormal);
}

} // namespace
