// The real program on the demo level with a standard bearer of rank beside the west camp: its
// aura, on from the start, gives the camp's foot soldiers half their hit points more and a
// quarter more attack; a selected soldier shows the raised values in its info frame and in the
// value dump, and the savegame lists the aura's upgrade on it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "SavedObjects.h"
#include "game/GameSavegame.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace aura_e2e {

constexpr int kBearerGuid = 5122;
constexpr int kSoldierGuid = 5101;
constexpr int kAuraUpgrade = 9410;
// Beside the west camp's soldiers (3264, 8000 ... 8512), well within the aura's ten cells.
constexpr int kBearerX = 3136, kBearerZ = 8256;

// The bonus of the last "<name>(<id>): current von base + bonus" line of the log; -1 without one.
long LastBonus(const std::string& log, const std::string& key)
{
    const size_t at = log.rfind(key);
    if (at == std::string::npos)
        return -1;
    const size_t plus = log.find(" + ", at);
    return plus == std::string::npos ? -1 : std::strtol(log.c_str() + plus + 3, nullptr, 10);
}

TEST(AuraEndToEnd, TheBearersAuraRaisesTheSoldiersAroundIt)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("aurae2e");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, LevelObject(kBearerGuid, kBearerX, kBearerZ, 90, 0));
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    // The aura goes on a tenth of a second into the game, its first pass a quarter later.
    steps.After(20, "screenshot camp.bmp");
    steps.Console("game/hm/selectnextguid(" + std::to_string(kSoldierGuid) + ")");
    steps.After(10, "screenshot soldier.bmp");
    steps.Console("game/hm/PrintValues");
    steps.After(1, "waitlog 60 Hitpoints(14):");
    steps.Console("serialize(\"aura.sav\",1)");
    steps.After(10, "quit");
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(900)), 0);
    KeepShotsForALook(dir, "KORVANTH_AURA_SHOTS", "aura_");
    const std::string log = RealGameLog(dir);
    EXPECT_GT(LastBonus(log, "Hitpoints(14): "), 0) << "the hit points are raised\n" << log;
    EXPECT_GT(LastBonus(log, "Angriff(nah)(19): "), 0) << "and the attack";
    std::string saved;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "aura.sav").string(), saved)) << log;
    const std::string soldier = SavedObjectOf(saved, kSoldierGuid, 0);
    const size_t list = soldier.find("<m_TempUpgradeList>");
    ASSERT_NE(list, std::string::npos) << soldier;
    EXPECT_NE(soldier.find("<UpgradeGUID>" + std::to_string(kAuraUpgrade) + "</>", list), std::string::npos)
        << soldier.substr(list, 400);
}

} // namespace aura_e2e
