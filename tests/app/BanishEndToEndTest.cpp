// The real program on the demo level with a banisher of the west in front of its camp and two
// of the east's smiths beside him: the player selects him and presses his banishing button.
// He raises his arms with the spell glowing in his hands and a ring round him, and after a
// second and a half the enemy's units around him are destroyed, paid with his extra energy.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "HudSlots.h"
#include "SavedObjects.h"
#include "game/GameSavegame.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace banish_e2e {

constexpr int kBanisherGuid = 5533;
// Smiths stand where they are put and do not fight back.
constexpr int kSmithGuid = 5123;
constexpr int kBanisherX = 2624, kBanisherZ = 7296;
constexpr int kVictimX = 2624, kVictimZ = 7104;
const std::string kBanishButton = HudSlots::Click(Hud().Command(0, 0));
// The extra energy (value 15) as the savegame keeps it, in thousandths of a percent of its 100;
// the spell costs 50 of it.
constexpr int kEnergyIndex = 2;
constexpr long kWhole = 100000, kCost = 50000;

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

TEST(BanishEndToEnd, TheBanishersSpellDestroysTheEnemiesAroundHim)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("banishe2e");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, LevelObject(kBanisherGuid, kBanisherX, kBanisherZ, 90, 0) +
                                       LevelObject(kSmithGuid, kVictimX, kVictimZ, 270, 1) +
                                       LevelObject(kSmithGuid, kVictimX + 96, kVictimZ, 270, 1));
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    steps.Console("game/hm/selectnextguid(" + std::to_string(kBanisherGuid) + ")");
    steps.Console("serialize(\"before.sav\",1)");
    steps.After(1, "mousemove " + kBanishButton);
    steps.After(1, "click left " + kBanishButton);
    // The glow and the ring while the spell gathers, then the blow.
    steps.After(10, "screenshot casting.bmp");
    steps.After(1, "waitlog 60 Bannspruch trifft");
    steps.After(10, "screenshot banished.bmp");
    steps.Console("serialize(\"after.sav\",1)");
    steps.After(10, "quit");
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(900)), 0);
    KeepShotsForALook(dir, "KORVANTH_BANISH_SHOTS", "banish_");
    const std::string log = RealGameLog(dir);
    std::string before, after;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "before.sav").string(), before)) << log;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "after.sav").string(), after)) << log;
    EXPECT_NE(log.find("Bannspruch trifft 2 Objekte"), std::string::npos) << "both smiths stood within reach\n" << log;
    EXPECT_EQ(log.find("Konnte Effect \"data/effects/bannspruch.pef\""), std::string::npos) << "the spell glows";
    const std::string smith = SavedObjectOf(before, kSmithGuid, 1);
    ASSERT_FALSE(smith.empty()) << log;
    EXPECT_TRUE(SavedAlive(smith));
    const std::string struck = SavedObjectOf(after, kSmithGuid, 1);
    EXPECT_TRUE(struck.empty() || !SavedAlive(struck)) << "the enemy's smiths are banished";
    const std::string banisher = SavedObjectOf(after, kBanisherGuid, 0);
    ASSERT_FALSE(banisher.empty()) << log;
    EXPECT_TRUE(SavedAlive(banisher));
    EXPECT_EQ(SavedCurrent(SavedObjectOf(before, kBanisherGuid, 0), kEnergyIndex), kWhole);
    // Paid at the start; it grows again a little while the game goes on.
    const long energy = SavedCurrent(banisher, kEnergyIndex);
    EXPECT_GE(energy, kWhole - kCost);
    EXPECT_LT(energy, kWhole - kCost / 2) << "paid with his extra energy";
}

} // namespace banish_e2e
