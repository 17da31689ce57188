// The real program on the second demo level, "burgtal", whose castles stand from the start: the
// level file's [PATTERN] entries are placed on the lots of their colours as finished walls,
// each a game object drawn by its pattern render handle. The player's view of the west lot
// shows the wall with its gate where the same view of riverford (the same ground without the
// walls) shows grass, and the savegame holds every pattern tied to its wall object.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "game/GameSavegame.h"
#include "support/RealGame.h"
#include "SavedObjects.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "HudSlots.h"

namespace fs = std::filesystem;

namespace castle_standing_e2e {

const std::string kCastleTab = HudSlots::Click(Hud().Tab(0));
const std::string kWallButton = HudSlots::Click(Hud().BuildMenuButton(0, 0));
constexpr const char* kAside = "700 100";
// A piece of the west lot's wall in the view of the lot, and the first order of its toolbar.
constexpr const char* kWallPiece = "440 235";
const std::string kGatehouseButton = HudSlots::Click(Hud().Command(0, 0));
constexpr int kGatehouseBox[4] = {415, 160, 465, 205};
// The west lot's second row, beyond the open grass of the build mode's view of the lot.
constexpr int kWallBox[4] = {300, 195, 460, 265};
// The small round tower on that wall, its roof against the sky.
constexpr int kTowerBox[4] = {375, 155, 420, 195};

struct LevelRun {
    std::string log;
    std::string save;
    Picture lot;
};

// The level played up to the castle build mode's view of the west lot: a screenshot and a
// savegame of that moment.
LevelRun PlayToTheLot(const std::string& level, const std::string& name)
{
    LevelRun result;
    ScratchFolder folder(name);
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini")
        << "INITFILE V1.0\nLOG_FILE 3\nAUTORECORD 1\nSCREEN_FORMAT 1\nSCREEN_XSIZE 800\nSCREEN_YSIZE 600\n";
    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    steps.After(150, std::string("click left ") + kCastleTab);
    steps.After(1, std::string("mousemove ") + kAside);
    steps.After(10, std::string("click left ") + kWallButton);
    steps.After(5, std::string("mousemove ") + kAside);
    steps.After(60, "screenshot lot.bmp");
    steps.After(2, "key F12");
    steps.Typed(6, "serialize(\"castle.sav\",1)");
    steps.After(5, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/" + level}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    const int exit = RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(600));
    // KORVANTH_CASTLE_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_CASTLE_SHOTS", name + "_");
    result.log = RealGameLog(dir);
    EXPECT_EQ(exit, 0) << result.log;
    CGameSavegame::ReadText((dir / "savegame" / "castle.sav").string(), result.save);
    result.lot = ReadBmp(dir / "lot.bmp");
    return result;
}

TEST(CastleStandingEndToEnd, TheLevelsWallsStandOnTheirLotsFromTheStart)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    const LevelRun castle = PlayToTheLot("burgtal", "castlestanding");
    const std::string& log = castle.log;
    for (int column = 0; column < 6; ++column) {
        const std::string guid = column == 2 ? "6070" : "6000";
        EXPECT_NE(log.find("Muster " + guid + " steht auf Burgfeld 1/" + std::to_string(column) + " von Bauplatz 0"),
                  std::string::npos)
            << "the west wall's cell " << column;
    }
    EXPECT_NE(log.find("Turm 1780 steht auf Burgfeld 1/1 von Bauplatz 0"), std::string::npos) << "the great tower";
    EXPECT_NE(log.find("Turm 1790 steht auf Burgfeld 1/4 von Bauplatz 0"), std::string::npos) << "the small tower";
    EXPECT_NE(log.find("Festungsbereich fort: yellow: 14 Mauerteile f\xc3\xbcr Spieler 0"), std::string::npos)
        << "the fort ring of 5 x 4 cells";
    for (int row = 0; row < 5; ++row)
        EXPECT_NE(log.find("Muster 6000 steht auf Burgfeld " + std::to_string(row) + "/0 von Bauplatz 1"),
                  std::string::npos)
            << "the east wall's cell " << row;

    // Every placed pattern names its wall object, and no two the same one.
    ASSERT_FALSE(castle.save.empty()) << log;
    const size_t patterns = castle.save.find("<m_AllPatterns>");
    ASSERT_NE(patterns, std::string::npos);
    const std::string all = castle.save.substr(patterns, castle.save.find("<m_LineTool", patterns) - patterns);
    std::vector<std::string> rows = SavedValues(all, "m_row");
    std::vector<std::string> hids = SavedValues(all, "m_HID");
    std::set<std::string> walls;
    int32_t placed = 0;
    ASSERT_EQ(rows.size(), hids.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        if (std::stoi(rows[i]) < 0)
            continue; // the lots' templates
        ++placed;
        EXPECT_NE(hids[i], "0") << "pattern " << i << " has no wall object";
        walls.insert(hids[i]);
    }
    // The east's computer player may have laid its castle template out and built it by then.
    int32_t templateWalls = 0;
    std::smatch built;
    if (std::regex_search(log, built, std::regex("Burg von Spieler 1: ([0-9]+) Mauern im Bau")))
        templateWalls = std::stoi(built[1].str());
    EXPECT_EQ(placed, 11 + templateWalls) << "six cells in the west, five in the east, and the template's";
    EXPECT_EQ(walls.size(), size_t(placed)) << "one wall object each";

    // The same view of the same ground without the walls.
    const LevelRun bare = PlayToTheLot("riverford", "castlebare");
    ASSERT_TRUE(castle.lot.Ok() && bare.lot.Ok());
    EXPECT_GT(ChangedShare(bare.lot, castle.lot, kWallBox[0], kWallBox[1], kWallBox[2], kWallBox[3]), 0.2)
        << "the wall on the west lot";
    EXPECT_GT(ChangedShare(bare.lot, castle.lot, kTowerBox), 0.5) << "the small tower on the wall";
}

// The player picks a piece of the standing wall and gives it the gatehouse order of its
// toolbar: the cell's wall becomes a gatehouse, paid, and the picture of the wall changes.
TEST(CastleStandingEndToEnd, APlayerMakesAWallCellAGatehouse)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("castlegatehouse");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    std::ofstream(dir / "Engine.ini")
        << "INITFILE V1.0\nLOG_FILE 3\nAUTORECORD 1\nSCREEN_FORMAT 1\nSCREEN_XSIZE 800\nSCREEN_YSIZE 600\n";
    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    steps.After(150, std::string("click left ") + kCastleTab);
    steps.After(1, std::string("mousemove ") + kAside);
    steps.After(10, std::string("click left ") + kWallButton);
    steps.After(5, std::string("mousemove ") + kAside);
    // Out of the build mode, the view kept: a building of another tab taken up and put back.
    steps.After(30, std::string("click left ") + HudSlots::Click(Hud().Tab(1)));
    steps.After(10, std::string("click left ") + HudSlots::Click(Hud().BuildMenuButton(0, 0)));
    steps.After(10, std::string("mousemove ") + kAside);
    steps.After(5, std::string("click right ") + kAside);
    steps.After(30, "screenshot wall.bmp");
    steps.After(1, std::string("click left ") + kWallPiece);
    steps.After(20, std::string("mousemove ") + kAside);
    steps.After(10, "screenshot picked.bmp");
    steps.After(1, std::string("click left ") + kGatehouseButton);
    steps.After(1, "waitlog 60 Torhaus 6080");
    steps.After(10, std::string("mousemove ") + kAside);
    steps.After(30, "screenshot gatehouse.bmp");
    steps.After(5, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/burgtal"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    const int exit = RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(600));
    KeepShotsForALook(dir, "KORVANTH_CASTLE_SHOTS", "castlegatehouse_");
    ASSERT_EQ(exit, 0) << RealGameLog(dir);
    const std::string log = RealGameLog(dir);
    EXPECT_NE(log.find("Torhaus 6080 auf Burgfeld 1/5 von Bauplatz 0"), std::string::npos) << log;
    const Picture wall = ReadBmp(dir / "wall.bmp");
    const Picture gatehouse = ReadBmp(dir / "gatehouse.bmp");
    ASSERT_TRUE(wall.Ok() && gatehouse.Ok());
    // The far end of the wall (cell 1/5), where the gatehouse's roof rises over the battlements.
    EXPECT_GT(ChangedShare(wall, gatehouse, kGatehouseBox), 0.3) << "the gatehouse in the wall";
}

}  // namespace castle_standing_e2e
