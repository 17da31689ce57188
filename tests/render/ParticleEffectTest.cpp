// The particle emitter: emission counts, lifetimes and key curves, as a frame loop sees them.
#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "engine/device/RenderDevice.h"
#include "platform/NullGraphicsDevice.h"
#include "render/effects/ParticleEffect.h"

using namespace effecttest;

namespace {

CParticleEffect& FirstParticlePart(CEffect& effect) { return *static_cast<CParticleEffect*>(effect.GetParts()[0].get()); }

// Ages the part frame by frame (seconds since start) and returns the live counts after each.
std::vector<int32_t> LiveCounts(CParticleEffect& part, float frameSeconds, int frames, float start = 0.0f)
{
    std::vector<int32_t> out;
    for (int i = 0; i < frames; ++i) {
        part.Update(start + frameSeconds * float(i + 1));
        out.push_back(part.GetActiveCount());
    }
    return out;
}

} // namespace

TEST(ParticleEmission, CountsPerFrameFollowRateBurstAndWindow)
{
    struct Row {
        const char* name;
        const char* body;
        float frame;
        int frames;
        int32_t expectLive;  // after the last frame
        bool expectActive;
    };
    // LIFE long enough that nothing dies inside the window, unless the row says otherwise.
    const Row rows[] = {
        // 10 per second for 3 s at 30 frames: the first frame emits one, the carry the rest.
        {"rate with carry", "EMIT 10\nLIFE 100\n", 1.0f / 30.0f, 90, 30, true},
        // A burst of 20 at once, another after more than 0.5 s.
        {"burst", "BURST 1\nEMIT 20\nBDELAY 0.5\nLIFE 100\n", 0.1f, 6, 40, true},
        // LOOP 0, START 1, DURATION 2: emission between 1 s and 3 s only, then inactive.
        {"window", "LOOP 0\nSTART 1\nDURATION 2\nEMIT 10\nLIFE 100\n", 0.1f, 40, 20, false},
        // A full pool emits no more.
        {"pool full", "EMIT 1000\nLIFE 100\n", 0.5f, 4, 100, true},
        // Particles of LIFE 0.5 at EMIT 10: about five alive at any time.
        {"lifetime", "EMIT 10\nLIFE 0.5\n", 0.1f, 30, 5, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CEffectManager manager;
        auto effect = Load(manager, row.name, ParticleEffect(row.body));
        ASSERT_TRUE(effect);
        effect->Start(0);
        CParticleEffect& part = FirstParticlePart(*effect);
        part.Update(0.001f);  // the very first update: dt 0
        const std::vector<int32_t> live = LiveCounts(part, row.frame, row.frames, 0.001f);
        EXPECT_NEAR(live.back(), row.expectLive, 1);
        EXPECT_EQ(part.IsActive(), row.expectActive);
    }
}

TEST(ParticleEmission, FirstEmittingUpdateEmitsAtLeastOne)
{
    CEffectManager manager;
    auto effect = Load(manager, "one", ParticleEffect("EMIT 1\nLIFE 10\n"));
    effect->Start(0);
    CParticleEffect& part = FirstParticlePart(*effect);
    part.Update(0.5f);
    EXPECT_EQ(part.GetActiveCount(), 1);
    part.Update(0.51f);  // 0.01 particles owed: nothing more
    EXPECT_EQ(part.GetActiveCount(), 1);
}

TEST(ParticleLifetime, AgeEqualToLifeIsStillAliveAndDiesNextStep)
{
    CEffectManager manager;
    auto effect = Load(manager, "life", ParticleEffect("BURST 1\nEMIT 1\nBDELAY 100\nLIFE 0.5\n"));
    effect->Start(0);
    CParticleEffect& part = FirstParticlePart(*effect);
    part.Update(1.0f);
    ASSERT_EQ(part.GetActiveCount(), 1);
    part.Update(1.5f);  // age 0.5 = life
    EXPECT_EQ(part.GetActiveCount(), 1);
    part.Update(1.5001f);
    EXPECT_EQ(part.GetActiveCount(), 0);
    // The effect reports its last particle gone only now.
    EXPECT_TRUE(effect->Stop());
}

TEST(ParticleKeys, ValuesWalkTheSegmentsAndStayInRange)
{
    ScalarKeys keys;
    keys.Time[0] = 0, keys.Time[1] = 1, keys.Time[2] = 2, keys.Time[3] = 3;
    keys.Value[0][0] = 0, keys.Value[1][0] = 100, keys.Value[2][0] = 100, keys.Value[3][0] = 400;
    keys.ComputeSteps();
    struct Row {
        float age;
        float expect;
    };
    // 0.5 s steps from age 0: the value climbs 100/s, holds, then climbs 300/s and is capped.
    // Entering a segment jumps to its key and applies the step at the new rate at once.
    const Row rows[] = {{0.5f, 50}, {1.0f, 100}, {1.5f, 100}, {2.0f, 250}, {2.5f, 255}, {3.0f, 255}};
    EffectKeyCursor<1> cursor;
    cursor.Reset(keys);
    for (const Row& row : rows) {
        cursor.Advance(keys, row.age, 0.5f);
        EXPECT_NEAR(cursor.Current[0], row.expect, 0.01f) << "age " << row.age;
    }
}

TEST(ParticleKeys, EqualKeyTimesGiveNoEndlessRate)
{
    ScalarKeys keys;
    keys.SetDefault(0.0f, 10.0f);  // LIFE 0: every key at time 0
    for (const auto& rate : keys.Rate)
        EXPECT_EQ(rate[0], 0.0f);
}

TEST(ParticleScale, ScaleDoublesSpeedAndSizesButKeepsUnusedWidths)
{
    CEffectManager manager;
    auto effect = Load(manager, "scale", ParticleEffect("SPEED 50\nSPREAD 3\nSIZE0 0 10\nSIZE1 1 20\nSIZE2 2 200\nSIZE3 3 30\n"));
    CParticleEffect& part = FirstParticlePart(*effect);
    effect->SetScale(0.0f);
    effect->SetScale(-1.0f);
    EXPECT_EQ(effect->GetScale(), 1.0f);
    effect->SetScale(2.0f);
    EXPECT_FLOAT_EQ(part.Running().Speed, 100.0f);
    EXPECT_FLOAT_EQ(part.Running().Spread, 6.0f);
    EXPECT_FLOAT_EQ(part.Running().Size.Value[0][0], 20.0f);
    EXPECT_FLOAT_EQ(part.Running().Size.Value[2][0], 255.0f);  // capped
    EXPECT_FLOAT_EQ(part.Running().Width.Value[1][0], 5.0f);
    effect->SetScale(1.0f);
    EXPECT_FLOAT_EQ(part.Running().Speed, 50.0f);
}

TEST(ParticleMoveTarget, MovementTimeFollowsDistance)
{
    struct Row {
        Vector3 target;
        float expect;
    };
    const Row rows[] = {{Vector3(0, 0, 0), 2.0f}, {Vector3(256, 0, 0), 4.0f}, {Vector3(0, 64, 0), 1.0f}};
    for (const Row& row : rows) {
        CEffectManager manager;
        auto effect = Load(manager, "move", "EFFECT\n{\nMOVEMENTTIME 2.0\nPARTICLEEFFECT\n{\nLIFE 3\n}\n}\n");
        effect->SetMoveTarget(row.target);
        EXPECT_FLOAT_EQ(effect->GetMovementTime(), row.expect);
        EXPECT_FLOAT_EQ(FirstParticlePart(*effect).Running().Life, row.expect);
    }
}

TEST(ParticleMoveTarget, ParticlesReachTheTargetWhenTheirLifeEnds)
{
    CEffectManager manager;
    auto effect = Load(manager, "stream", ParticleEffect("BURST 1\nEMIT 1\nBDELAY 100\nSPEED 30\n"));
    effect->Start(0);
    effect->SetMoveTarget(Vector3(128, 0, 0));  // movement time 1 s
    CParticleEffect& part = FirstParticlePart(*effect);
    for (int i = 1; i <= 10; ++i)
        part.Update(float(i) * 0.1f);
    ASSERT_EQ(part.GetActiveCount(), 1);
    // Accelerated so that x = 128 at age 1: x = 0.5 * 256 * age^2 on the way.
    const Particle& p = *part.GetHead();
    EXPECT_NEAR(p.Position.x, 0.5f * 256.0f * p.Age * p.Age, 0.01f);
    EXPECT_NEAR(p.Position.x + 128.0f * (1.0f - p.Age * p.Age), 128.0f, 0.01f);
}

TEST(ParticleDrawing, SixVerticesPerLiveParticleWithPackedColour)
{
    CEffectManager manager;
    auto effect = Load(manager, "quad", ParticleEffect("BURST 1\nEMIT 3\nBDELAY 100\nSPEED 0\nCOLOR0 0 10 20 30\n"
                                                       "ALPHA0 0 40\nSIZE0 0 7\nLIFE 10\n"));
    effect->Start(0);
    CParticleEffect& part = FirstParticlePart(*effect);
    part.Update(1.0f);
    std::vector<ColouredVertex> v(600);
    ASSERT_EQ(part.FillVertices(v.data()), 3);
    EXPECT_EQ(v[0].diffuse, 0x280A141Eu);
    // Square corners of half size 7 (width and height unused).
    EXPECT_FLOAT_EQ(v[1].x - v[0].x, 14.0f);
    EXPECT_FLOAT_EQ(v[0].y - v[2].y, 14.0f);
}

namespace {

// Whatever coordinate set and texture transform the pass before left on stage 0 (the layered
// terrain leaves its third set), every effect block draws the particles' own coordinates.
TEST(EffectStateBlocks, EveryBlockDrawsTheEffectsOwnTextureCoordinates)
{
    CRenderDevice device(std::make_unique<CNullGfxSystem>());
    ASSERT_TRUE(device.Init(nullptr, 0, D3DDEVTYPE_HAL, 64, 64, false, false, true, 2));
    CEffectManager manager;
    manager.CreateStateBlocks(&device, nullptr);
    IGfxDevice* d = device.GetD3DDevice();
    ASSERT_NE(d, nullptr);
    for (const char* block : {EFFECT_STATE_ADDITIVE, EFFECT_STATE_ALPHA, EFFECT_STATE_OBJECTS}) {
        SCOPED_TRACE(block);
        d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 2);
        d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        device.ForgetStateBlock();
        device.ApplyStateBlock(block);
        uint32_t index = 99, transform = 99;
        d->GetTextureStageState(0, D3DTSS_TEXCOORDINDEX, &index);
        d->GetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, &transform);
        EXPECT_EQ(index, 0u);
        EXPECT_EQ(transform, uint32_t(D3DTTFF_DISABLE));
    }
}

} // namespace
