// The world's side of the effects objects carry: an object's effect starts at its offset turned
// with it, follows it, stops by the object's id, and stops when the object goes.
#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "app/GameFrontEnd.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "gui/TextManager.h"
#include "objects/MessageBlock.h"
#include "objects/ObjectEffects.h"
#include "objects/PlayerCommandIds.h"
#include "objects/ObjectTestWorld.h"
#include "render/effects/EffectParticle.h"
#include "render/effects/WorldEffects.h"
#include "behaviours/combat/PestCloudParticle.h"
#include "core/Point3D.h"

#include <memory>

#include <cmath>
#include <string>

using namespace effecttest;

namespace {

constexpr const char* kGlow = "data/effects/glow_carried.pef";
constexpr float kPi = 3.14159265f;

void ExpectNear(const Vector3& got, const Vector3& want)
{
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.z, want.z, 1e-3f);
}

class CarriedWorldEffects : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(GetObjectEffects(), &effects);
        ASSERT_TRUE(Load(effects.GetManager(), kGlow, ParticleEffect("LOOP 1\nDURATION 1\nEMIT 5\nLIFE 0.5\n")));
        soldier = world.Create(GUID_SOLDIER, 1);
        ASSERT_NE(soldier, nullptr);
        soldier->StorePosition(Vector3(100, 0, 200));
        soldier->SetYRot(kPi);
    }
    GameClock clock;
    ObjectTestWorld world;
    CWorldEffects effects{&world.hm(), nullptr, nullptr, nullptr};
    CHandle* soldier = nullptr;
};

TEST_F(CarriedWorldEffects, StartsTurnedWithTheObjectAndFollowsIt)
{
    const int32_t id = soldier->AddLinkedEffect(kGlow, Vector3(10, 5, 0), -1);
    CEffectParticle* glow = effects.GetLinkedEffect(soldier->GetHID(), id);
    ASSERT_NE(glow, nullptr);
    ASSERT_NE(glow->GetEffect(), nullptr);
    // Turned half round: the offset points the other way.
    ExpectNear(glow->GetPosition(), Vector3(90, 5, 200));
    soldier->StorePosition(Vector3(300, 10, 50));
    effects.Advance(100);
    ASSERT_EQ(effects.GetLinkedEffect(soldier->GetHID(), id), glow);
    ExpectNear(glow->GetPosition(), Vector3(290, 15, 50));
}

// A muzzle's flash rides on the shooter at the muzzle dummy's place in the model: turned with
// the shooter, and turned again when it turns. An offset already on the map (a hit zone's fire)
// keeps its direction.
TEST_F(CarriedWorldEffects, AnEffectOnAnObjectTurnsItsOffsetWithTheObject)
{
    IObjectEffects& objects = effects;
    objects.StartEffectOn(kGlow, soldier->GetHID(), Vector3(10, 5, 0));
    auto* muzzle = dynamic_cast<CEffectParticle*>(effects.GetList().Find(effects.GetList().GetLastId()));
    ASSERT_NE(muzzle, nullptr);
    ExpectNear(muzzle->GetPosition(), Vector3(90, 5, 200));
    soldier->SetYRot(kPi / 2);
    effects.Advance(100);
    // A quarter turn: the offset along x now points along z.
    ExpectNear(muzzle->GetPosition(), Vector3(100, 5, 210));

    CEffectParticle* fire = effects.AttachEffect(kGlow, soldier->GetHID(), Vector3(10, 5, 0));
    ASSERT_NE(fire, nullptr);
    ExpectNear(fire->GetPosition(), Vector3(110, 5, 200));
}

// The blood cheat typed as a chat line switches the text manager's blood mode through the
// world's effects and the program's front end, which show blood or the milder mark by it;
// typed again it switches back.
TEST_F(CarriedWorldEffects, TheBloodCheatSwitchesTheBloodTheWorldShows)
{
    CGameEngine& engine = *world.hm().GetGameEngine();
    engine.SetFrontEnd(&GameFrontEnd());
    ASSERT_NE(engine.GetPlayer(0), nullptr);
    engine.GetPlayer(0)->SetActive(true);
    const bool before = TextManager().IsBloodModeEnabled();
    const std::string code = "rivermud";
    CMessageBlock chat = CMessageBlock::WithCount(PCMD_CHAT, int32_t(3 + code.size()));
    chat.SetParam(0, 0);
    chat.SetParam(1, 1);
    chat.SetParam(2, int32_t(code.size()));
    for (size_t i = 0; i < code.size(); ++i)
        chat.SetParam(int32_t(3 + i), static_cast<unsigned char>(code[i]));
    world.hm().Commands().ExecuteCommandFrom(chat, 0, true, true);
    EXPECT_NE(TextManager().IsBloodModeEnabled(), before);
    world.hm().Commands().ExecuteCommandFrom(chat, 0, true, true);
    EXPECT_EQ(TextManager().IsBloodModeEnabled(), before);
    engine.SetFrontEnd(nullptr);
}

