// The weather particles of the terrain and the water surface's animation.
#include <gtest/gtest.h>

#include "TerrainTestSupport.h"
#include "engine/maths/MathsUtil.h"
#include "platform/GfxDeviceBase.h"
#include "platform/NullGraphicsDevice.h"
#include "render/terrain/Terrain.h"

namespace {

// Checks a terrain's weather and water by changing its state and reading back particles, counters
// or the device's call log. Each test builds its own flat terrain, and the weather tests build its
// chunks before choosing a kind. Only the snow test needs a device, since its particles are moved
// by the drawing call itself.
TEST(TerrainWeather, KindsPlaceTheirParticles)
{
    CTerrain terrain(true);
    terraintest::MakeFlat(terrain, 32, 100);
    terrain.BuildChunks(nullptr);
    SeedEffectRand(1);
    struct Case {
        int32_t kind;
        // Kind 1 fills a random share of the 1024 tiles, so it gets a range: 1024 * 4 / 10 = 409
        // up to 614.
        int minActive, maxActive;
    } cases[] = {{0, 32 * 32, 32 * 32}, {1, 32 * 32 * 4 / 10, 32 * 32 * 6 / 10}, {2, 0, 0}, {-1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        terrain.SetWeather(c.kind);
        EXPECT_EQ(terrain.GetWeather(), c.kind);
        const int active = terrain.CountWeatherParticles();
        EXPECT_GE(active, c.minActive);
        EXPECT_LE(active, c.maxActive);
    }
}

TEST(TerrainWeather, SnowBelowTheGroundStartsAgainAtTheTop)
{
    NullGfxConfig config;
    config.displayMode = GfxDisplayMode{64, 64, 60, D3DFMT_X8R8G8B8};
    CRenderDevice device(std::make_unique<CNullGfxSystem>(config));
    ASSERT_TRUE(device.Init(nullptr, 0, D3DDEVTYPE_HAL, 64, 64, false, false, true, 1));
    CTerrain terrain(true);
    terraintest::MakeFlat(terrain, 4, 100);
    terrain.BuildChunks(&device);
    terrain.SetWeather(0);
    // Everything is in view.
    struct AllInside : ITerrainFrustum {
        int SphereInFrustum(float, float, float, float) const override { return FRUSTUM_INSIDE; }
        int BoxInFrustum(const Vector3*) const override { return FRUSTUM_INSIDE; }
    } inside;
    terrain.UpdateVisibility(inside);
    // A frame long enough for every flake (at least 0.05 per ms from at most 2000) to land.
    terrain.SetFrameTime(100000);
    Matrix4 view;
    Mat4Identity(view);
    // Even the slowest flake falls 0.05 * 100000 = 5000 here, more than the 2000 it can start
    // from, so one call restarts all 16.
    terrain.RenderWeather(device, view);
    for (int z = 0; z < 4; ++z)
        for (int x = 0; x < 4; ++x) {
            const STerrainWeatherParticle& p = terrain.GetWeatherParticle(x, z);
            ASSERT_TRUE(p.m_Active);
            EXPECT_EQ(p.m_Height, 2000.0f);
        }
    // Kind 2 draws nothing.
    terrain.SetWeather(2);
    auto* base = dynamic_cast<CGfxDeviceBase*>(device.GetD3DDevice());
    ASSERT_NE(base, nullptr);
    // The kind 0 drawing above shares this log; without clearing it, the emptiness check would see
    // those calls.
    base->ClearLog();
    terrain.RenderWeather(device, view);
    EXPECT_TRUE(base->GetLog().empty());
}

TEST(TerrainWater, AnimationSteps)
{
    CTerrain terrain(true);
    terraintest::MakeFlat(terrain, 4, 100);
    STerrainWater& water = terrain.Water();
    // A copy, while water is a reference that follows the steps.
    const Vector2 before = water.m_Offset1;
    for (int i = 0; i < 4; ++i)
        terrain.StepWaterAnimation();
    // Four steps of 0.05 each.
    EXPECT_NEAR(water.m_WavePhase, 0.2f, 1e-6f);
    EXPECT_NEAR(water.m_Offset1.x - before.x, 0.001f, 1e-6f);
    // The second offset is measured from a start of pi and moves back by 0.0003 a step.
    EXPECT_NEAR(water.m_Offset2.y - 3.14159265f, -0.0012f, 1e-6f);
}

}  // namespace
