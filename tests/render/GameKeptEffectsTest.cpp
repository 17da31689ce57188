// The running effects and ground marks the game keeps in its own list (and its savegame) are
// shown by the world: a copy starts when the game's object appears, ends softly when it goes or
// is stopped; a stream from a source flows toward its drain and follows it.
#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "objects/HandleManager.h"
#include "objects/ObjectTestWorld.h"
#include "render/effects/EffectParticle.h"
#include "render/effects/FootprintParticle.h"
#include "render/effects/TreadMarkParticle.h"
#include "render/effects/WorldEffects.h"
#include "world/WorldEffectKinds.h"
#include "world/WorldParticleList.h"

#include <memory>

using namespace effecttest;

namespace {
constexpr const char* kStream = "data/effects/glow_stream.pef";

class GameKeptEffects : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Load(effects.GetManager(), kStream, ParticleEffect("LOOP 1\nDURATION 1\nEMIT 5\nLIFE 0.5\n")));
    }
    template <class T> T* ShownOfType(int32_t type)
    {
        for (size_t i = 0; i < effects.GetList().GetCount(); ++i)
            if (effects.GetList().Get(i)->GetType() == type)
                return dynamic_cast<T*>(effects.GetList().Get(i));
        return nullptr;
    }
    GameClock clock;
    ObjectTestWorld world;
    CWorldEffects effects{&world.hm(), nullptr, nullptr, nullptr};
};

TEST_F(GameKeptEffects, AGameEffectIsShownWhileItLivesAndEndsSoftlyWhenItGoes)
{
    auto state = std::make_unique<CEffectParticleState>(&world.hm());
    state->Members().m_effectname = kStream;
    state->Members().m_Position = Vector3(50, 0, 60);
    state->Members().m_TimeOut = 300;
    world.hm().Services().AddParticle(std::move(state), 0);
    effects.Advance(10);
    CEffectParticle* shown = ShownOfType<CEffectParticle>(WORLD_EFFECT_EFFECT);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->GetEffect(), nullptr);
    EXPECT_FALSE(shown->IsStopped());
    // Seen again in later frames, it is the same copy.
    effects.Advance(10);
    EXPECT_EQ(ShownOfType<CEffectParticle>(WORLD_EFFECT_EFFECT), shown);
    // The game's 300 ms run out in three of its steps; the copy stops emitting then.
    for (int i = 0; i < 3; ++i)
        world.hm().GetWorldParticleList()->Tick();
    EXPECT_EQ(world.hm().GetWorldParticleList()->GetCount(), 0u);
    effects.Advance(10);
    if (CEffectParticle* still = ShownOfType<CEffectParticle>(WORLD_EFFECT_EFFECT)) {
        EXPECT_TRUE(still->IsStopped());
    }
}

TEST_F(GameKeptEffects, ACraterTheGameKeepsIsDrawnAsAGroundMark)
{
    world.hm().Services().AddParticle(std::make_unique<CFootprintState>(FootprintMembers::Make(Vector3(10, 0, 20), 0.0f, true, 0x430, 20000)), 0);
    effects.Advance(10);
    CFootprintParticle* mark = ShownOfType<CFootprintParticle>(WORLD_EFFECT_FOOTPRINT);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->GetMarkPosition(0), Vector3(10, 0, 20));
    EXPECT_EQ(mark->GetLifetime(), 20000);
    EXPECT_EQ(mark->GetRenderPos(), 1);
}

TEST_F(GameKeptEffects, ATrackTheGameKeepsIsDrawnAsItStandsAndEndsWithIt)
{
    auto kept = std::make_unique<CTreadMarkState>(&world.hm());
    CTreadMarkState* state = kept.get();
    state->Members().LIFETIME = 10000;
    state->Members().m_TreadMarkList = {{0, false, Vector3(10, 0, 20)}, {0, false, Vector3(30, 0, 20)}, {0, false, Vector3(50, 0, 25)}};
    state->Members().m_MinVector = Vector3(10, 0, 20);
    state->Members().m_MaxVector = Vector3(50, 0, 25);
    world.hm().Services().AddParticle(std::move(kept), 0);
    effects.Advance(10);
    CTreadMarkParticle* shown = ShownOfType<CTreadMarkParticle>(WORLD_EFFECT_TREAD_MARK);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetPoints().size(), 3u);
    EXPECT_EQ(shown->GetPoints().back().v, Vector3(50, 0, 25));
    EXPECT_EQ(shown->GetLifetime(), 10000);
    EXPECT_EQ(shown->GetMaxVector(), Vector3(50, 0, 25));
    // The game's track loses a point: the copy follows it and stays the same copy.
    state->Members().m_TreadMarkList.pop_front();
    effects.Advance(10);
    EXPECT_EQ(ShownOfType<CTreadMarkParticle>(WORLD_EFFECT_TREAD_MARK), shown);
    EXPECT_EQ(shown->GetPoints().size(), 2u);
    // With one point left the game's track ends, and the copy goes within its next steps.
    state->Members().m_TreadMarkList.pop_front();
    world.hm().GetWorldParticleList()->Tick();
    EXPECT_EQ(world.hm().GetWorldParticleList()->GetCount(), 0u);
    for (int i = 0; i < 3; ++i)
        effects.Advance(WORLD_EFFECT_STEP_MS);
    EXPECT_EQ(ShownOfType<CTreadMarkParticle>(WORLD_EFFECT_TREAD_MARK), nullptr);
}

TEST_F(GameKeptEffects, AStreamFlowsTowardItsDrainAndStopsFollowingWhenItsSourceDies)
{
    CHandle* healer = world.Create(GUID_SOLDIER, 1);
    CHandle* patient = world.Create(GUID_SOLDIER, 1);
    ASSERT_TRUE(healer && patient);
    healer->StorePosition(Vector3(100, 0, 100));
    patient->StorePosition(Vector3(300, 0, 100));
    patient->SetYRot(1.25f);
    CEffectParticle stream(&world.hm(), kStream, EFFECT_TIMEOUT_ENDLESS, false, 1.0f, 0);
    stream.AttachToSource(healer->GetHID(), "", true, 0.0f);
    stream.AttachToDrain(patient->GetHID(), "", true, 0.25f);
    stream.UpdateFrame(0);
    EXPECT_EQ(stream.GetPosition(), Vector3(100, 0, 100));
    // With both followed, the drain's rotation wins.
    EXPECT_FLOAT_EQ(stream.GetMembers().m_YRot, 1.25f);
    patient->StorePosition(Vector3(320, 0, 140));
    stream.UpdateFrame(0);
    EXPECT_EQ(stream.GetMembers().m_DrainHID, patient->GetHID());
    world.hm().DeleteHandle(healer->GetHID());
    stream.UpdateFrame(0);
    EXPECT_EQ(stream.GetMembers().m_SourceHID, HID_INVALID);
    EXPECT_EQ(stream.GetMembers().m_DrainHID, HID_INVALID) << "a stream whose source died stops moving";
    EXPECT_EQ(stream.GetPosition(), Vector3(100, 0, 100));
}
} // namespace
