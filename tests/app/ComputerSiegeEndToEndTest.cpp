// The real program on the castle level, the player's west against the computer's east, with a
// siege camp of the east south of the west's wall (a tower and two pikemen): the computer player
// mans the tower with the two, pushes it to the wall piece before it and docks there. The start
// view looks at that wall from the south.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "SavedObjects.h"
#include "game/GameSavegame.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace computer_siege_e2e {

constexpr int kTowerGuid = 5580, kPikemanGuid = 5104;
constexpr int kEast = 1;
// The west's wall runs along x at z 5952; the camp's tower stands before its piece at x 5184.
// The docking places lie 215 world units off the pieces' middles.
constexpr double kWallX = 5184.0 / 128.0, kDockZ = (5952.0 - 215.0) / 128.0;

std::string ReadSource(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The demo data with the castle level's start view on the west wall's outside, and the camp.
bool WriteSiegeLevel(const fs::path& folder)
{
    const fs::path source = fs::path(KORVANTH_SOURCE_DIR) / "data";
    LinkDemoDataWithoutLevelFiles(folder, {"burgtal.wld"});
    std::string wld = ReadSource(source / "levels" / "multiplayer" / "burgtal.wld");
    const std::string from = "CAMERA_FROM 900.0 1600.0 6600.0\nCAMERA_AT 3800.0 560.0 8400.0";
    const size_t at = wld.find(from);
    if (at == std::string::npos)
        return false;
    wld.replace(at, from.size(), "CAMERA_FROM 6384.0 1600.0 2800.0\nCAMERA_AT 5184.0 560.0 5800.0");
    std::ofstream(folder / "data" / "levels" / "multiplayer" / "burgtal.wld", std::ios::binary)
        << wld << LevelObject(kTowerGuid, 5184, 5312, 90, kEast) << LevelObject(kPikemanGuid, 5056, 5056, 0, kEast)
        << LevelObject(kPikemanGuid, 5312, 5056, 0, kEast);
    return true;
}

TEST(ComputerSiegeEndToEnd, TheComputerPlayerDocksItsSiegeTowerAtThePlayersWall)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("computersiege");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    ASSERT_TRUE(WriteSiegeLevel(dir));
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    StepScript s;
    s.After(150, "screenshot start.bmp");
    s.After(1, "waitlog 240 Belagerungsmaschine bemannt");
    s.After(1, "waitlog 300 uft gegen");
    s.After(40, "mousemove 700 100");
    s.After(10, "screenshot docked.bmp");
    s.Console("serialize(\"docked.sav\",1)");
    s.After(1, "waitfile 60 savegame/docked.sav");
    s.After(10, "quit");
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/burgtal"}, s.Pass() + 20000, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, kWaitForLevelStart + s.Text(), run, std::chrono::seconds(600)), 0);
    // KORVANTH_SIEGE_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_SIEGE_SHOTS", "computersiege_");

    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every wait ended in time";
    const size_t manned = log.find("Belagerungsmaschine bemannt");
    ASSERT_NE(manned, std::string::npos) << "the pikemen took their seats";
    EXPECT_NE(log.find("uft gegen", manned), std::string::npos) << "docked";
    std::string saved;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "docked.sav").string(), saved)) << log;
    const std::string tower = SavedObjectOf(saved, kTowerGuid, kEast);
    ASSERT_FALSE(tower.empty());
    EXPECT_NEAR(SavedCell(tower, "m_z"), kDockZ, 1.0) << "at the docking place";
    EXPECT_NEAR(SavedCell(tower, "m_x"), kWallX, 1.5);
    EXPECT_NE(saved.find("<m_towerHIDs><listsize>1</>"), std::string::npos)
        << "a wall piece holds the tower as its entrance";
    for (const char* shot : {"start.bmp", "docked.bmp"})
        EXPECT_TRUE(ReadBmp(dir / shot).Ok()) << shot;
}

}  // namespace computer_siege_e2e
