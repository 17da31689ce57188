// The world's effects: fire strengths over hit zones, footprints, world effect objects and
// their list, and the screen fade's steps.
#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "render/effects/EffectParticle.h"
#include "render/effects/FootprintParticle.h"
#include "render/effects/ScreenFade.h"
#include "render/effects/WorldEffectList.h"
#include "render/effects/WorldEffects.h"
#include "support/GameFolder.h"

#include <cmath>

using namespace effecttest;

TEST(FireLevel, StrengthsSpreadOverHitZones)
{
    struct Row {
        int32_t level, zones;
        std::vector<float> expect;
    };
    const Row rows[] = {
        {1000, 4, {3.0f, 3.0f, 3.0f, 3.0f}},  // c runs 1000, 800, 600, 400
        {250, 4, {2.5f, 0.5f, 0.0f, 0.0f}},
        {0, 2, {0.0f, 0.0f}},
        {5000, 1, {3.0f}},  // clamped to 1000
        {-7, 3, {0.0f, 0.0f, 0.0f}},
        {500, 0, {}},       // no hit zones: no fire
        {150, 3, {1.5f, 0.0f, 0.0f}},  // step 266
    };
    for (const Row& row : rows) {
        const std::vector<float> s = FireStrengths(row.level, row.zones);
        ASSERT_EQ(s.size(), row.expect.size()) << row.level;
        for (size_t i = 0; i < s.size(); ++i)
            EXPECT_NEAR(s[i], row.expect[i], 1e-5f) << row.level << " zone " << i;
    }
}

TEST(ScreenFadeSteps, FlashesForFiveSecondsThroughTheFixedSteps)
{
    CScreenFade fade;
    ASSERT_TRUE(fade.Start(1000));
    EXPECT_FALSE(fade.Start(1000));
    // Step ends (ms since the start) and the transparency there: clear, closed, clear, ...
    struct Row {
        uint32_t at;
        float transparency;
    };
    const Row rows[] = {{100, 127.5f}, {200, 255.0f}, {450, 127.5f}, {700, 0.0f}, {1200, 255.0f}, {1700, 0.0f},
                        {2500, 255.0f}, {3500, 0.0f}, {4000, 255.0f}, {4500, 0.0f}, {4999, 254.49f}};
    for (const Row& row : rows) {
        ASSERT_TRUE(fade.Advance(1000 + row.at)) << row.at;
        EXPECT_NEAR(fade.GetTransparency(), row.transparency, 0.01f) << row.at;
    }
    EXPECT_FALSE(fade.Advance(6000));
    EXPECT_FALSE(fade.IsActive());
    EXPECT_TRUE(fade.Start(7000));
}

TEST(ScreenFadeSteps, FirstFrameAlmostOpaqueAndALongPauseEndsIt)
{
    CScreenFade fade;
    fade.Start(0);
    ASSERT_TRUE(fade.Advance(16));
    EXPECT_EQ(fade.GetColour() >> 24, uint32_t(255 - int(16 * 1.275f)));
    EXPECT_FALSE(fade.Advance(60000));
}

TEST(Footprints, PlacementLifetimeAndTexture)
{
    CFootprintParticle::s_ParticlesQuality = 2;
    // A pair, forward: 30 to either side, then 10 ahead (yaw 0: x ahead, z sideways).
    CFootprintParticle pair(nullptr, nullptr, nullptr, Vector3(100, 0, 100), 0.0f, true, FOOTPRINT_STEP | FOOTPRINT_PAIR);
    EXPECT_EQ(pair.GetRenderPos(), 3);
    EXPECT_NEAR(pair.GetMarkPosition(0).x, 110.0f, 1e-3f);
    EXPECT_NEAR(pair.GetMarkPosition(0).z, 130.0f, 1e-3f);
    EXPECT_NEAR(pair.GetMarkPosition(1).z, 70.0f, 1e-3f);
    CFootprintParticle single(nullptr, nullptr, nullptr, Vector3(5, 0, 5), 1.0f, false, FOOTPRINT_AT_SOURCE);
    EXPECT_EQ(single.GetRenderPos(), 1);
    EXPECT_EQ(single.GetMarkPosition(0), Vector3(5, 0, 5));
    EXPECT_EQ(pair.GetLifetime(), 20000);
    // Fully opaque for 150 steps, then fading over the last 50.
    EXPECT_EQ(pair.GetOpacity(), 255);
    // Without a device there is no texture: the mark goes at its first step.
    EXPECT_FALSE(pair.HasDecal());
    EXPECT_EQ(pair.TickFlags(), WORLDEFFECT_REMOVE);
    CFootprintParticle::s_ParticlesQuality = 1;
    EXPECT_EQ(CFootprintParticle(nullptr, nullptr, nullptr, Vector3(), 0, true, 1).GetLifetime(), 10000);
    CFootprintParticle::s_ParticlesQuality = 2;

    struct Row {
        int32_t type;
        const char* texture;
        float size;
    };
    const Row rows[] = {
        {FOOTPRINT_STEP, "Data/Q3D/Nature/Summer/Footsteps/Footstep.tga", 12.0f},
        {FOOTPRINT_STEP | FOOTPRINT_BOMB | FOOTPRINT_SIZE_300, "Data/Q3D/Nature/Summer/Footsteps/bomb.tga", 300.0f},
        {FOOTPRINT_ANIMAL | FOOTPRINT_STEP2 | FOOTPRINT_SIZE_96, "Data/Q3D/Nature/Summer/Footsteps/Footstep02.tga", 96.0f},
        {FOOTPRINT_ANIMAL, "Data/Q3D/Nature/Summer/Footsteps/footstep_animal.tga", 12.0f},
        {0, "Data/Q3D/Nature/Summer/Footsteps/Footstep03.tga", 12.0f},
        {FOOTPRINT_SIZE_96 | FOOTPRINT_SIZE_300 | FOOTPRINT_BOMB_BUILDING2, "Data/Q3D/Nature/Summer/Footsteps/bombbuilding2.tga", 300.0f},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CFootprintParticle::TextureFor(row.type), row.texture) << row.type;
        EXPECT_EQ(CFootprintParticle::SizeFor(row.type), row.size) << row.type;
    }
}

