#include <gtest/gtest.h>

#include "TerrainTestSupport.h"

using namespace terraintest;

namespace {

struct LightCase {
    const char* what;
    Vector3 lightPos;
    uint32_t lightColor;  // red in bits 0-7
    int intensity;
    int32_t colorGuid;    // -1: white ground
    uint32_t expected;    // red in bits 16-23
};

// A flat vertex has the normal (0, 1, 0); e = dot(N, L) + 1 - intensity / 100.
TEST(TerrainLighting, FlatVertexColoursFollowTheLight)
{
    const LightCase cases[] = {
        {"white under white, e = 1", {0, 1, 0}, 0xFFFFFF, 100, -1, 0xFFFFFF},
        {"intensity 0, e = 2, capped at 255", {0, 1, 0}, 0xFFFFFF, 0, -1, 0xFFFFFF},
        {"light from below, e = -1: black", {0, -1, 0}, 0xFFFFFF, 100, -1, 0x000000},
        {"light position not normalised", {0, 5, 0}, 0xFFFFFF, 100, -1, 0xFFFFFF},
        // Light colour red 100, green 60, blue 200 in its own byte order; e = 1.5.
        {"coloured light, intensity 50", {0, 1, 0}, 100u | 60u << 8 | 200u << 16, 50, -1, 0x965AFF},
        // 45 degrees: e = 0.7071, 255 * 0.7071 = 180.3.
        {"slanted light", {0, 1, 1}, 0xFFFFFF, 100, -1, 0xB4B4B4},
        // Catalogue colour 5 is pure red (red in bits 0-7); colour 6 is not in the catalogue.
        {"red ground", {0, 1, 0}, 0xFFFFFF, 100, 5, 0xFF0000},
        {"unknown ground colour is white", {0, 1, 0}, 0xFFFFFF, 100, 6, 0xFFFFFF},
        {"no light direction: black", {0, 0, 0}, 0xFFFFFF, 100, -1, 0x000000},
    };
    FakeCatalog catalog;
    catalog.colours[5] = 0x0000FF;
    for (const LightCase& c : cases) {
        SCOPED_TRACE(c.what);
        CTerrain terrain(true);
        MakeFlat(terrain, 2, 64);
        terrain.SetCatalog(&catalog);
        terrain.GetLight().Pos = c.lightPos;
        terrain.GetLight().Color = c.lightColor;
        terrain.GetLight().Intensity = c.intensity;
        terrain.GetVertex(1, 1)->m_ColorGUID = c.colorGuid;
        terrain.ComputeVertexLighting();
        EXPECT_EQ(terrain.GetVertex(1, 1)->m_LitColor, c.expected);
    }
}

TEST(TerrainLighting, VertexNormalsAverageTheTouchingTriangles)
{
    CTerrain terrain(true);
    MakeFlat(terrain, 2, 64);
    // A ramp rising 64 per tile along x: every triangle has the unit normal (s, -s, 0).
    for (int z = 0; z <= 2; ++z)
        for (int x = 0; x <= 2; ++x)
            terrain.GetVertex(x, z)->m_Position.y = float(64 * x);
    for (int z = 0; z < 2; ++z)
        for (int x = 0; x < 2; ++x)
            terrain.ComputeTileNormals(x, z);
    terrain.ComputeVertexLighting();
    const float s = 0.70710677f;
    // Inner vertex (six triangles), corner (0, 0) (one), corner (2, 2) (one), edge (two or three).
    for (auto [x, z] : {std::pair{1, 1}, {0, 0}, {2, 2}, {2, 0}, {1, 0}}) {
        SCOPED_TRACE(testing::Message() << "vertex " << x << ", " << z);
        const Vector3 n = terrain.GetVertex(x, z)->m_Normal;
        EXPECT_NEAR(n.x, -s, 1e-6);
        EXPECT_NEAR(n.y, s, 1e-6);
        EXPECT_EQ(n.z, 0.0f);
    }
    EXPECT_TRUE(terrain.AreTilesFree(0, 0, 1, 1));
    terrain.MarkSteepTiles();
    EXPECT_FALSE(terrain.AreTilesFree(0, 0, 0, 0));
    EXPECT_FALSE(terrain.AreTilesFlat(0, 0, 1, 1));
}

struct FogCase {
    const char* what;
    uint16_t current, target;
    uint32_t stamp, now;
    int showMode;
    int x;
    uint16_t expectedCurrent;
    uint32_t expectedStamp;
    // Of the lit colour 0x80FF40, channel by channel c * brightness / 255, truncated:
    // at 2: 1.004, 2, 0.5; at 252: 126.5, 252, 63.2; at 100: 50.2, 100, 25.1;
    // at 5: 2.5, 5, 1.25; at 128: 64.3, 128, 32.1.
    uint32_t expectedShown;
};

TEST(TerrainFog, BrightnessFadesOneStepPerTenMilliseconds)
{
    const FogCase cases[] = {
        {"brightening, 25 ms: two steps", 0, 255, 1000, 1025, 0, 1, 2, 1020, 0x010200},
        {"darkening, 35 ms: three steps", 255, 0, 1000, 1035, 0, 1, 252, 1030, 0x7EFC3F},
        {"5 ms: no step yet", 100, 255, 1000, 1005, 0, 1, 100, 1000, 0x326419},
        {"brightening stops at the target", 250, 255, 0, 1000, 0, 1, 255, 1000, 0x80FF40},
        {"darkening stops at the target", 10, 5, 0, 1000, 0, 1, 5, 1000, 0x020501},
        {"at the target: stamp follows the clock", 128, 128, 0, 7777, 0, 1, 128, 7777, 0x408020},
        {"everything shown", 0, 0, 0, 500, 1, 1, 0, 0, 0x80FF40},
        {"x = 0 is black under fog", 255, 255, 0, 500, 0, 0, 255, 0, 0x000000},
    };
    for (const FogCase& c : cases) {
        SCOPED_TRACE(c.what);
        CTerrain terrain(true);
        MakeFlat(terrain, 4, 64);
        terrain.GetVertex(c.x, 2)->m_LitColor = 0x80FF40;
        FakeFog fog(5);
        fog.showMode = c.showMode;
        fog.Cell(c.x, 2) = STerrainFogCell{c.current, c.target, c.stamp};
        terrain.UpdateFogColours(&fog, c.now, c.x, 2, c.x, 2);
        EXPECT_EQ(fog.Cell(c.x, 2).m_Current, c.expectedCurrent);
        EXPECT_EQ(fog.Cell(c.x, 2).m_Time, c.expectedStamp);
        EXPECT_EQ(terrain.GetVertex(c.x, 2)->m_ShownColor, c.expectedShown);
    }
}

TEST(TerrainFog, VerticesOutsideTheFogMapAreBlackAndOnlyTheRectangleChanges)
{
    CTerrain terrain(true);
    MakeFlat(terrain, 4, 64);
    FakeFog fog(3);  // smaller than the grid of 5 x 5 vertices
    for (int z = 0; z < 3; ++z)
        for (int x = 0; x < 3; ++x)
            fog.Cell(x, z) = STerrainFogCell{255, 255, 0};
    terrain.UpdateFogColours(&fog, 100, 1, 1, 3, 3);
    EXPECT_EQ(terrain.GetVertex(2, 2)->m_ShownColor, 0xFFFFFFu);
    EXPECT_EQ(terrain.GetVertex(3, 2)->m_ShownColor, 0u);
    EXPECT_EQ(terrain.GetVertex(0, 0)->m_ShownColor, TERRAIN_UNLIT_COLOR);  // not in the rectangle
    // Without a fog map every vertex shows its lit colour.
    terrain.UpdateFogColours(nullptr, 100, 0, 0, 99, 99);
    EXPECT_EQ(terrain.GetVertex(3, 2)->m_ShownColor, 0xFFFFFFu);
}

}  // namespace
