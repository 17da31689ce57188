// An object that heals itself: a six-hundredth of its speed each tick, truncated to the fill, not
// while it dies nor while it is an unfinished building; its speed follows the type values and is
// saved.
#include "objects/ObjectTestWorld.h"

#include "behaviours/combat/PropertyRegeneration.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/PropertyIds.h"

#include <gtest/gtest.h>

namespace regeneration_test {

constexpr GUID kTroll = 5905;
constexpr GUID kShrine = 5906;

std::string TypesText()
{
    return ReadDemoFile("data/gifcon/property.ini") +
           "\nGUID 5905\nNAME Troll\nVALUEID 100 0 0 327680\nPROPID 40\nVALUEID 410001 0 0 60\n"
           "\nGUID 5906\nNAME Schrein\nVALUEID 100 0 0 2621440\nPROPID 3\nPROPID 40\nVALUEID 410001 0 0 600\n";
}

CPropertyRegeneration* Regeneration(CHandle* h)
{
    return h ? dynamic_cast<CPropertyRegeneration*>(h->GetProperty(PROPERTY_REGENERATION)) : nullptr;
}

TEST(Regeneration, FillStepsOfSpeedAgainstMaximum)
{
    const struct {
        int32_t speed, max, step;
    } cases[] = {
        {60, 100, 100},     // a tenth of a hit point a tick
        {600, 800, 125},    // one hit point a tick of 800
        {1, 1000, 0},       // too slow for the fill: heals nothing
        {5, 800, 1},        // 5 * 100000 / 480000, truncated
        {0, 100, 0},
        {60, 0, 0},         // no maximum, nothing to fill
        {2000000000, 1, 100000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPropertyRegeneration::FillStep(c.speed, c.max), c.step) << c.speed << " / " << c.max;
}

TEST(Regeneration, AUnitHealsFromEmptyToFullInAThousandTicks)
{
    ObjectTestWorld world(TypesText());
    ASSERT_TRUE(world.ready);
    world.SetDefaults(kTroll, {{14, 100}});
    CHandle* troll = world.Create(kTroll, 0, 10, 10);
    CPropertyRegeneration* regen = Regeneration(troll);
    ASSERT_NE(regen, nullptr);
    EXPECT_EQ(regen->GetHealingSpeed(), 60);
    CHandleValues& values = troll->GetValues();
    values.SetFraction(VALUE_HITPOINTS, 0);
    for (int i = 0; i < 999; ++i)
        regen->DoGameTick(100);
    EXPECT_EQ(values.GetFraction(VALUE_HITPOINTS), 99900);
    regen->DoGameTick(250); // the tick's length does not count
    EXPECT_EQ(values.GetFraction(VALUE_HITPOINTS), VALUE_FRACTION_FULL);
    regen->DoGameTick(100);
    EXPECT_EQ(values.GetFraction(VALUE_HITPOINTS), VALUE_FRACTION_FULL) << "capped at full";

    values.SetFraction(VALUE_HITPOINTS, 50000);
    troll->SetStatus(STATUS_DIED, true);
    regen->DoGameTick(100);
    EXPECT_EQ(values.GetFraction(VALUE_HITPOINTS), 50000) << "the dying do not heal";
}

TEST(Regeneration, AnUnfinishedBuildingDoesNotHealAFinishedOneDoes)
{
    ObjectTestWorld world(TypesText());
    world.SetDefaults(kShrine, {{14, 800}});
    CHandle* shrine = world.Create(kShrine, 0, 10, 10);
    CPropertyRegeneration* regen = Regeneration(shrine);
    ASSERT_NE(regen, nullptr);
    CProperty* building = shrine->GetProperty(PROPERTY_BUILDING);
    ASSERT_NE(building, nullptr);
    CHandleValues& values = shrine->GetValues();
    values.SetFraction(VALUE_HITPOINTS, 40000);
    building->ClearMatchBits(0x0403);
    regen->DoGameTick(100);
    EXPECT_EQ(values.GetFraction(VALUE_HITPOINTS), 40000);
    building->SetMatchBits(0x0403);
    regen->DoGameTick(100);
    EXPECT_EQ(values.GetFraction(VALUE_HITPOINTS), 40125);
}

// The demo's wall pieces and gate, standing finished as a level makes them, mend 300 hit
// points a minute of game time.
TEST(Regeneration, TheDemoWallPiecesAndGateMendThemselves)
{
    const struct {
        GUID guid;
        int32_t hitPoints, step;
    } cases[] = {
        {5204, 600, 83},  // 300 * 100000 / (600 * 600)
        {5205, 900, 55},
    };
    for (const auto& c : cases) {
        ObjectTestWorld world(ReadDemoFile("data/gifcon/property.ini"));
        ASSERT_TRUE(world.ready);
        world.SetDefaults(c.guid, {{13, 60}, {14, c.hitPoints}});
        CHandle* piece = world.Create(c.guid, 0, 10, 10, CREATE_COUNTS_FOR_PLAYER);
        CPropertyRegeneration* regen = Regeneration(piece);
        ASSERT_NE(regen, nullptr) << c.guid;
        EXPECT_EQ(regen->GetHealingSpeed(), 300) << c.guid;
        CHandleValues& values = piece->GetValues();
        values.SetFraction(VALUE_HITPOINTS, 25000);
        regen->DoGameTick(100);
        EXPECT_EQ(values.GetFraction(VALUE_HITPOINTS), 25000 + c.step) << c.guid;
    }
}

TEST(Regeneration, SavesItsSpeedAndLoadsOldSavegamesWithout)
{
    ObjectTestWorld world(TypesText());
    world.SetDefaults(kTroll, {{14, 100}});
    CPropertyRegeneration* regen = Regeneration(world.Create(kTroll, 0, 10, 10));
    ASSERT_NE(regen, nullptr);
    const std::string text = SaveObject(*regen);
    EXPECT_NE(text.find("<m_HealingSpeed>60</>"), std::string::npos) << text;
    CPropertyRegeneration loaded(nullptr);
    ASSERT_TRUE(LoadObject(text, loaded));
    EXPECT_EQ(loaded.GetHealingSpeed(), 60);
    std::string old = text;
    old.erase(old.find("<m_HealingSpeed>"), std::string("<m_HealingSpeed>60</>").size());
    CPropertyRegeneration fromOld(nullptr);
    EXPECT_TRUE(LoadObject(old, fromOld));
    EXPECT_EQ(fromOld.GetHealingSpeed(), 0);
}

} // namespace regeneration_test
