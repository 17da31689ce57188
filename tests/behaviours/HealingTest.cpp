// Healing: a healing house heals the wounded around it a little every tick, shows an effect on
// each it heals and cures their plague; a monk heals one sick unit within reach
// for extra energy; the camp sets up and packs up through its own messages; the state is saved.
#include "objects/ObjectTestWorld.h"

#include "behaviours/combat/PropertyHealing.h"
#include "core/TextArchive.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "support/ArchiveText.h"

#include <gtest/gtest.h>

namespace healing_test {

// These three numbers are repeated as GUID lines in the text below; both places have to change
// together.
constexpr GUID kHealingHouse = 5910;
constexpr GUID kMonk = 5911;
constexpr GUID kCamp = 5912;
constexpr int32_t kInfectedBit = 0x1000;
// Must equal the file name in the house's block of the type text, because the test compares it
// with the effect list of the house.
constexpr const char* kHouseHef = "data/effects/heilung.hef";

std::string TypesText()
{
    // The house heals walking units of its list, 6000 per 600 ticks: 10 hit points a tick.
    // The monk (single mode, bit 0x20) 600 per 600 ticks; the camp sets up first.
    return ReadDemoFile("data/gifcon/property.ini") +
           "\nGUID 5910\nNAME Heilhaus\nVALUEID 100 0 0 2621440\nPROPID 3\nPROPID 29\nVALUEID 300002 0 0 0\n"
           "VALUEID 300004 0 0 7\nVALUEID 300005 0 0 11,12,13\nVALUEID 300007 0 0 6000\n"
           "VALUEID 300008 0 0 data/effects/heilung.hef\n"
           "\nGUID 5911\nNAME Moench\nVALUEID 100 0 0 196608\nPROPID 29\nVALUEID 300002 0 0 8192\n"
           "VALUEID 300006 0 0 9\nVALUEID 300007 0 0 600\nVALUEID 300008 0 0 0\n"
           "\nGUID 5912\nNAME Lager\nVALUEID 100 0 0 196608\nPROPID 29\nVALUEID 300001 0 0 21\n"
           "VALUEID 300003 0 0 20\nVALUEID 300005 0 0 22\nVALUEID 300007 0 0 600\n";
}

CPropertyHealing* Healing(CHandle* h)
{
    return h ? dynamic_cast<CPropertyHealing*>(h->GetProperty(PROPERTY_HEALING)) : nullptr;
}

// Follows the dying behaviour without a check, so it may only be asked about units that have one.
bool Infected(CHandle* h) { return (h->GetProperty(PROPERTY_DYING)->GetMatchInt() & kInfectedBit) != 0; }

struct HealingWorld {
    HealingWorld() : world(TypesText())
    {
        // The 9 under value 18 sets the reach: the house heals within a third of its sight, 9 / 3
        // = 3 cells. The wounded soldier at 1 cell is inside, the one at (20, 20), some 14 cells
        // away, is not.
        world.SetDefaults(kHealingHouse, {{14, 800}, {18, 9}});
        // The 10 under value 15 is the extra energy the monk starts with, which its test reads
        // back before the first healing.
        world.SetDefaults(kMonk, {{14, 100}, {15, 10}, {21, 2}});
        world.SetDefaults(kCamp, {{14, 100}, {18, 9}});
        world.hm().SetLocalPlayer(0);
    }
    ObjectTestWorld world;
};

TEST(Healing, AHealingHouseHealsTheWoundedAroundItAndCuresTheirPlague)
{
    HealingWorld w;
    ASSERT_TRUE(w.world.ready);
    CHandle* house = w.world.Create(kHealingHouse, 0, 10, 10);
    CHandle* wounded = w.world.Create(GUID_SOLDIER, 0, 11, 10);
    CHandle* unhurt = w.world.Create(GUID_SOLDIER, 0, 10, 12);
    CHandle* far = w.world.Create(GUID_SOLDIER, 0, 20, 20);
    CHandle* enemy = w.world.Create(GUID_SOLDIER, 1, 11, 11);
    ASSERT_TRUE(house && wounded && unhurt && far && enemy);
    CPropertyHealing* healing = Healing(house);
    ASSERT_NE(healing, nullptr);
    // Set by hand because nobody builds the house here. The first tick has to take it as finished,
    // or it would not become ready to heal.
    house->GetProperty(PROPERTY_BUILDING)->SetMatchBits(0x0403);
    // The unhurt soldier is left out and keeps its full 120, so it can show that the house passes
    // over whoever lacks nothing.
    for (CHandle* u : {wounded, far, enemy})
        u->GetValues().SetCurrent(VALUE_HITPOINTS, 40);
    // All four are infected, so the plague still present afterwards tells exactly who was treated.
    for (CHandle* u : {wounded, unhurt, far, enemy})
        u->SendMessage(CMessageBlock(PMSG_DIE_INFECT, {1, 0, 1}));
    ASSERT_TRUE(Infected(unhurt));

    healing->DoGameTick(100); // the finished house becomes ready and shows its effect
    EXPECT_TRUE(healing->IsReadyToHeal());
    EXPECT_EQ(house->GetHefList(), std::list<std::string>{kHouseHef});
    // The first tick only made the house ready; this second one heals. 6000 / 600 = 10 hit points,
    // so 40 becomes 50 and not 60.
    healing->DoGameTick(100);
    EXPECT_EQ(wounded->GetValues().GetCurrent(VALUE_HITPOINTS), 50);
    EXPECT_EQ(unhurt->GetValues().GetCurrent(VALUE_HITPOINTS), 120);
    EXPECT_EQ(far->GetValues().GetCurrent(VALUE_HITPOINTS), 40) << "beyond a third of the sight";
    EXPECT_EQ(enemy->GetValues().GetCurrent(VALUE_HITPOINTS), 40) << "only its own player's units";
    EXPECT_FALSE(Infected(wounded));
    EXPECT_TRUE(Infected(unhurt)) << "its rule takes the wounded only";
    EXPECT_TRUE(Infected(far));
    // Only the healed carries the healing effect.
    ASSERT_EQ(healing->GetHealed().size(), 1u);
    // The map goes from the healed unit's id to the id of the effect linked to it. The effect id
    // is kept to tell later whether the same effect stayed or a new one was made.
    const int32_t effect = healing->GetHealed().at(wounded->GetHID());
    EXPECT_TRUE(wounded->HasLinkedEffect(effect));

    // Staying keeps the same effect; leaving loses it at the next pass.
    healing->DoGameTick(100);
    EXPECT_EQ(healing->GetHealed().at(wounded->GetHID()), effect);
    // Both calls name cell 30 in different units: 128 to a cell for the stored position, 4096 to a
    // cell for the map position. They have to agree, or the unit would be in two places at once.
    wounded->StorePosition(Vector3(30 * 128.0f, 0, 30 * 128.0f));
    wounded->SetPosition(CPoint3D(CPoint2D(30 * 4096, 30 * 4096), 0), true, false);
    healing->DoGameTick(100);
    EXPECT_TRUE(healing->GetHealed().empty());
    EXPECT_FALSE(wounded->HasLinkedEffect(effect));

    // Its death ends the healing and the effect on the house.
    CMessageBlock die(PMSG_HEALING_DIE, {});
    // The effect list and the ready flag are checked separately from the answer, since the 7 alone
    // does not show that the healing was ended.
    EXPECT_EQ(healing->HandleMessage(die), 7);
    EXPECT_FALSE(healing->IsReadyToHeal());
    EXPECT_TRUE(house->GetHefList().empty());
}

TEST(Healing, AMonkHealsOneSickUnitForExtraEnergy)
{
    HealingWorld w;
    CHandle* monk = w.world.Create(kMonk, 0, 10, 10);
    CHandle* sick = w.world.Create(GUID_SOLDIER, 0, 11, 10);
    ASSERT_TRUE(monk && sick);
    CPropertyHealing* healing = Healing(monk);
    ASSERT_NE(healing, nullptr);
    EXPECT_TRUE(healing->IsReadyToHeal()) << "monks are ready from creation";
    EXPECT_EQ(monk->GetValues().GetCurrent(VALUE_EXTRAENERGY), 10);
    sick->GetValues().SetCurrent(VALUE_HITPOINTS, 119);
    const struct {
        const char* name;
        int32_t energy;
        bool heals;
    } rows[] = {
        // A hit point missing: m = 60, the least, 60 / 600 = 0.1 hit point, for 0.3 energy.
        {"enough energy", 10, true},
        {"one energy left", 1, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Set again for each row because the first row heals; otherwise the second would start
        // from another value and the two could not be compared.
        sick->GetValues().SetCurrent(VALUE_HITPOINTS, 119);
        monk->GetValues().SetCurrent(VALUE_EXTRAENERGY, r.energy);
        // Fractions are compared since a tenth of a hit point need not change the whole number
        // that GetCurrent returns.
        const int32_t before = sick->GetValues().GetFraction(VALUE_HITPOINTS);
        const int32_t energyBefore = monk->GetValues().GetFraction(VALUE_EXTRAENERGY);
        healing->DoGameTick(100);
        // Holds in both rows: the monk picks its patient even when it lacks the energy to heal it.
        EXPECT_EQ(healing->GetSickPerson(), sick->GetHID());
        if (!r.heals) {
            EXPECT_EQ(sick->GetValues().GetFraction(VALUE_HITPOINTS), before);
            EXPECT_EQ(monk->GetValues().GetFraction(VALUE_EXTRAENERGY), energyBefore);
        } else {
            EXPECT_GT(sick->GetValues().GetFraction(VALUE_HITPOINTS), before);
            EXPECT_LT(monk->GetValues().GetFraction(VALUE_EXTRAENERGY), energyBefore);
            EXPECT_GE(healing->GetHandEffect(0), 0);
            EXPECT_GE(healing->GetHandEffect(1), 0);
        }
    }
    // Healed to full, the monk lets it go.
    sick->GetValues().Fill(VALUE_HITPOINTS);
    healing->DoGameTick(100);
    EXPECT_EQ(healing->GetSickPerson(), 0);
    EXPECT_EQ(healing->GetHandEffect(0), -1);
}

TEST(Healing, MessagesAndTheirAnswers)
{
    HealingWorld w;
    CHandle* camp = w.world.Create(kCamp, 0, 10, 10);
    CPropertyHealing* healing = Healing(camp);
    ASSERT_NE(healing, nullptr);
    // The rows run in order on one camp and build on each other: the second set-up and the pack-up
    // meet a camp that is already setting up. -1 is the answer to accepted and ignored orders
    // alike, so the state is checked after the loop.
    const struct {
        const char* name;
        CMessageBlock msg;
        int32_t answer;
    } rows[] = {
        {"stand animation 0", CMessageBlock(PMSG_HEALING_GET_STANDANIM, {0}), 22},
        {"stand animation wraps", CMessageBlock(PMSG_HEALING_GET_STANDANIM, {5}), 22},
        {"named target", CMessageBlock(PMSG_HEALING_SET_TARGET, {0x1234}), 1},
        {"set up", CMessageBlock(PMSG_HEALING_ESTABLISH, {}), -1},
        {"set up again", CMessageBlock(PMSG_HEALING_ESTABLISH, {}), -1},
        {"pack up while setting up", CMessageBlock(PMSG_HEALING_REMOVE, {}), -1},
        {"an id of no healing", CMessageBlock(0x091D, {}), -1},
    };
    for (const auto& r : rows) {
        // The handler takes a block it may write to, while the rows are const, so each gets its
        // own copy.
        CMessageBlock msg = r.msg;
        EXPECT_EQ(healing->HandleMessage(msg), r.answer) << r.name;
    }
    // Setting up: only the pack-up command passes, the unit neither walks nor fights, and the
    // second set-up and the early pack-up changed nothing.
    EXPECT_TRUE(camp->HasStatus(STATUS_HEAL));
    EXPECT_TRUE(camp->HasStatus(STATUS_DONTCHANGEANIM));
    EXPECT_FALSE(healing->IsReadyToHeal());
    EXPECT_TRUE(camp->GetMessageFilter().Accepts(PMSG_HEALING_REMOVE));
    EXPECT_FALSE(camp->GetMessageFilter().Accepts(PMSG_HEALING_ESTABLISH));
    // Setting up ends with this message, sent here by hand. Only then is the camp ready and the
    // animation lock lifted, while the healing status stays until REMOVED.
    CMessageBlock ready(PMSG_HEALING_ESTABLISHED, {});
    healing->HandleMessage(ready);
    EXPECT_TRUE(healing->IsReadyToHeal());
    EXPECT_FALSE(camp->HasStatus(STATUS_DONTCHANGEANIM));
    CMessageBlock remove(PMSG_HEALING_REMOVE, {});
    healing->HandleMessage(remove);
    EXPECT_FALSE(healing->IsReadyToHeal());
    EXPECT_FALSE(camp->GetMessageFilter().Accepts(PMSG_HEALING_REMOVE)) << "nothing passes while packing up";
    CMessageBlock removed(PMSG_HEALING_REMOVED, {});
    healing->HandleMessage(removed);
    EXPECT_FALSE(camp->HasStatus(STATUS_HEAL));
    EXPECT_TRUE(camp->GetMessageFilter().Accepts(PMSG_HEALING_ESTABLISH));
}

TEST(Healing, TheStateComesBackFromTheSavegame)
{
    HealingWorld w;
    CHandle* house = w.world.Create(kHealingHouse, 0, 10, 10);
    CHandle* wounded = w.world.Create(GUID_SOLDIER, 0, 11, 10);
    CPropertyHealing* healing = Healing(house);
    ASSERT_TRUE(healing && wounded);
    house->GetProperty(PROPERTY_BUILDING)->SetMatchBits(0x0403);
    wounded->GetValues().SetCurrent(VALUE_HITPOINTS, 40);
    healing->DoGameTick(100);
    // Two ticks, one to get ready and one to heal, so the state saved next holds a healed unit and
    // its effect. The soldier stands at 50 now.
    healing->DoGameTick(100);
    const std::string text = SaveArchiveText([&](CTextArchive& a) { healing->SerializeMembers(a); });
    for (const char* member : {"<m_TargetMap1>", "<m_UseTargetMap1>", "<m_EffectName>data/effects/heilen.pef</>",
                               "<m_HealingMatch>", "<m_Healingpoints>6000</>", "<m_HEFFilename>data/effects/heilung.hef</>"})
        EXPECT_NE(text.find(member), std::string::npos) << member;
    // Shares the house as owner but is not installed in it, so the original stays in place and
    // both can be compared.
    CPropertyHealing loaded(house);
    ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& a) { loaded.SerializeMembers(a); }));
    // Saving the loaded copy must give the same text, which catches a member that is written but
    // not read back, or changed on the way.
    EXPECT_EQ(SaveArchiveText([&](CTextArchive& a) { loaded.SerializeMembers(a); }), text);
    EXPECT_TRUE(loaded.IsReadyToHeal());
    EXPECT_EQ(loaded.GetHealed(), healing->GetHealed());
    // The loaded rule still finds the wounded.
    loaded.DoGameTick(100);
    // Both ticks heal, since the ready state was loaded and no tick is spent on getting ready: 50
    // + 10 + 10 = 70.
    loaded.DoGameTick(100);
    EXPECT_EQ(wounded->GetValues().GetCurrent(VALUE_HITPOINTS), 70);
}

} // namespace healing_test
