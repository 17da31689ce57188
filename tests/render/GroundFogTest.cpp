// The ground under the fog of war: the terrain darkens its vertices by the handle manager's fog
// map (what the local player sees), fades the same cells the objects read, and a player sees
// lit ground where his units look, half-dark ground he discovered and black ground he never saw.
#include <gtest/gtest.h>

#include "WorldScene.h"
#include "engine/ReferencePicture.h"
#include "game/GameEngine.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "render/terrain/GameTerrainFog.h"
#include "render/terrain/Terrain.h"
#include "world/FogMap.h"
#include "support/PictureWindow.h"
#include "support/TestLabels.h"
#include "support/TestPaths.h"

namespace {

constexpr int kFogPictureWidth = 320;
constexpr int kFogPictureHeight = 240;
// CHandleManager::SetFogDebugMode: 1 is the normal fog display, 0 shows everything.
constexpr int32_t kNormalFog = 1;
constexpr int32_t kNoFog = 0;

FogCell& FogCellAt(CHandleManager& hm, int x, int z)
{
    CFogMap& map = *hm.World().GetFogMap();
    return *map.CellAt(x, z);
}

// The displayed value of every cell: columns by x.
uint16_t FogColumnValue(int x)
{
    return x <= 5 ? 255 : x <= 10 ? 128 : 0;
}

void FillFogColumns(CHandleManager& hm)
{
    CFogMap& map = *hm.World().GetFogMap();
    for (int z = 0; z < map.GetYSize(); ++z)
        for (int x = 0; x < map.GetXSize(); ++x)
            FogCellAt(hm, x, z) = FogCell{FogColumnValue(x), FogColumnValue(x), 0};
}

TEST(GroundFog, TerrainAndObjectsFadeTheSameCellOnTheSameClock)
{
    worldscene::CWorldScene scene(nullptr);
    CHandleManager& hm = scene.Handles();
    hm.GetFog().SetDebugShowMode(kNormalFog);
    CGameTerrainFog fog(hm);
    ASSERT_EQ(fog.GetFogShowMode(), 0);
    FogCellAt(hm, 4, 4) = FogCell{0, 255, 1000};
    // 250 ms later: 25 steps, whoever asks first.
    EXPECT_FLOAT_EQ(scene.Terrain().FadeFogBrightness(&fog, 4, 4, 1250), 25.0f / 255.0f);
    EXPECT_EQ(FogCellAt(hm, 4, 4).m_Level, 25);
    EXPECT_EQ(FogCellAt(hm, 4, 4).m_LastFadeMs, 1250u);
    hm.GetFog().SetDisplayClock(1250);
    EXPECT_FLOAT_EQ(hm.FogDisplay().GetFogBrightness(4, 4), 25.0f / 255.0f) << "the objects must not see a second fade";
    hm.GetFog().SetDisplayClock(1300);
    EXPECT_FLOAT_EQ(hm.FogDisplay().GetFogBrightness(4, 4), 30.0f / 255.0f);
    EXPECT_FLOAT_EQ(scene.Terrain().FadeFogBrightness(&fog, 4, 4, 1300), 30.0f / 255.0f);

    STerrainFogCell cell;
    EXPECT_FALSE(fog.GetFogCell(16, 3, cell)) << "the fog map ends with the level";
    EXPECT_FALSE(fog.GetFogCell(-1, 3, cell));
    fog.SetFogCell(99, 99, STerrainFogCell{255, 255, 0});  // outside: nothing is written

    hm.GetFog().SetDebugShowMode(kNoFog);
    EXPECT_NE(fog.GetFogShowMode(), 0) << "the fog shown off shows the ground in full";
}

TEST(GroundFog, WithoutALevelNothingIsHidden)
{
    CGameEngine engine;
    CGameTerrainFog fog(*engine.GetHandleManager());
    EXPECT_NE(fog.GetFogShowMode(), 0);
    STerrainFogCell cell;
    EXPECT_FALSE(fog.GetFogCell(1, 1, cell));
}

// The world render darkens the ground it draws by the handle manager's fog map: the shown
// colour of every vertex in view follows its cell.
TEST(GroundFog, TheWorldDrawsTheGroundUnderTheLocalPlayersFog)
{
    auto device = worldscene::MakeNullDevice(kFogPictureWidth, kFogPictureHeight);
    ASSERT_TRUE(device);
    worldscene::CWorldScene scene(device.get());
    CHandleManager& hm = scene.Handles();
    hm.GetFog().SetDebugShowMode(kNormalFog);
    FillFogColumns(hm);
    scene.SetCamera(worldscene::At(8.0f, 30.0f, -8.0f), worldscene::At(8.0f, 0.0f, 8.0f));
    scene.DrawFrame(0);
    int checked[3] = {0, 0, 0};
    for (int z = 1; z < worldscene::kMapTiles; ++z)
        for (int x = 1; x < worldscene::kMapTiles; ++x) {
            const STerrainVertex& v = *scene.Terrain().GetVertex(x, z);
            const float brightness = float(FogColumnValue(x)) / 255.0f;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int lit = int((v.m_LitColor >> shift) & 0xFF);
                EXPECT_EQ(int((v.m_ShownColor >> shift) & 0xFF), int(float(lit) * brightness))
                    << "vertex " << x << ", " << z;
            }
            ++checked[FogColumnValue(x) == 255 ? 0 : FogColumnValue(x) == 128 ? 1 : 2];
        }
    EXPECT_GT(checked[0] * checked[1] * checked[2], 0);
}

class GroundFogPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_Picture.Open(kFogPictureWidth, kFogPictureHeight))
            GTEST_SKIP() << "no display";
        ASSERT_NE(m_Picture.Device(), nullptr);
    }
    PictureWindow m_Picture;
};

KORVANTH_GL_SUITE(GroundFogPicture);
TEST_F(GroundFogPicture, SeenGroundLitDiscoveredHalfDarkUnknownBlack)
{
    worldscene::CWorldScene scene(m_Picture.Device());
    ASSERT_TRUE(scene.Ready());
    CHandleManager& hm = scene.Handles();
    hm.GetFog().SetDebugShowMode(kNormalFog);
    FillFogColumns(hm);
    scene.DrawFrame(0);
    refpic::Picture p = m_Picture.ReadBack();
    refpic::WritePpm(std::string(KORVANTH_BINARY_DIR) + "/ground_fog_gl.ppm", p);

    // Flat grass in the foreground, one spot in each column; green is grass's strongest channel.
    auto green = [&](float x) {
        const Vector3 at = m_Picture.ScreenPoint(worldscene::At(x, 0.0f, 2.5f));
        return int((p.At(int(at.x), int(at.y)) >> 8) & 0xFF);
    };
    const int seen = green(3.0f), discovered = green(8.0f), unknown = green(13.5f);
    EXPECT_GT(seen, 60) << "ground in sight is lit";
    EXPECT_GT(discovered, seen * 3 / 10) << "discovered ground is half dark";
    EXPECT_LT(discovered, seen * 7 / 10);
    EXPECT_LT(unknown, 12) << "ground never seen is black";

    // The fog shown off: the same ground in full light.
    hm.GetFog().SetDebugShowMode(kNoFog);
    scene.DrawFrame(0);
    p = m_Picture.ReadBack();
    EXPECT_GT(green(13.5f), 60);
    EXPECT_NEAR(green(8.0f), seen, 12);
}

}  // namespace
