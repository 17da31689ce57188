// The real program on the demo level, laying a castle wall as a player does: the castle tab's
// wall tool, a click on the lot, a click one row up and two columns on (a step of two corners,
// which the line tool lays as a diagonal of two slopes), the same cell again to end the line,
// and the build button. Each cell's wall object rises out of the ground; the savegame holds the
// lot's committed walls as patterns of the straight and slope kinds, each linked to the next
// along the line, their seven wall objects standing, and the picture of the lot shows the wall.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "game/GameSavegame.h"
#include "support/RealGame.h"
#include "SavedObjects.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestLabels.h"
#include "HudSlots.h"

namespace fs = std::filesystem;

namespace castle_wall_e2e {

const std::string kCastleTab = HudSlots::Click(Hud().Tab(0));
const std::string kWallButton = HudSlots::Click(Hud().BuildMenuButton(0, 0));
const std::string kBuildButton = HudSlots::Click(Hud().InSection(HudSlots::PATTERN, 6801));
// Castle cells of the lot on the open grass of the view the build mode moves to: (3, 1) and
// (1, 5); and bare ground.
constexpr const char* kLineStart = "448 368";
constexpr const char* kLineEnd = "444 262";
constexpr const char* kAside = "700 100";
constexpr int kLotBox[4] = {250, 230, 600, 360};

KORVANTH_LONG_TEST(CastleWallEndToEnd, APlayerLaysADiagonalWallAndItStandsJoined);
TEST(CastleWallEndToEnd, APlayerLaysADiagonalWallAndItStandsJoined)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("castlewall");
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
    steps.After(10, "screenshot before.bmp");
    steps.After(1, std::string("click left ") + kLineStart);
    steps.After(10, std::string("click left ") + kLineEnd);
    steps.After(1, "waitlog 60 Mauerlinie Bauplatz 0");
    steps.After(10, std::string("click left ") + kLineEnd);
    steps.After(10, std::string("mousemove ") + kAside);
    steps.After(10, "screenshot planned.bmp");
    steps.After(1, std::string("mousemove ") + kBuildButton);
    steps.After(2, std::string("click left ") + kBuildButton);
    steps.After(1, "waitlog 60 Burg von Spieler 0:");
    steps.After(10, std::string("mousemove ") + kAside);
    steps.After(1, "waitlog 600 fertig gebaut auf Burgfeld 1/5");
    steps.After(600, "screenshot standing.bmp");
    steps.After(2, "key F12");
    steps.Typed(6, "serialize(\"wall.sav\",1)");
    steps.After(5, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    const int exit = RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(900));
    // KORVANTH_CASTLE_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_CASTLE_SHOTS", "castlewall_");
    ASSERT_EQ(exit, 0) << RealGameLog(dir);

    const std::string log = RealGameLog(dir);
    EXPECT_NE(log.find("Mauerlinie Bauplatz 0: Anfang auf Burgfeld 3/1"), std::string::npos);
    EXPECT_NE(log.find("Mauerlinie Bauplatz 0: 7 Burgfelder geplant (Linie 1 bis 1/5)"), std::string::npos)
        << "four columns and two rows: seven cells";
    EXPECT_NE(log.find("Mauerlinie Bauplatz 0: 7 Burgfelder geplant (Linie 5 bis 1/5)"), std::string::npos)
        << "ended by the click given again";
    EXPECT_NE(log.find("Burg von Spieler 0: 7 Mauern im Bau"), std::string::npos) << "a wall object a cell";
    for (const char* cell : {"3/1", "2/2", "1/5"})
        EXPECT_NE(log.find(std::string("fertig gebaut auf Burgfeld ") + cell), std::string::npos) << cell;

