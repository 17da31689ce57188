// The real program on the demo level with a medicine man of the west in front of its camp and
// two of the east's smiths a little beyond him: the player selects him, presses his
// explosion button and clicks one of the smiths. The medicine man walks there, raises his
// arms, and the explosion takes three quarters of the hit points of every enemy unit around
// that point, paid with his extra energy.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HudSlots.h"
#include "SavedObjects.h"
#include "game/GameSavegame.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace spell_e2e {

constexpr int kMedicineManGuid = 5532;
// Smiths stand where they are put (the east sends its workers off to work, and healers heal).
constexpr int kSmithGuid = 5123;
constexpr int kCasterX = 2624, kCasterZ = 7296;
constexpr int kVictimX = 2624, kVictimZ = 7040;
// The east.
constexpr int kVictimColour = 1;
// Saved current values are thousandths of a percent of the maximum: the hit points (value 14)
// and the extra energy (15). The explosion takes three quarters of the hit points; its price
// is 60 of the medicine man's 100 extra energy (value 15 of the button's configuration).
constexpr int kHitPointsIndex = 1, kEnergyIndex = 2;
constexpr long kWhole = 100000, kAfterExplosion = 25000;
constexpr long kExplosionCost = 60000, kStormCost = 80000;
// The first command button: the explosion; then the first smith where the start view shows him.
const std::string kExplosionButton = HudSlots::Click(Hud().Command(0, 0));
constexpr const char* kVictimOnScreen = "578 448";

// A value's current share of its maximum in thousandths of a percent (the saved "m_Cur" entry
// of value id 13 + index); -1 when the object has none.
long SavedCurrent(const std::string& object, int index)
{
    const size_t cur = object.find("<m_Cur>");
    if (cur == std::string::npos)
        return -1;
    char key[16];
    std::snprintf(key, sizeof key, "<i%04d>", index);
    const size_t at = object.find(key, cur);
    return at == std::string::npos ? -1 : std::strtol(object.c_str() + at + 7, nullptr, 10);
}

// The hit points (value 14) of every saved object of the type and colour.
std::vector<long> SavedHitPoints(const std::string& saved, int guid, int colour)
{
    std::vector<long> out;
    const std::string key = "<m_GUID>" + std::to_string(guid) + "</>";
    for (size_t at = saved.find(key); at != std::string::npos; at = saved.find(key, at + 1)) {
        const size_t next = saved.find("<m_GUID>", at + key.size());
        const std::string object = saved.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (object.find("<m_ColorID>" + std::to_string(colour) + "</>") != std::string::npos)
            out.push_back(SavedCurrent(object, kHitPointsIndex));
    }
    return out;
}

TEST(SpellEndToEnd, TheMedicineMansExplosionWoundsTheEnemiesAtTheClickedPoint)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("spelle2e");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, LevelObject(kMedicineManGuid, kCasterX, kCasterZ, 90, 0) +
                                       LevelObject(kSmithGuid, kVictimX, kVictimZ, 270, kVictimColour) +
                                       LevelObject(kSmithGuid, kVictimX, kVictimZ + 96, 270, kVictimColour));
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    steps.Console("game/hm/selectnextguid(" + std::to_string(kMedicineManGuid) + ")");
    steps.After(10, "screenshot selected.bmp");
    steps.Console("serialize(\"before.sav\",1)");
    steps.After(1, std::string("mousemove ") + kExplosionButton);
    steps.After(1, std::string("click left ") + kExplosionButton);
    steps.After(2, "screenshot pressed.bmp");
    steps.After(2, std::string("mousemove ") + kVictimOnScreen);
    steps.After(2, std::string("click left ") + kVictimOnScreen);
    steps.After(1, "waitlog 60 Medizinmann-Explosion");
    steps.After(2, "screenshot explosion.bmp");
    steps.Console("serialize(\"after.sav\",1)");
    steps.After(10, "quit");
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(900)), 0);
    KeepShotsForALook(dir, "KORVANTH_SPELL_SHOTS", "spell_");
    const std::string log = RealGameLog(dir);
    std::string before, after;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "before.sav").string(), before)) << log;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "after.sav").string(), after)) << log;
    EXPECT_EQ(log.find("Konnte Effect \"data/effects/explosion_medicineman.pef\""), std::string::npos) << "the explosion shows";
    EXPECT_EQ(log.find("Konnte Effect \"data/effects/medicineman_zauber.pef\""), std::string::npos) << "his staff glows";
    EXPECT_NE(log.find("trifft 2 Einheiten"), std::string::npos) << "both smiths stood in the blast\n" << log;
    for (long hitPoints : SavedHitPoints(before, kSmithGuid, kVictimColour))
        EXPECT_EQ(hitPoints, kWhole);
    int struck = 0;
    for (long hitPoints : SavedHitPoints(after, kSmithGuid, kVictimColour))
        struck += hitPoints == kAfterExplosion;
    EXPECT_EQ(struck, 2) << "the two smiths beside the point lost three quarters of their hit points";
    const std::string casterBefore = SavedObjectOf(before, kMedicineManGuid, 0);
    const std::string casterAfter = SavedObjectOf(after, kMedicineManGuid, 0);
    ASSERT_FALSE(casterAfter.empty()) << log;
    EXPECT_EQ(SavedCurrent(casterBefore, kEnergyIndex), kWhole);
    // Paid at the blast; he gathers a little again while the game goes on.
    const long energy = SavedCurrent(casterAfter, kEnergyIndex);
    EXPECT_GE(energy, kWhole - kExplosionCost);
    EXPECT_LT(energy, kWhole - kExplosionCost / 2) << "the spell was paid with his extra energy";
    for (long hitPoints : SavedHitPoints(after, kMedicineManGuid, 0))
        EXPECT_EQ(hitPoints, kWhole) << "the explosion spares his own side";
}

