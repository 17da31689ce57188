// The real program on the castle level with a siege tower of the west camp and two pikemen
// before the east castle's wall; the player's start view looks at them. The pikemen, framed and
// right-clicked on the tower, man it; the tower, clicked and right-clicked on the enemy wall,
// is pushed to the wall piece's docking place and docks there: the wall piece now holds it as
// its entrance.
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

namespace siege_tower_dock_e2e {

constexpr int kSettledPass = 150;
constexpr int kTowerGuid = 5580, kPikemanGuid = 5104;
constexpr int kWest = 0;
// The east wall runs along z at x 10560; the view is the ram test's, on its middle cell.
constexpr int kShiftX = 6912, kShiftZ = 2688;
constexpr int kTowerX = 9856, kTowerZ = 10176;
constexpr int kPikeX = 9536, kPikeZ1 = 10048, kPikeZ2 = 10304;
// The docking places lie 215 world units west of the wall pieces' middles; the one clicked lies
// beside the tower.
constexpr double kDockX = (10560.0 - 215.0) / 128.0, kNearZ = 10176.0 / 128.0;
constexpr const char* kFrameFrom = "385 385";
constexpr const char* kFrameTo = "525 475";
constexpr const char* kTower = "505 340";
constexpr const char* kWall = "640 300";

std::string ReadSource(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The demo data with the castle level's start view on the east wall and the extra objects.
bool WriteDockLevel(const fs::path& folder, const std::string& objects)
{
    const fs::path source = fs::path(KORVANTH_SOURCE_DIR) / "data";
    LinkDemoDataWithoutLevelFiles(folder, {"burgtal.wld"});
    std::string wld = ReadSource(source / "levels" / "multiplayer" / "burgtal.wld");
    const std::string from = "CAMERA_FROM 900.0 1600.0 6600.0\nCAMERA_AT 3800.0 560.0 8400.0";
    const size_t at = wld.find(from);
    if (at == std::string::npos)
        return false;
    wld.replace(at, from.size(),
                "CAMERA_FROM " + std::to_string(900 + kShiftX) + ".0 1600.0 " + std::to_string(6600 + kShiftZ) +
                    ".0\nCAMERA_AT " + std::to_string(3800 + kShiftX) + ".0 560.0 " + std::to_string(8400 + kShiftZ) + ".0");
    std::ofstream(folder / "data" / "levels" / "multiplayer" / "burgtal.wld", std::ios::binary) << wld << objects;
    return true;
}

TEST(SiegeTowerDockEndToEnd, AMannedSiegeTowerRightClickedOnTheEnemyWallDocksThere)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("siegetowerdock");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    ASSERT_TRUE(WriteDockLevel(dir, LevelObject(kPikemanGuid, kPikeX, kPikeZ1, 90, kWest) +
                                        LevelObject(kPikemanGuid, kPikeX, kPikeZ2, 90, kWest) +
                                        LevelObject(kTowerGuid, kTowerX, kTowerZ, 90, kWest)));
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    StepScript s;
    s.After(kSettledPass, "screenshot start.bmp");
    s.After(1, std::string("mousemove ") + kFrameFrom).After(1, std::string("buttondown left ") + kFrameFrom);
    s.After(2, std::string("mousemove ") + kFrameTo).After(2, std::string("buttonup left ") + kFrameTo);
    s.After(5, std::string("mousemove ") + kTower);
    s.After(3, std::string("click right ") + kTower);
    s.After(1, "waitlog 120 Belagerungsmaschine bemannt");
    s.After(30, "screenshot manned.bmp");
    s.After(5, std::string("click left ") + kTower);
    s.After(5, std::string("mousemove ") + kWall);
    s.After(3, "screenshot aimed.bmp");
    s.After(3, std::string("click right ") + kWall);
    s.After(1, "waitlog 120 uft gegen");
    s.After(20, std::string("mousemove 700 100"));
    s.After(10, "screenshot docked.bmp");
    s.Console("serialize(\"docked.sav\",1)");
    s.After(1, "waitfile 60 savegame/docked.sav");
    s.After(10, "quit");
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/burgtal"}, s.Pass() + 3000, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, kWaitForLevelStart + s.Text(), run, std::chrono::seconds(300)), 0);
    // KORVANTH_SIEGE_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_SIEGE_SHOTS", "siegetowerdock_");

    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every wait ended in time";
    const size_t manned = log.find("Belagerungsmaschine bemannt");
    ASSERT_NE(manned, std::string::npos) << "the pikemen took their seats";
    const size_t place = log.find("r Sturmleiter gefunden", manned);
    ASSERT_NE(place, std::string::npos) << "the wall under the pointer offered a docking place";
    EXPECT_NE(log.find("uft gegen", place), std::string::npos) << "docked";
    std::string saved;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "docked.sav").string(), saved)) << log;
    const std::string tower = SavedObjectOf(saved, kTowerGuid, kWest);
    ASSERT_FALSE(tower.empty());
    EXPECT_NEAR(SavedCell(tower, "m_x"), kDockX, 1.0) << "at the docking place";
    EXPECT_NEAR(SavedCell(tower, "m_z"), kNearZ, 4.5);
    EXPECT_NE(saved.find("<m_towerHIDs><listsize>1</>"), std::string::npos)
        << "a wall piece holds the tower as its entrance";
    for (const char* shot : {"start.bmp", "manned.bmp", "aimed.bmp", "docked.bmp"})
        EXPECT_TRUE(ReadBmp(dir / shot).Ok()) << shot;
}

}  // namespace siege_tower_dock_e2e
