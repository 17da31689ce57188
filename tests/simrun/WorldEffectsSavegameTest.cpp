// A savegame written while an effect of every kind the simulation keeps is in flight on the
// demo level (an arrow, a cannon ball, dynamite, both medicine-man spells, a plague cloud, surf,
// birds and fish, a sapper's marker, a running effect, a footprint and a wheel's track) loads
// in a headless game, and the loaded game goes on exactly as the one that was never saved: the
// same objects, and the same effects ending at the same steps.
#include "DemoDataFolder.h"
#include "DemoLevelScenario.h"
#include "SimRun.h"
#include "behaviours/combat/CannonballParticle.h"
#include "behaviours/combat/DynamiteParticle.h"
#include "behaviours/combat/MedicineManParticles.h"
#include "behaviours/combat/PestCloudParticle.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "world/FadingMeshParticle.h"
#include "world/WorldEffectKinds.h"
#include "world/WorldParticleList.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {
constexpr GUID kFootSoldier = 5101;
constexpr GUID kBowman = 5105;
constexpr GUID kHouseType = 5201;
// The effects tick every second 50 ms step: the dynamite's 10 s take 200 steps.
constexpr int32_t kEffectStepsAfterLoad = 240;

std::set<int32_t> KindsInFlight(CHandleManager& hm)
{
    std::set<int32_t> kinds;
    for (const auto& p : hm.GetWorldParticleList()->GetParticles())
        kinds.insert(p->GetType());
    return kinds;
}

std::string ParticleText(CSimRun& run)
{
    const std::string text = run.SavegameText();
    const size_t from = text.find("<m_ParticleManager>");
    const size_t to = text.find("<m_SearchNewTargetQueue", from);
    return from == std::string::npos ? std::string() : text.substr(from, to == std::string::npos ? to : to - from);
}

Vector3 WorldOf(CHandle& h) { return h.GetWorldPos(h.GetPos()); }

void PutEveryKind(CHandleManager& hm, CHandle& archer, CHandle& enemy, CHandle& house)
{
    ShotInfo shot;
    shot.flags = 0x1C;
    shot.AttackerValues.AttackerHID = archer.GetHID();
    shot.AttackerValues.AttackerGUID = kBowman;
    shot.AttackerValues.SetAttackPoints(-30);
    shot.targethid = enemy.GetHID();
    shot.maxdistance = 4096;
    shot.speed = 1.0f;
    shot.start = WorldOf(archer);
    shot.ziel = WorldOf(enemy);
    shot.effect[1] = "data/effects/kugelrauch.pef";
    hm.Services().AddParticle(std::make_unique<CCannonballParticle>(&hm, shot), 1);
    hm.Services().AddParticle(std::make_unique<CDynamiteParticle>(&hm, WorldOf(house), 0.0f, house.GetHID(), "", 0, 10000,
                                                       archer.GetHID(), kBowman),
                   1);
    hm.Services().AddParticle(std::make_unique<CMedicineManExplosionParticle>(&hm, WorldOf(enemy), archer.GetHID()), 1);
    hm.Services().AddParticle(std::make_unique<CMedicineManStormParticle>(&hm, WorldOf(house), archer.GetHID()), 1);
    hm.Services().AddParticle(std::make_unique<CPestCloudParticle>(&hm, enemy.GetPos(), 3000), 0);
    hm.Services().AddParticle(std::make_unique<CSurfRingParticle>(WorldOf(enemy), 0.5f, 2), 0);
    auto eagle = std::make_unique<CEagleParticle>(&hm);
    eagle->State().m_Position = eagle->State().m_Pos = Vector3(4000.0f, 1000.0f, 4000.0f);
    eagle->State().m_Visible = true;
    hm.Services().AddParticle(std::move(eagle), 0);
    auto fish = std::make_unique<CFishSwarmParticle>(&hm);
    fish->State().m_Position = Vector3(3000.0f, -20.0f, 3000.0f);
    hm.Services().AddParticle(std::move(fish), 0);
    auto waves = std::make_unique<CSurfWavesParticle>(&hm);
    waves->State().m_numWaves = 2;
    waves->State().m_Direction = Vector3(0.0f, 0.0f, 320.0f);
    hm.Services().AddParticle(std::move(waves), 0);
    hm.Services().AddParticle(std::make_unique<CSapperMarkerParticle>(&hm, archer.GetHID(), 0, WorldOf(archer), 0.0f), 0);
    auto effect = std::make_unique<CEffectParticleState>(&hm);
    effect->Members().m_effectname = "data/effects/feuer.pef";
    effect->Members().m_TimeOut = 0x7FFFFFFF;
    hm.Services().AddParticle(std::move(effect), 0);
    auto footprint = std::make_unique<CFootprintState>();
    footprint->Members().m_Lifetime = 3000;
    footprint->Members().m_FootprintType = 0x430;
    hm.Services().AddParticle(std::move(footprint), 0);
    // A track whose points, stamped with the game clock, run out one after another after the
    // save: the last but one is 20 s old 11 s after it.
    auto track = std::make_unique<CTreadMarkState>(&hm);
    const int32_t now = hm.GetGameEngine()->GetTimeElapsed();
    Vector3 at = WorldOf(enemy);
    for (int32_t age : {18000, 15000, 12000, 9000, 0}) {
        track->Members().m_TreadMarkList.push_back(TreadMark{now - age, false, at});
        at.x += 8.0f;
    }
    track->Members().m_MinVector = WorldOf(enemy);
    track->Members().m_MaxVector = at;
    hm.Services().AddParticle(std::move(track), 0);
}
} // namespace