TEST(SpellEndToEnd, TheMedicineMansStormWearsDownTheEnemysBuildingAtTheClickedPoint)
{
    // His second button: the storm over the east's hut where the smiths stood; it wears the
    // building down in small blows for seven seconds, his own side untouched.
    constexpr int kHutGuid = 5201;
    constexpr int kStormIndex = 1;
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("spellstorme2e");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, LevelObject(kMedicineManGuid, kCasterX, kCasterZ, 90, 0) +
                                       LevelObject(kHutGuid, kVictimX, kVictimZ, 0, kVictimColour));
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    const std::string stormButton = HudSlots::Click(Hud().Command(kStormIndex, 0));
    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    steps.Console("game/hm/selectnextguid(" + std::to_string(kMedicineManGuid) + ")");
    steps.Console("serialize(\"before.sav\",1)");
    steps.After(1, "mousemove " + stormButton);
    steps.After(1, "click left " + stormButton);
    steps.After(2, std::string("mousemove ") + kVictimOnScreen);
    steps.After(2, std::string("click left ") + kVictimOnScreen);
    // Eight seconds of game time: the storm has blown itself out.
    steps.After(60, "screenshot storm.bmp");
    steps.After(8000 / kDrawnPassMs - 60, "screenshot after.bmp");
    steps.Console("serialize(\"after.sav\",1)");
    steps.After(10, "quit");
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(900)), 0);
    KeepShotsForALook(dir, "KORVANTH_SPELL_SHOTS", "storm_");
    const std::string log = RealGameLog(dir);
    std::string before, after;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "before.sav").string(), before)) << log;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "after.sav").string(), after)) << log;
    EXPECT_EQ(log.find("Konnte Effect \"data/effects/storm_medicineman.pef\""), std::string::npos) << "the storm shows";
    // The east's own hut at its camp stands far off, whole; the one under the storm lost more
    // than half of its hit points.
    for (long hitPoints : SavedHitPoints(before, kHutGuid, kVictimColour))
        EXPECT_EQ(hitPoints, kWhole);
    int wornDown = 0, whole = 0;
    for (long hitPoints : SavedHitPoints(after, kHutGuid, kVictimColour)) {
        wornDown += hitPoints < kWhole / 2;
        whole += hitPoints == kWhole;
    }
    EXPECT_EQ(wornDown, 1) << "the hut under the storm";
    EXPECT_EQ(whole, 1) << "the hut at the east's camp";
    for (long hitPoints : SavedHitPoints(after, kMedicineManGuid, 0))
        EXPECT_EQ(hitPoints, kWhole) << "the storm spares his own side";
    const long energy = SavedCurrent(SavedObjectOf(after, kMedicineManGuid, 0), kEnergyIndex);
    EXPECT_LT(energy, kWhole - kStormCost / 2) << "the storm was paid with his extra energy";
}

} // namespace spell_e2e
