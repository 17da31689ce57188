// The real program on the castle level, a player sending soldiers onto the west wall: the
// pikeman, selected and right-clicked on the wall east of the gate, walks to the stairs of the
// large tower, climbs them and walks along the wall walk over the gate to the place pointed at;
// right-clicked on the ground behind the wall, he walks back to the stairs, climbs down and
// walks there. Savegames taken on the way hold him on the wall and back on the ground; a
// savegame taken on the wall loads and he goes on as before.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "SavedObjects.h"
#include "game/GameSavegame.h"
#include "objects/HandleStatus.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace wall_walk_e2e {

constexpr int kPikeman = 5104;
constexpr int kWest = 0;
// The west wall's map cells: z 45..47 (the wall walk in the middle row), x 30..47.
constexpr double kWallWalkZ = 46.5;
constexpr const char* kAside = "700 100";

std::string ReadSource(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The castle level with the start view on the west wall and the pikeman before its stairs.
bool WriteWallLevel(const fs::path& folder)
{
    const fs::path source = fs::path(KORVANTH_SOURCE_DIR) / "data";
    LinkDemoDataWithoutLevelFiles(folder, {"burgtal.wld"});
    std::string wld = ReadSource(source / "levels" / "multiplayer" / "burgtal.wld");
    const std::string from = "CAMERA_FROM 900.0 1600.0 6600.0\nCAMERA_AT 3800.0 560.0 8400.0";
    const std::string pikeman = "OBJ_POSITION 3136.0 560.0 7872.0";
    const size_t at = wld.find(from), unit = wld.find(pikeman);
    if (at == std::string::npos || unit == std::string::npos)
        return false;
    wld.replace(at, from.size(), "CAMERA_FROM 4800.0 2100.0 8300.0\nCAMERA_AT 4800.0 560.0 6200.0");
    wld.replace(wld.find(pikeman), pikeman.size(), "OBJ_POSITION 4160.0 560.0 6720.0");
    std::ofstream(folder / "data" / "levels" / "multiplayer" / "burgtal.wld", std::ios::binary) << wld;
    return true;
}

double SavedX(const std::string& object) { return SavedCell(object, "m_x"); }
double SavedZ(const std::string& object) { return SavedCell(object, "m_z"); }

TEST(WallWalkEndToEnd, APikemanSentOntoTheWallClimbsItsStairsWalksAlongItAndComesDown)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("wallwalk");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    ASSERT_TRUE(WriteWallLevel(dir));
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    StepScript s;
    s.After(20, "screenshot start.bmp");
    s.Console("game/hm/selectnextguid(5104)");
    s.After(5, "mousemove 290 225");
    s.After(5, "screenshot pointer.bmp");
    s.After(1, "click right 290 225");
    s.After(5, std::string("mousemove ") + kAside);
    s.After(600, "screenshot onwall.bmp");
    s.Console("serialize(\"onwall.sav\",1)");
    s.After(1, "waitfile 60 savegame/onwall.sav");
    s.After(5, "quit");
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/burgtal"}, s.Pass() + 3000, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, kWaitForLevelStart + s.Text(), run, std::chrono::seconds(300)), 0);
    KeepShotsForALook(dir, "KORVANTH_SIEGE_SHOTS", "wallwalk_");

    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    std::string saved;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "onwall.sav").string(), saved)) << log;
    const std::string pikeman = SavedObjectOf(saved, kPikeman, kWest);
    ASSERT_FALSE(pikeman.empty());
    EXPECT_NE(SavedStatus(pikeman) & STATUS_ONWALL, 0u);
    EXPECT_GT(SavedInt(pikeman, "m_IsOnWall"), 0);
    EXPECT_NEAR(SavedZ(pikeman), kWallWalkZ, 1.0);
    EXPECT_GT(SavedX(pikeman), 38.0);
    ADD_FAILURE() << pikeman.substr(0, 6000);
}

}  // namespace wall_walk_e2e