TEST(WorldEffectsSavegame, EveryKindInFlightLoadsAndGoesOnIdentically)
{
    DemoDataFolder folder("world_effects_savegame");
    SimRunOptions options;
    options.level = "riverford";
    options.steps = 100000;
    CSimRun whole;
    ASSERT_TRUE(whole.Start(options));
    CHandleManager& hm = *whole.GetGame()->GetHandleManager();
    CHandle* archer = PutUnitAtCell(hm, kBowman, 0, 60, 64);
    CHandle* enemy = PutUnitAtCell(hm, kFootSoldier, 1, 64, 64);
    CHandle* house = PutUnitAtCell(hm, kHouseType, 1, 66, 60);
    ASSERT_TRUE(archer && enemy && house);
    archer->IssueOrder(COrder(CMessageBlock(PMSG_ATTACK, {enemy->GetHID(), 0})));
    // The archer's first arrow is the kind 1 in flight.
    for (int32_t n = 0; n < 400 && !KindsInFlight(hm).count(1); ++n)
        whole.Step();
    ASSERT_TRUE(KindsInFlight(hm).count(1)) << "the archer never shot";
    PutEveryKind(hm, *archer, *enemy, *house);
    whole.Step();
    whole.Step();
    EXPECT_EQ(KindsInFlight(hm), (std::set<int32_t>{1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 14, 15}))
        << "the marker of a sapper above ground goes at once";
    // A marker made again for this save.
    hm.Services().AddParticle(std::make_unique<CSapperMarkerParticle>(&hm, archer->GetHID(), 0, WorldOf(*archer), 0.0f), 0);
    ASSERT_TRUE(whole.Save("effects.sav"));
    const std::string savedText = ParticleText(whole);
    for (const char* kind : {">1<", ">2<", ">3<", ">4<", ">5<", ">6<", ">7<", ">9<", ">10<", ">11<", ">12<", ">13<", ">14<", ">15<"})
        EXPECT_NE(savedText.find(std::string("<ParticleID") + kind), std::string::npos) << kind;

    SimRunOptions loadOptions;
    loadOptions.load = "effects.sav";
    loadOptions.steps = whole.GetStep() + kEffectStepsAfterLoad;
    CSimRun loaded;
    ASSERT_TRUE(loaded.Start(loadOptions)) << "a savegame with every effect kind in flight must load";
    ASSERT_EQ(loaded.GetStep(), whole.GetStep());
    EXPECT_EQ(ParticleText(loaded), savedText);
    EXPECT_EQ(loaded.ListChecksums(), whole.ListChecksums());
    const int32_t enemyHitPoints = enemy->GetValues().GetCurrent(VALUE_HITPOINTS);
    // Step by step the two games stay the same, effects included, until the bombs have gone off.
    for (int32_t n = 0; n < kEffectStepsAfterLoad; ++n) {
        whole.Step();
        loaded.Step();
        ASSERT_EQ(loaded.ListChecksums(), whole.ListChecksums()) << "step " << whole.GetStep();
        ASSERT_EQ(ParticleText(loaded), ParticleText(whole)) << "step " << whole.GetStep();
        if (n == kEffectStepsAfterLoad / 2) {
            EXPECT_TRUE(KindsInFlight(*loaded.GetGame()->GetHandleManager()).count(15)) << "the track fades on";
        }
    }
    // The dynamite and the explosion went off, the storm blew out.
    const std::set<int32_t> left = KindsInFlight(*loaded.GetGame()->GetHandleManager());
    EXPECT_FALSE(left.count(4));
    EXPECT_FALSE(left.count(6));
    EXPECT_FALSE(left.count(10));
    EXPECT_FALSE(left.count(15)) << "the track's points grew too old";
    EXPECT_TRUE(left.count(5)) << "birds circle on";
    CHandle* loadedEnemy = loaded.GetGame()->GetHandleManager()->GetHandle(enemy->GetHID(), false);
    EXPECT_TRUE(!loadedEnemy || loadedEnemy->GetValues().GetCurrent(VALUE_HITPOINTS) < enemyHitPoints)
        << "the explosion took its share";
}
