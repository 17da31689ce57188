/*
 * Checks the grid's own records without level files: positions, tile coordinates, normals,
 * blocking, water alpha and copying. A grid comes from SetDimensions, MakeFlat or a short text
 * block, and the tests then change vertices and read back what is derived from them. Derived
 * values are stored, so a test that writes m_Position itself calls ComputeTileNormals or
 * ComputeWaterAlpha before it looks at the normals or the alpha. MarkSteepTiles in turn judges
 * those normals and comes after them.
 */
#include <gtest/gtest.h>

#include "TerrainTestSupport.h"
#include "support/LogCapture.h"

using namespace terraintest;

namespace {

TEST(TerrainGrid, FlatGridVerticesTilesAndTextureCoordinates)
{
    CTerrain terrain(true);
    // Six tiles with chunks of three give 2 x 2 = 4 chunks. The tile sizes 32 and 48 differ so
    // that swapped axes would show.
    ASSERT_TRUE(terrain.SetDimensions(6, 6, 32, 48, 3, 4));
    EXPECT_EQ(terrain.GetChunkCount(), 4);
    // A side has one vertex more than tiles, so (6, 6) is the far corner: 6 * 32 = 192 and 6 * 48
    // = 288.
    EXPECT_EQ(terrain.GetVertex(6, 6)->m_Position, Vector3(192.0f, 0.0f, 288.0f));
    EXPECT_EQ(terrain.GetVertex(2, 1)->m_Normal, Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(terrain.GetVertex(2, 1)->m_ColorGUID, -1);
    const STerrainTile& tile = *terrain.GetTile(5, 2);
    EXPECT_EQ(tile.m_TextureGUID, -1);
    // Tile normals point down while the vertex normals point up; code that combines the two has to
    // mind the sign.
    EXPECT_EQ(tile.m_Normal1, Vector3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(tile.m_Normal2, Vector3(0.0f, -1.0f, 0.0f));
    // Tiling 4: tile x 5 is the second of its repeat, z 2 the third.
    const float u[4] = {0.25f, 0.25f, 0.5f, 0.5f};
    // v falls as z grows: 1 - 2/4 = 0.5 at the near edge of the tile and 1 - 3/4 = 0.25 at the far
    // one.
    const float v[4] = {0.5f, 0.25f, 0.5f, 0.25f};
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(tile.m_U[c], u[c]);
        EXPECT_EQ(tile.m_V[c], v[c]);
    }
    // Tiles run from 0 to 5 but vertices from 0 to 6, so 6 is already outside for a tile and 7 is
    // the first outside for a vertex.
    EXPECT_EQ(terrain.GetTile(6, 0), nullptr);
    EXPECT_EQ(terrain.GetTile(0, -1), nullptr);
    EXPECT_EQ(terrain.GetVertex(7, 0), nullptr);
    // The random map's light: from straight above, white, intensity 100.
    EXPECT_EQ(terrain.GetLight().Pos, Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(terrain.GetLight().Intensity, 100);
    // The default threshold 0.9 in 1/4096 steps: 0.9 * 4096 = 3686.4, cut to 3686.
    EXPECT_EQ(terrain.GetDescription().m_PathNormal, 3686);
    EXPECT_EQ(terrain.GetVertex(3, 3)->m_LitColor, 0xFFFFFFu);
}

// The four calls fail on one rule each: no tiles, sides of different length, a chunk size that is
// too large, and a tiling of 0. One error per call is expected, and no grid may be left behind.
TEST(TerrainGrid, RandomMapSizesAreCheckedLikeALevelsBlock)
{
    CTerrain terrain(true);
    LogCapture log;
    EXPECT_FALSE(terrain.SetDimensions(0, 0, 64, 64, 16, 4));
    EXPECT_FALSE(terrain.SetDimensions(64, 32, 64, 64, 16, 4));
    EXPECT_FALSE(terrain.SetDimensions(64, 64, 64, 64, 300, 4));
    EXPECT_FALSE(terrain.SetDimensions(64, 64, 64, 64, 16, 0));
    EXPECT_EQ(log.ErrorCount(), 4u);
    EXPECT_FALSE(terrain.HasGrid());
}

TEST(TerrainEditing, BlockingStaysInsideTheMap)
{
    CTerrain terrain(true);
    MakeFlat(terrain, 4, 64);
    // The rectangle runs from (-3, 2) to (1, 9), both ends included, and is cut to x 0..1 and z
    // 2..3.
    terrain.BlockTiles(-3, 2, 1, 9);
    for (int z = 0; z < 4; ++z) {
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << z);
            EXPECT_EQ(terrain.IsTileBlocked(x, z), x <= 1 && z >= 2);
        }
    }
    // One blocked tile is enough to refuse a rectangle: (1, 3) is blocked, (2, 3) is not.
    EXPECT_FALSE(terrain.AreTilesFree(1, 3, 2, 3));
    EXPECT_TRUE(terrain.AreTilesFree(2, 0, 3, 3));
    EXPECT_TRUE(terrain.AreTilesFree(5, 5, 9, 9));  // nothing of it inside the map
    terrain.UnblockTiles(1, 3, 10, 10);
    EXPECT_FALSE(terrain.IsTileBlocked(1, 3));
    EXPECT_TRUE(terrain.IsTileBlocked(0, 3));
    EXPECT_TRUE(terrain.AreTilesFlat(-1, -1, 4, 4));
    // Vertex (2, 2) is a corner of four tiles, (1, 1) to (2, 2), so both single tiles checked next
    // stop being flat. Column x = 0 uses vertices with x 0 and 1 and stays flat.
    SetHeights(terrain, {{{2, 2}, 0.5f}});
    EXPECT_FALSE(terrain.AreTilesFlat(2, 2, 2, 2));
    EXPECT_FALSE(terrain.AreTilesFlat(1, 1, 1, 1));
    EXPECT_TRUE(terrain.AreTilesFlat(0, 0, 0, 3));
}

TEST(TerrainEditing, SteepTilesAreBlockedForPlacement)
{
    CTerrain terrain(true);
    MakeFlat(terrain, 4, 64);
    // Vertex (2, 2) up by 16: in tile (1, 1) only the second triangle tilts, its normal's y
    // 4096 / sqrt(2 * 1024^2 + 4096^2) = 0.943, mean with the flat one 0.971 > 0.9. Up by
    // 48: 4096 / sqrt(2 * 3072^2 + 4096^2) = 0.686, mean 0.843: blocked.
    SetHeights(terrain, {{{2, 2}, 16.0f}});
    terrain.MarkSteepTiles();
    EXPECT_TRUE(terrain.AreTilesFree(0, 0, 3, 3));
    SetHeights(terrain, {{{2, 2}, 48.0f}});
    terrain.MarkSteepTiles();
    EXPECT_FALSE(terrain.AreTilesFree(1, 1, 1, 1));
    // Row z = 0 has its vertices at z 0 and 1, so the raised vertex does not touch it.
    EXPECT_TRUE(terrain.AreTilesFree(0, 0, 3, 0));
    // A tile squashed to a line has no normal and counts as steep, not as a non-number.
    terrain.GetVertex(1, 0)->m_Position = terrain.GetVertex(0, 0)->m_Position;
    terrain.GetVertex(1, 1)->m_Position = terrain.GetVertex(0, 1)->m_Position;
    // Writing positions leaves the stored normals as they were, and MarkSteepTiles would judge the
    // old shape without this call.
    terrain.ComputeTileNormals(0, 0);
    EXPECT_EQ(terrain.GetTile(0, 0)->m_Normal1, Vector3());
    terrain.MarkSteepTiles();
    EXPECT_FALSE(terrain.AreTilesFree(0, 0, 0, 0));
}

// One vertex under or over the water. The expected alpha is sqrt(depth / maxDepth) * 255, cut to a
// whole number and then held between the two bounds: 1 unit under depth 100 gives 25, which a
// minimum of 40 raises to 40.
struct WaterCase {
    const char* what;
    float height;
    int maxDepth, minAlpha, maxAlpha;
    int expected;
};

TEST(TerrainWater, AlphaFollowsTheDepth)
{
    const WaterCase cases[] = {
        {"25 under depth 100", -25.0f, 100, 0, 255, 127},
        {"100 under depth 100", -100.0f, 100, 0, 255, 255},
        {"400 under depth 100", -400.0f, 100, 0, 255, 255},
        {"on the level", 0.0f, 100, 20, 255, 20},
        {"above", 50.0f, 100, 20, 255, 20},
        {"raised to the minimum", -1.0f, 100, 40, 255, 40},
        {"lowered to the maximum", -100.0f, 100, 0, 200, 200},
        {"depth 0 in the block", -5.0f, 0, 0, 255, 255},
        {"negative depth in the block", -5.0f, -10, 0, 255, 255},
        {"alphas beyond a byte", -100.0f, 100, -50, 999, 255},
    };
    for (const WaterCase& c : cases) {
        SCOPED_TRACE(c.what);
        CTerrain terrain(true);
        // The block leaves WATER_LEVEL out; the heights in the table count from level 0.
        const std::string block = "TERRAIN_DIM_X 2\nTERRAIN_DIM_Z 2\nTERRAIN_SIZE_X 64\nTERRAIN_SIZE_Z 64\n"
                                  "CHUNK_SIZE 2\nTEXTURE_TILING 1\nWATER_MAXDEPTH " +
                                  std::to_string(c.maxDepth) + "\nWATER_MINALPHA " + std::to_string(c.minAlpha) +
                                  "\nWATER_MAXALPHA " + std::to_string(c.maxAlpha) + "\n}\n";
        ASSERT_TRUE(ReadBlock(terrain, block));
        terrain.GetVertex(1, 1)->m_Position.y = c.height;
        terrain.ComputeWaterAlpha();
        EXPECT_EQ(terrain.GetVertex(1, 1)->m_WaterAlpha, c.expected);
    }
}

TEST(TerrainGrid, CopyTakesTheSourceSizeWhateverTheTargetHad)
{
    CTerrain source(true), target(true);
    MakeFlat(source, 8, 64);
    SetHeights(source, {{{8, 8}, 9.0f}});
    // The target starts smaller than the source, so the copy has to replace its dimensions and
    // arrays, not just overwrite elements. 81 is 9 x 9 vertices.
    MakeFlat(target, 2, 16);
    source.CopyGridTo(target);
    EXPECT_EQ(target.GetDimX(), 8);
    EXPECT_EQ(target.GetSizeX(), 64);
    ASSERT_EQ(target.Vertices().size(), 81u);
    EXPECT_EQ(target.GetVertex(8, 8)->m_Position.y, 9.0f);
    EXPECT_EQ(target.GetTile(7, 7)->m_Normal1, source.GetTile(7, 7)->m_Normal1);
    EXPECT_FALSE(target.IsTileBlocked(7, 7));
}

TEST(TerrainNormals, FlatGroundStandsObjectsUpright)
{
    CTerrain terrain(true);
    MakeFlat(terrain, 4, 64);
    // The normals of both triangles are added without scaling, hence length 2. A point on the edge
    // x = 0 counts as outside and gives the zero vector.
    EXPECT_EQ(terrain.GetTileNormalAt(Vector3(100.0f, 0.0f, 100.0f)), Vector3(0.0f, -2.0f, 0.0f));
    EXPECT_EQ(terrain.GetTileNormalAt(Vector3(0.0f, 0.0f, 100.0f)), Vector3());
    EXPECT_EQ(terrain.GetSmoothNormal(Vector3(100.0f, 0.0f, 100.0f)), Vector3(0.0f, -1.0f, 0.0f));
    // At the corner three of the four samples lie outside: the fourth decides alone.
    EXPECT_EQ(terrain.GetSmoothNormal(Vector3(1.0f, 0.0f, 1.0f)), Vector3(0.0f, -1.0f, 0.0f));
    // Both angles start at 1 so that a call that writes nothing fails the test.
    float ax = 1.0f, az = 1.0f;
    terrain.GetSlopeAngles(100.0f, 0.0f, 100.0f, ax, az);
    EXPECT_EQ(ax, 0.0f);
    EXPECT_EQ(az, 0.0f);
    Matrix4 m;
    terrain.AlignToTerrain(100.0f, 5.0f, 120.0f, 0.0f, m);
    // Row 3 of the matrix holds the translation; on flat ground with angle 0 the diagonal stays 1.
    EXPECT_EQ(m.m[3][0], 100.0f);
    EXPECT_EQ(m.m[3][1], 5.0f);
    EXPECT_EQ(m.m[3][2], 120.0f);
    EXPECT_EQ(m.m[0][0], 1.0f);
    EXPECT_EQ(m.m[1][1], 1.0f);
    EXPECT_EQ(m.m[2][2], 1.0f);
}

TEST(TerrainNormals, SlopeTiltsTheSmoothNormal)
{
    CTerrain terrain(true);
    MakeFlat(terrain, 4, 64);
    // Rising 64 per tile of 64 is a slope of 45 degrees along z. As tile normals point down, the
    // result is (0, -1, 1) / sqrt(2), with z positive.
    for (int z = 0; z <= 4; ++z)
        for (int x = 0; x <= 4; ++x)
            terrain.GetVertex(x, z)->m_Position.y = float(64 * z);
    for (int z = 0; z < 4; ++z)
        for (int x = 0; x < 4; ++x)
            terrain.ComputeTileNormals(x, z);
    const Vector3 n = terrain.GetSmoothNormal(Vector3(128.0f, 0.0f, 128.0f));
    EXPECT_NEAR(n.x, 0.0f, 1e-6);
    EXPECT_NEAR(n.y, -0.70710677f, 1e-6);
    EXPECT_NEAR(n.z, 0.70710677f, 1e-6);
}

}  // namespace
