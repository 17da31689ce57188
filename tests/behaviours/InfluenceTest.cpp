// The influence aura: an aura upgrade goes to the walkers of its side and type within a quarter
// of the owner's sight at the next pass and leaves them when they walk out or the upgrade is
// switched off; upgrades listed to start are on before the first pass; one-shot upgrades go to
// the owner's units around it or to all of its player's; the state is saved.
#include "objects/ObjectTestWorld.h"

#include "behaviours/combat/PropertyInfluence.h"
#include "core/Common.h"
#include "core/TextArchive.h"
#include "game/GameEngine.h"
#include "objects/HandleValues.h"
#include "objects/PlayerUpgrades.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "support/ArchiveText.h"

#include <gtest/gtest.h>

namespace influence_test {

// Exercises CPropertyInfluence in a small world built afresh by each test. TypesText adds the aura
// owner to the demo types, AuraWorld lists the upgrades for the soldier type and sets their
// effect, and Influence fetches the behaviour from the created owner. Time passes only through
// Tick, which drives that one behaviour and not the whole world, while switching and one-shot
// upgrades go in as messages to the owner. The results are read mostly from the temporary upgrades
// the units carry.
constexpr GUID kAuraOwner = 5991;
// The order matches the upgrade list in TypesText, and messages name an upgrade by its position
// there: 0 is kFriendAura, 1 kEnemyAura, 2 kRadiusShot and 3 kPlayerShot.
constexpr GUID kFriendAura = 9401, kEnemyAura = 9402, kRadiusShot = 9403, kPlayerShot = 9404;

std::string TypesText()
{
    // The leading line break keeps the new type apart from the last line of the demo file, whether
    // or not that file ends in one.
    return ReadDemoFile("data/gifcon/property.ini") +
           "\nGUID 5991\nNAME Bannerherr\nVALUEID 100 0 0 196608\nPROPID 44\nVALUEID 450001 0 0 9401 9402 9403 9404\n"
           "VALUEID 450002 0 0 0\nVALUEID 450003 0 0 data/effects/aura.pef\nVALUEID 450004 0 0 0\n"
           "VALUEID 450005 0 0 0\nVALUEID 450006 0 0 data/effects/ruf.pef\n";
}

// Gives null for a null handle as well as for one without this behaviour, so the tests assert the
// result before they use it.
CPropertyInfluence* Influence(CHandle* h) { return h ? dynamic_cast<CPropertyInfluence*>(h->GetProperty(PROPERTY_INFLUENCE)) : nullptr; }

void Tick(CProperty& p, int32_t ms)
{
    // Whole steps of 50 ms: 200 gives four ticks, and a span that is no multiple runs over, so 120
    // would give three ticks or 150 ms.
    for (int32_t t = 0; t < ms; t += 50)
        p.DoGameTick(50);
}

struct AuraWorld {
    AuraWorld() : world(TypesText())
    {
        // The one entry is for type 5101 and lists all four upgrades; a worker in range is passed
        // over for want of such an entry.
        world.engine.GetProjectCatalog().LoadText("OBJ_NAME \"Soldat\"\nOBJ_GUID 5101\nOBJ_UPGRADES\n{\nUPG_GUID 9401\n"
                                                  "UPG_GUID 9402\nUPG_GUID 9403\nUPG_GUID 9404\n}\n");
        // 9401 carries no side or range mark and acts as the friends' aura, ENEMYUPGRADE turns
        // 9402 to the other side, and 9403 and 9404 are the one-shots, for the surroundings and
        // for the whole player.
        world.hm().GetUpgrades().TempUpgrades().ReadText(
            "TEMPUPGRADE 9401\nTAKEUPGRADEVALUES\nEND\nTEMPUPGRADE 9402\nTAKEUPGRADEVALUES\nENEMYUPGRADE\nEND\n"
            "TEMPUPGRADE 9403\nTEMPRADIUSUPGRADE\nTAKEUPGRADEVALUES\nEND\nTEMPUPGRADE 9404\nTEMPHANDLELISTUPGRADE\n"
            "TAKEUPGRADEVALUES\nEND\n");
        // Sight 40: the aura reaches 10 cells. Each upgrade raises the hit points by half.
        world.SetDefaults(kAuraOwner, {{14, 100}, {18, 40}});
        for (GUID g : {kFriendAura, kEnemyAura, kRadiusShot, kPlayerShot})
            world.SetDefaults(g, {{114, 50}});
    }
    ObjectTestWorld world;
};

int32_t MaxHp(CHandle* h) { return h->GetValues().GetMax(VALUE_HITPOINTS); }

TEST(Influence, TheStartUpgradeReachesItsSideWithinRangeAtTheFirstPass)
{
    AuraWorld w;
    CHandle* owner = w.world.Create(kAuraOwner, 0, 20, 20);
    CHandle* inside = w.world.Create(GUID_SOLDIER, 0, 24, 20);
    CHandle* outside = w.world.Create(GUID_SOLDIER, 0, 35, 20);
    CHandle* enemy = w.world.Create(GUID_SOLDIER, 1, 21, 21);
    CHandle* worker = w.world.Create(GUID_WORKER, 0, 22, 20);
    CPropertyInfluence* aura = Influence(owner);
    ASSERT_TRUE(aura && inside && outside && enemy && worker);
    // Taken before the first tick, while no upgrade is on, so that the later check compares with
    // the plain value: 80 would have to become 80 + 40 = 120.
    const int32_t hp = MaxHp(inside);
    Tick(*aura, 200);
    ASSERT_EQ(aura->GetActive().size(), 1u) << "switched on once 100 ms have passed";
    EXPECT_EQ(aura->GetInside(), nullptr) << "before the first pass";
    // This makes 600 ms in all. The first pass falls after 200 ms and, as the other tests rely on,
    // no later than 500.
    Tick(*aura, 400);
    ASSERT_NE(aura->GetInside(), nullptr);
    EXPECT_TRUE(inside->HasTempUpgrade(kFriendAura));
    EXPECT_EQ(MaxHp(inside), hp + hp / 2);
    EXPECT_FALSE(outside->HasTempUpgrade(kFriendAura)) << "15 cells away";
    EXPECT_FALSE(enemy->HasTempUpgrade(kFriendAura)) << "a friends' upgrade";
    EXPECT_FALSE(worker->HasTempUpgrade(kFriendAura)) << "not a type of the upgrade";
}

TEST(Influence, AUnitLeavingLosesItAndGetsItBackOnItsReturn)
{
    AuraWorld w;
    CHandle* owner = w.world.Create(kAuraOwner, 0, 20, 20);
    CHandle* soldier = w.world.Create(GUID_SOLDIER, 0, 24, 20);
    CPropertyInfluence* aura = Influence(owner);
    ASSERT_TRUE(aura && soldier);
    Tick(*aura, 500);
    ASSERT_TRUE(soldier->HasTempUpgrade(kFriendAura));
    const CPoint3D home = soldier->GetPos();
    // 20 cells from the owner, twice the reach of 10. Positions are fixed point, hence the factor
    // FIXED_ONE on each cell number.
    soldier->SetPosition(CPoint3D(CPoint2D(40 * FIXED_ONE, 20 * FIXED_ONE), 0), false, false);
    Tick(*aura, 300);
    EXPECT_FALSE(soldier->HasTempUpgrade(kFriendAura)) << "within a pass of leaving";
    soldier->SetPosition(home, false, false);
    Tick(*aura, 300);
    EXPECT_TRUE(soldier->HasTempUpgrade(kFriendAura));
}

TEST(Influence, AnEnemyUpgradeReachesOnlyEnemiesAndSwitchingOffTakesItAtOnce)
{
    AuraWorld w;
    CHandle* owner = w.world.Create(kAuraOwner, 0, 20, 20);
    CHandle* own = w.world.Create(GUID_SOLDIER, 0, 22, 20);
    CHandle* enemy = w.world.Create(GUID_SOLDIER, 1, 21, 22);
    CPropertyInfluence* aura = Influence(owner);
    ASSERT_TRUE(aura && own && enemy);
    // Sent before any tick, so the message alone switches upgrade 1 on; upgrade 0 still joins by
    // itself during the ticks below.
    EXPECT_EQ(owner->SendMessage(CMessageBlock(PMSG_INFLUENCE_START_UPGRADE, {1})), 0);
    Tick(*aura, 500);
    EXPECT_TRUE(enemy->HasTempUpgrade(kEnemyAura));
    EXPECT_FALSE(own->HasTempUpgrade(kEnemyAura));
    EXPECT_TRUE(own->HasTempUpgrade(kFriendAura));
    EXPECT_FALSE(enemy->HasTempUpgrade(kFriendAura));
    // Twice on changes nothing; off takes it from those inside without a pass.
    owner->SendMessage(CMessageBlock(PMSG_INFLUENCE_START_UPGRADE, {1}));
    EXPECT_EQ(aura->GetActive().size(), 2u);
    owner->SendMessage(CMessageBlock(PMSG_INFLUENCE_STOP_UPGRADE, {1}));
    EXPECT_FALSE(enemy->HasTempUpgrade(kEnemyAura));
    EXPECT_TRUE(own->HasTempUpgrade(kFriendAura));
    owner->SendMessage(CMessageBlock(PMSG_INFLUENCE_STOP_UPGRADE, {0}));
    EXPECT_FALSE(own->HasTempUpgrade(kFriendAura));
    EXPECT_EQ(aura->GetInside(), nullptr) << "the last one off ends the aura";
    EXPECT_EQ(owner->SendMessage(CMessageBlock(PMSG_INFLUENCE_UPDATE, {})), 0) << "and its passes";
}

TEST(Influence, OneShotUpgradesGoToTheUnitsAroundOrTheWholePlayer)
{
    AuraWorld w;
    CHandle* owner = w.world.Create(kAuraOwner, 0, 20, 20);
    CHandle* near = w.world.Create(GUID_SOLDIER, 0, 23, 20);
    CHandle* far = w.world.Create(GUID_SOLDIER, 0, 50, 50);
    CHandle* enemy = w.world.Create(GUID_SOLDIER, 1, 22, 21);
    CPropertyInfluence* aura = Influence(owner);
    ASSERT_TRUE(aura && near && far && enemy);
    // No tick runs in this test: the one-shots have to take effect within SendMessage. The near
    // soldier stands 3 cells off, the far one 30 cells off on both axes.
    EXPECT_EQ(owner->SendMessage(CMessageBlock(PMSG_INFLUENCE_RADIUS_UPGRADE, {2})), 0);
    EXPECT_TRUE(near->HasTempUpgrade(kRadiusShot));
    EXPECT_FALSE(far->HasTempUpgrade(kRadiusShot));
    EXPECT_FALSE(enemy->HasTempUpgrade(kRadiusShot));
    EXPECT_EQ(owner->SendMessage(CMessageBlock(PMSG_INFLUENCE_RADIUS_UPGRADE, {3})), 0);
    EXPECT_TRUE(near->HasTempUpgrade(kPlayerShot));
    EXPECT_TRUE(far->HasTempUpgrade(kPlayerShot));
    EXPECT_FALSE(enemy->HasTempUpgrade(kPlayerShot));
    EXPECT_EQ(owner->SendMessage(CMessageBlock(PMSG_INFLUENCE_RADIUS_UPGRADE, {0})), 1) << "an aura upgrade is no one-shot";
    EXPECT_EQ(owner->SendMessage(CMessageBlock(PMSG_INFLUENCE_END_RADIUS_EFFECT, {})), 1);
    EXPECT_EQ(owner->SendMessage(CMessageBlock(0x062C, {})), -1);
}

TEST(Influence, TheAurasUnitsLoseItWhenTheOwnerIsGone)
{
    AuraWorld w;
    CHandle* owner = w.world.Create(kAuraOwner, 0, 20, 20);
    CHandle* soldier = w.world.Create(GUID_SOLDIER, 0, 22, 20);
    CPropertyInfluence* aura = Influence(owner);
    ASSERT_TRUE(aura && soldier);
    Tick(*aura, 500);
    ASSERT_TRUE(soldier->HasTempUpgrade(kFriendAura));
    // No pass follows, so the upgrade has to go with the owner itself. Owner and aura must not be
    // used once the kill list has been worked off.
    w.world.hm().KillHandle(owner->GetHID());
    w.world.hm().ProcessKillList();
    EXPECT_FALSE(soldier->HasTempUpgrade(kFriendAura));
}

TEST(Influence, TheStateComesBackFromTheSavegame)
{
    AuraWorld w;
    CHandle* owner = w.world.Create(kAuraOwner, 0, 20, 20);
    w.world.Create(GUID_SOLDIER, 0, 22, 20);
    CPropertyInfluence* aura = Influence(owner);
    ASSERT_NE(aura, nullptr);
    const std::string before = SaveArchiveText([&](CTextArchive& a) { aura->SerializeMembers(a); });
    EXPECT_EQ(before.find("<m_InfluenceHandles>"), std::string::npos) << "none before a pass";
    Tick(*aura, 500);
    const std::string text = SaveArchiveText([&](CTextArchive& a) { aura->SerializeMembers(a); });
    // A second behaviour on the same owner that is never ticked, so the units and active upgrades
    // its getters return must come from the loaded text.
    CPropertyInfluence loaded(owner);
    ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& a) { loaded.SerializeMembers(a); }));
    EXPECT_EQ(SaveArchiveText([&](CTextArchive& a) { loaded.SerializeMembers(a); }), text);
    ASSERT_NE(loaded.GetInside(), nullptr);
    EXPECT_EQ(loaded.GetInside()->size(), 1u);
    ASSERT_EQ(loaded.GetActive().size(), 1u);
    EXPECT_EQ(loaded.GetActive()[0].m_Upgrade.UpgradeGUID, kFriendAura);
}

} // namespace influence_test