TEST_F(CarriedWorldEffects, StopsByTheObjectsIdAndWhenTheObjectGoes)
{
    const HID hid = soldier->GetHID();
    const int32_t a = soldier->AddLinkedEffect(kGlow, Vector3(), -1);
    const int32_t b = soldier->AddLinkedEffect(kGlow, Vector3(), -1);
    CEffectParticle* first = effects.GetLinkedEffect(hid, a);
    CEffectParticle* second = effects.GetLinkedEffect(hid, b);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    soldier->StopLinkedEffect(a);
    EXPECT_TRUE(first->IsStopped());
    EXPECT_FALSE(second->IsStopped());
    EXPECT_EQ(effects.GetLinkedEffect(hid, a), nullptr);
    // What it emitted runs out where the object stood.
    world.hm().DeleteHandle(hid);
    EXPECT_TRUE(second->IsStopped());
    EXPECT_EQ(effects.GetLinkedEffect(hid, b), nullptr);
}

TEST_F(CarriedWorldEffects, AnEffectOfAnObjectThatIsGoneStopsInTheNextStep)
{
    // The object went without telling (its HID may come back for another object).
    const HID nobody = soldier->GetHID() + 1000;
    effects.StartLinkedEffect(kGlow, nobody, 3, Vector3());
    CEffectParticle* orphan = effects.GetLinkedEffect(nobody, 3);
    ASSERT_NE(orphan, nullptr);
    effects.Advance(100);
    EXPECT_EQ(effects.GetLinkedEffect(nobody, 3), nullptr);
}

TEST_F(CarriedWorldEffects, OneShotsAreShownButNotKeptByAnId)
{
    const size_t before = effects.GetList().GetCount();
    soldier->ShowEffect(kGlow, Vector3(0, 7, 0));
    EXPECT_EQ(effects.GetList().GetCount(), before + 1);
    EXPECT_EQ(effects.GetLinkedEffect(soldier->GetHID(), 0), nullptr);
    auto* shown = dynamic_cast<CEffectParticle*>(effects.GetList().Find(effects.GetList().GetLastId()));
    ASSERT_NE(shown, nullptr);
    ExpectNear(shown->GetPosition(), Vector3(100, 7, 200));
}

} // namespace

TEST_F(CarriedWorldEffects, APlagueCloudsSmokeShowsWhereItWandersShrinksWithItAndStopsWithIt)
{
    ASSERT_TRUE(Load(effects.GetManager(), "data/effects/pestwolke.pef", ParticleEffect("LOOP 1\nEMIT 5\nLIFE 0.5\n")));
    const CPoint3D at(CPoint2D(IntToFixed(5), IntToFixed(6)), 0);
    auto cloud = std::make_unique<CPestCloudParticle>(&world.hm(), at, 30000);
    cloud->UpdateFrame(0);
    auto* smoke = dynamic_cast<CEffectParticle*>(effects.GetList().Find(effects.GetList().GetLastId()));
    ASSERT_NE(smoke, nullptr);
    const auto toWorld = [this](const CPoint3D& p) {
        return Vector3(FixedToFloat(p.m_x) * world.hm().GetTileSize(0), FixedToFloat(p.m_y) * world.hm().GetTileSize(1),
                       FixedToFloat(p.m_z) * world.hm().GetTileSize(2));
    };
    ExpectNear(smoke->GetPosition(), toWorld(at));
    ASSERT_TRUE(cloud->Tick());
    ExpectNear(smoke->GetPosition(), toWorld(cloud->GetPos()));
    ASSERT_NE(smoke->GetEffect(), nullptr);
    EXPECT_NEAR(smoke->GetEffect()->GetScale(), 29900 * 0.00004f, 1e-4f);
    cloud.reset();
    EXPECT_TRUE(smoke->IsStopped());
}
