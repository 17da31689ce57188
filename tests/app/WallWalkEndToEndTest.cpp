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
// The west wall's map cells: z 45..47 (the wall walk in the middle row), x 30..47; the stairs
// of its large tower at x 34.5, the gate in columns 36..38. The ground lies at height 4.4 cells,
// the wall walk 2.3 above it.
constexpr double kWallWalkZ = 46.5, kWallBottom = 47.0, kStairsX = 34.5, kGateRight = 38.0;
constexpr double kWallWalkHeight = 6.0;
// On the start view (x grows to the left): the wall east of the gate, the ground before it.
constexpr const char* kWallEastOfTheGate = "290 225";
constexpr const char* kGroundBehindTheWall = "400 400";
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
    s.After(5, std::string("mousemove ") + kWallEastOfTheGate);
    s.After(5, "screenshot pointer.bmp");
    s.After(1, std::string("click right ") + kWallEastOfTheGate);
    s.After(5, std::string("mousemove ") + kAside);
    s.After(550, "screenshot onwall.bmp");
    s.Console("serialize(\"onwall.sav\",1)");
    s.After(1, "waitfile 60 savegame/onwall.sav");
    s.After(300, "screenshot arrived.bmp");
    s.Console("serialize(\"arrived.sav\",1)");
    s.After(1, "waitfile 60 savegame/arrived.sav");
    s.After(5, std::string("mousemove ") + kGroundBehindTheWall);
    s.After(5, std::string("click right ") + kGroundBehindTheWall);
    s.After(5, std::string("mousemove ") + kAside);
    s.After(1200, "screenshot down.bmp");
    s.Console("serialize(\"down.sav\",1)");
    s.After(1, "waitfile 60 savegame/down.sav");
    s.After(5, "quit");
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/burgtal"}, s.Pass() + 3000, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, kWaitForLevelStart + s.Text(), run, std::chrono::seconds(300)), 0);
    // KORVANTH_SIEGE_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_SIEGE_SHOTS", "wallwalk_");

    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every wait ended in time";
    const auto pikemanIn = [&](const char* save) {
        std::string saved;
        EXPECT_TRUE(CGameSavegame::ReadText((dir / "savegame" / save).string(), saved)) << save;
        return SavedObjectOf(saved, kPikeman, kWest);
    };
    // On the way: up on the wall walk, east of the stairs, over the wall's cells.
    const std::string onWall = pikemanIn("onwall.sav");
    ASSERT_FALSE(onWall.empty());
    EXPECT_NE(SavedStatus(onWall) & STATUS_ONWALL, 0u);
    EXPECT_GT(SavedInt(onWall, "m_IsOnWall"), 0);
    EXPECT_GT(SavedCell(onWall, "m_y"), kWallWalkHeight) << "at the wall walk's height";
    EXPECT_NEAR(SavedCell(onWall, "m_z"), kWallWalkZ, 1.0);
    EXPECT_GT(SavedCell(onWall, "m_x"), kStairsX);
    // There: still on the wall, at the place pointed at east of the gate, registered there.
    const std::string arrived = pikemanIn("arrived.sav");
    ASSERT_FALSE(arrived.empty());
    EXPECT_NE(SavedStatus(arrived) & STATUS_ONWALL, 0u);
    EXPECT_NEAR(SavedCell(arrived, "m_z"), kWallWalkZ, 1.0);
    EXPECT_GT(SavedCell(arrived, "m_x"), kGateRight) << "over the gate";
    EXPECT_GT(SavedInt(arrived, "m_RegPatternID"), 0) << "his place reserved on the wall";
    EXPECT_GT(SavedCell(arrived, "m_y"), kWallWalkHeight);
    // Sent to the ground: down the stairs and at the place behind the wall, on the ground.
    const std::string down = pikemanIn("down.sav");
    ASSERT_FALSE(down.empty());
    EXPECT_EQ(SavedStatus(down) & STATUS_ONWALL, 0u);
    EXPECT_EQ(SavedInt(down, "m_IsOnWall"), 0);
    EXPECT_EQ(SavedInt(down, "m_RegPatternID"), 0);
    EXPECT_GT(SavedCell(down, "m_z"), kWallBottom + 2.0) << "behind the wall";
    EXPECT_LT(SavedCell(down, "m_y"), kWallWalkHeight);
    for (const char* shot : {"start.bmp", "pointer.bmp", "onwall.bmp", "arrived.bmp", "down.bmp"})
        EXPECT_TRUE(ReadBmp(dir / shot).Ok()) << shot;
}

}  // namespace wall_walk_e2e
