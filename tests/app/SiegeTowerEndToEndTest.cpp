// The real program on the castle level, placing a cannon as a player does: the large tower of
// the player's castle, clicked, offers the cannon on its toolbar; the button and a click on the
// tower put the cannon on the tower's top, where it sets itself up. The savegame holds it up
// there, on the wall, assembled.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "HudSlots.h"
#include "SavedObjects.h"
#include "game/GameSavegame.h"
#include "objects/HandleStatus.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace siege_tower_e2e {

constexpr int kCannonGuid = 5505, kLargeTowerGuid = 1780;
constexpr int kWest = 0;
const std::string kCannonButton = HudSlots::Click(Hud().Command(0, 0));
constexpr const char* kTower = "400 260";
constexpr const char* kAside = "700 100";

std::string ReadSource(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The demo data with the castle level's start view on the west castle's large tower.
bool WriteTowerLevel(const fs::path& folder)
{
    const fs::path source = fs::path(KORVANTH_SOURCE_DIR) / "data";
    LinkDemoDataWithoutLevelFiles(folder, {"burgtal.wld"});
    const fs::path levels = folder / "data" / "levels";
    std::string wld = ReadSource(source / "levels" / "multiplayer" / "burgtal.wld");
    const std::string from = "CAMERA_FROM 900.0 1600.0 6600.0\nCAMERA_AT 3800.0 560.0 8400.0";
    const size_t at = wld.find(from);
    if (at == std::string::npos)
        return false;
    wld.replace(at, from.size(), "CAMERA_FROM 4416.0 1700.0 7900.0\nCAMERA_AT 4416.0 560.0 5952.0");
    std::ofstream(levels / "multiplayer" / "burgtal.wld", std::ios::binary) << wld;
    return true;
}

TEST(SiegeTowerEndToEnd, TheLargeTowersButtonAndAClickOnTheTowerPutACannonOnItsTop)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("siegetower");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    ASSERT_TRUE(WriteTowerLevel(dir));
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    StepScript s;
    s.After(100, "screenshot start.bmp");
    s.After(1, std::string("mousemove ") + kTower);
    s.After(3, std::string("click left ") + kTower);
    s.After(5, std::string("mousemove ") + kAside);
    s.After(5, "screenshot selected.bmp");
    s.After(1, std::string("mousemove ") + kCannonButton);
    s.After(3, std::string("click left ") + kCannonButton);
    s.After(5, std::string("mousemove ") + kTower);
    s.After(5, "screenshot preview.bmp");
    s.After(1, std::string("click left ") + kTower);
    s.After(1, "waitlog 60 SetBuildingClick PlayerID 0");
    s.After(5, std::string("mousemove ") + kAside);
    s.After(1, "waitlog 120 Belagerungsmaschine aufgebaut");
    s.After(10, "screenshot placed.bmp");
    s.Console("serialize(\"placed.sav\",1)");
    s.After(1, "waitfile 60 savegame/placed.sav");
    s.After(5, "quit");
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/burgtal"}, s.Pass() + 3000, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, kWaitForLevelStart + s.Text(), run, std::chrono::seconds(300)), 0);
    // KORVANTH_SIEGE_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_SIEGE_SHOTS", "siegetower_");

    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every wait ended in time";
    std::string saved;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "placed.sav").string(), saved)) << log;
    const std::string tower = SavedObjectOf(saved, kLargeTowerGuid, kWest);
    const std::string cannon = SavedObjectOf(saved, kCannonGuid, kWest);
    ASSERT_FALSE(tower.empty());
    ASSERT_FALSE(cannon.empty()) << "the cannon was placed";
    EXPECT_TRUE(SavedAlive(cannon));
    EXPECT_EQ(SavedCell(cannon, "m_x"), SavedCell(tower, "m_x"));
    EXPECT_EQ(SavedCell(cannon, "m_z"), SavedCell(tower, "m_z"));
    EXPECT_GT(SavedCell(cannon, "m_y"), SavedCell(tower, "m_y") + 3.0) << "on the tower's top";
    EXPECT_NE(SavedStatus(cannon) & STATUS_ONWALL, 0u);
    EXPECT_EQ(SavedInt(cannon, "m_AssembleStage"), 4) << "set up";
    EXPECT_GT(SavedInt(cannon, "m_IsOnWall"), 0);
    for (const char* shot : {"start.bmp", "selected.bmp", "preview.bmp", "placed.bmp"})
        EXPECT_TRUE(ReadBmp(dir / shot).Ok()) << shot;
}

}  // namespace siege_tower_e2e