    std::string text;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "wall.sav").string(), text)) << log;
    // The lot's committed matrix: the kinds of its seven cells.
    const size_t planner = text.find("<m_LineTool>");
    ASSERT_NE(planner, std::string::npos);
    const size_t matrix = text.find("<m_Matrix>", planner);
    const size_t tmp = text.find("<m_TmpMatrix>", matrix);
    ASSERT_TRUE(matrix != std::string::npos && tmp != std::string::npos);
    std::multiset<uint32_t> kinds;
    for (const std::string& v : SavedValues(text.substr(matrix, tmp - matrix), "val")) {
        const uint32_t value = static_cast<uint32_t>(std::stoul(v));
        if ((value & 0x1000000u) == 0 && (value & 0xFFFu) != 0)
            kinds.insert(value & 0xFFFu);
    }
    // Straight runs at the ends and between, the corners of the steps laid as slopes (diagonal
    // on straight).
    EXPECT_EQ(kinds, (std::multiset<uint32_t>{1, 1, 1, 8, 8, 8, 8})) << "the kinds of the wall's cells";

    // Its patterns: seven, joined in a chain: two ends with one neighbour, five with two.
    const size_t patterns = text.find("<m_AllPatterns>");
    ASSERT_NE(patterns, std::string::npos);
    const std::string all = text.substr(patterns, text.find("<m_LineTool", patterns) - patterns);
    int32_t walls = 0;
    for (const std::string& row : SavedValues(all, "m_row"))
        walls += std::stoi(row) >= 0 ? 1 : 0; // templates lie at row -4
    EXPECT_EQ(walls, 7) << "a pattern per cell of the wall";
    const std::vector<std::string> hids = SavedValues(all, "m_HID");
    EXPECT_EQ(std::set<std::string>(hids.begin(), hids.end()).size(), 8u) << "a wall object each, the templates none";
    const std::vector<std::string> rises = SavedValues(text, "m_Rise");
    EXPECT_EQ(std::count(rises.begin(), rises.end(), "0"), 7) << "every wall risen";
    std::map<int32_t, int32_t> linkCount;
    const std::regex neighbours("<m_Neighbours><fixedsize>4</><i0000>(-?[0-9]+)</><i0001>(-?[0-9]+)</>"
                                "<i0002>(-?[0-9]+)</><i0003>(-?[0-9]+)</>");
    for (auto it = std::sregex_iterator(all.begin(), all.end(), neighbours); it != std::sregex_iterator(); ++it) {
        int32_t n = 0;
        for (size_t side = 1; side <= 4; ++side)
            n += (*it)[side] != "0" ? 1 : 0;
        ++linkCount[n];
    }
    EXPECT_EQ(linkCount[1], 2) << "the two ends of the wall";
    EXPECT_EQ(linkCount[2], 5) << "every cell between them joined on both sides";

    // The saved path plane of walkers: the wall's middle row is closed, the rows beside it open.
    // The lot lies from its west edge and its south edge (exclusive) in map cells.
    std::smatch lot;
    ASSERT_TRUE(std::regex_search(log, lot, std::regex("Bauplatz 0: [0-9]+ x [0-9]+ Burgfelder ab ([0-9]+)/([0-9]+)")));
    const int lotLeft = std::stoi(lot[1]), lotSouth = std::stoi(lot[2]);
    const size_t plane = text.find("<Plane0>");
    ASSERT_NE(plane, std::string::npos);
    const size_t cellsAt = text.find("<m_Cells>", plane);
    const std::string runs = text.substr(cellsAt, text.find("<Plane1>", cellsAt) - cellsAt);
    std::vector<int> cells;
    const std::regex item("<i[0-9]+>([0-9]+)</>");
    std::vector<int> numbers;
    for (auto it = std::sregex_iterator(runs.begin(), runs.end(), item); it != std::sregex_iterator(); ++it)
        numbers.push_back(std::stoi((*it)[1]));
    for (size_t k = 0; k + 1 < numbers.size(); k += 2)
        cells.insert(cells.end(), size_t(numbers[k + 1]), numbers[k]);
    const int width = static_cast<int>(std::lround(std::sqrt(static_cast<double>(cells.size()))));
    ASSERT_EQ(static_cast<size_t>(width) * static_cast<size_t>(width), cells.size()) << "a square map";
    const auto blocked = [&](int x, int z) { return cells.at(static_cast<size_t>(z * width + x)) == 0xFFFF; };
    // Castle cell 3/1, straight along x: its middle map row.
    const int wallX = lotLeft + 3 * 1 + 1, wallZ = lotSouth - 3 * 3 - 2;
    EXPECT_TRUE(blocked(wallX, wallZ)) << "no one walks through the wall";
    EXPECT_FALSE(blocked(wallX, wallZ + 1)) << "the ground beside it is open";
    EXPECT_FALSE(blocked(wallX, wallZ - 1));

    const Picture before = ReadBmp(dir / "before.bmp");
    const Picture standing = ReadBmp(dir / "standing.bmp");
    ASSERT_TRUE(before.Ok() && standing.Ok());
    EXPECT_GT(ChangedShare(before, standing, kLotBox[0], kLotBox[1], kLotBox[2], kLotBox[3]), 0.03)
        << "the wall on the lot";
}

}  // namespace castle_wall_e2e