namespace {
// A world object that counts its steps and ends when told.
class CCountingEffect : public CWorldEffect {
public:
    explicit CCountingEffect(int32_t steps) : m_Left(steps) {}
    int32_t GetType() const override { return 9; }
    int32_t TickFlags() override { return --m_Left <= 0 ? WORLDEFFECT_REMOVE : WORLDEFFECT_DRAW; }
    void Render() override { ++m_Drawn; }
    int32_t m_Left;
    int32_t m_Drawn = 0;
};
} // namespace

TEST(WorldEffectObjects, ListStepsEveryHundredMsAndRemovesWhatEnded)
{
    CWorldEffectList list;
    const int32_t id = list.Add(std::make_unique<CCountingEffect>(3));
    auto* e = static_cast<CCountingEffect*>(list.Find(id));
    list.Render(WORLDEFFECT_PASS_EFFECTS);
    EXPECT_EQ(e->m_Drawn, 0);  // not stepped yet: not drawn
    list.Advance(150);
    list.Render(WORLDEFFECT_PASS_EFFECTS);
    list.Render(WORLDEFFECT_PASS_GROUND);  // not its pass
    EXPECT_EQ(e->m_Drawn, 1);
    list.Advance(50);
    EXPECT_EQ(e->m_Left, 1);
    list.Advance(100);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.Find(id), nullptr);
}

TEST(WorldEffectObjects, EffectObjectEndsOnTimeOutOrWhenItsParticlesAreGone)
{
    GameClock clock;
    CEffectManager manager;
    SetEffectManager(&manager);
    ASSERT_TRUE(Load(manager, "data/effects/puff.pef",
                     "EFFECT\n{\nPARTICLEEFFECT\n{\nLOOP 0\nDURATION 0.1\nBURST 1\nEMIT 5\nLIFE 0.3\n}\n}\n"));
    {
        CEffectParticle timed(nullptr, "data/effects/puff.pef", 100, false, 1.0f, 0);
        EXPECT_EQ(timed.TickFlags(), WORLDEFFECT_REMOVE);  // 100 - 100 <= 0
    }
    {
        CEffectParticle missing(nullptr, "data/effects/none.pef", EFFECT_TIMEOUT_ENDLESS, false, 1.0f, 0);
        EXPECT_EQ(missing.GetEffect(), nullptr);
        EXPECT_EQ(missing.TickFlags(), WORLDEFFECT_REMOVE);
    }
    CEffectParticle puff(nullptr, "data/effects/puff.pef", EFFECT_TIMEOUT_ENDLESS, false, 1.0f, 0);
    puff.SetPositionVector(Vector3(10, 0, 10));
    int steps = 0;
    while (puff.TickFlags() == WORLDEFFECT_DRAW && steps < 100) {
        puff.Render();
        clock.Step(100);
        ++steps;
    }
    // The burst lives 0.3 s after the emission window closed.
    EXPECT_GE(steps, 3);
    EXPECT_LE(steps, 6);
    EXPECT_EQ(puff.GetEffect()->GetPosition(), Vector3(10, 0, 10));
    SetEffectManager(nullptr);
}

// The scout's light from the demo data: placed without a time limit, it must end by itself,
// or every reconnoitring would leave a light standing for the rest of the game.
TEST(WorldEffectObjects, TheDemoReconnoitringLightEndsByItself)
{
    GameFolder folder("reconnoitre_effect");
    GameClock clock;
    CEffectManager manager;
    SetEffectManager(&manager);
    CEffectParticle light(nullptr, "data/effects/aufkl\xE4ren.pef", EFFECT_TIMEOUT_ENDLESS, false, 1.0f, 0);
    ASSERT_NE(light.GetEffect(), nullptr) << "the demo data has no reconnoitring effect";
    EXPECT_FALSE(light.GetEffect()->GetParts().empty());
    int steps = 0;
    while (light.TickFlags() == WORLDEFFECT_DRAW && steps < 200) {
        light.Render();
        clock.Step(100);
        ++steps;
    }
    EXPECT_GT(steps, 10) << "shown for a moment";
    EXPECT_LT(steps, 200);
    SetEffectManager(nullptr);
}
