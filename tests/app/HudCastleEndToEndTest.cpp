// The real program on the demo level, planning walls as a player does: the build menu's castle
// tab offers the wall tool, which brings the view to the player's lot and lays the pattern layer
// over it; two clicks draw a line of castle cells, the same cell again ends it, and the pattern
// section's build button turns the plan into rising wall objects and ends the mode. While the
// player plans, the tooltip shows the plan's price; the build pays it and the savegame holds the
// four wall objects, risen, and the lot stays in sight with them.
// The record holds the tool's clicks and the build order.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "RecordedCommands.h"
#include "game/GameSavegame.h"
#include "objects/MessageBlock.h"
#include "objects/PlayerCommandIds.h"
#include "support/RealGame.h"
#include "SavedObjects.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "HudSlots.h"

namespace fs = std::filesystem;

namespace hud_castle_e2e {

// The window (800 x 600): the castle tab (the build menu's first), its wall button, and the
// pattern section's build button where the command buttons are.
const std::string kCastleTab = HudSlots::Click(Hud().Tab(0));
const std::string kWallButton = HudSlots::Click(Hud().BuildMenuButton(0, 0));
const std::string kBuildButton = HudSlots::Click(Hud().InSection(HudSlots::PATTERN, 6801));
// Two castle cells of the lot in the view the build mode moves to, and bare ground.
constexpr const char* kLineStart = "330 320";
constexpr const char* kLineEnd = "480 330";
constexpr const char* kAside = "700 100";
constexpr int32_t kLocalPlayer = 0;
constexpr int32_t kCellsOfTheLine = 4;
// The toolbar panel on the screen, and the part of the view over the lot.
const HudBox kToolbarBox = HudSlots::ToScreen(Hud().PanelClient()).Box();
constexpr int kLotBox[4] = {250, 250, 600, 360};
// Where the tooltip shows the plan's price, right of the build menu.
constexpr int kTooltipBox[4] = {640, 420, 800, 452};

// Share of the box's pixels whose green clearly leads: grass in sight, not under black fog.
double GrassShare(const Picture& p, const int (&box)[4])
{
    return BoxShare(p, box, [](int r, int g, int b) { return g > r + 10 && g > b + 10; });
}

TEST(HudEndToEnd, TheWallToolPlansALineOnTheLotAndItsBuildButtonRaisesTheWall)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("hudcastle");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini")
        << "INITFILE V1.0\nLOG_FILE 3\nAUTORECORD 1\nSCREEN_FORMAT 1\nSCREEN_XSIZE 800\nSCREEN_YSIZE 600\n";

    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    steps.After(150, "screenshot start.bmp");
    steps.After(1, std::string("click left ") + kCastleTab);
    steps.After(5, std::string("mousemove ") + kAside);
    steps.After(5, "screenshot tab.bmp");
    steps.After(1, std::string("click left ") + kWallButton);
    steps.After(5, std::string("mousemove ") + kLineStart);
    steps.After(10, "screenshot mode.bmp");
    steps.After(1, std::string("click left ") + kLineStart);
    steps.After(10, std::string("mousemove ") + kLineEnd);
    steps.After(10, "screenshot line.bmp");
    steps.After(1, std::string("click left ") + kLineEnd);
    steps.After(1, "waitlog 60 Mauerlinie Bauplatz 0");
    steps.After(10, std::string("click left ") + kLineEnd);
    steps.After(10, std::string("mousemove ") + kAside);
    steps.After(10, "screenshot planned.bmp");
    steps.After(1, std::string("mousemove ") + kBuildButton);
    steps.After(2, std::string("click left ") + kBuildButton);
    steps.After(1, "waitlog 60 Burg von Spieler 0:");
    steps.After(10, std::string("mousemove ") + kAside);
    steps.After(10, "screenshot walls.bmp");
    steps.After(1, "waitlog 600 fertig gebaut auf Burgfeld");
    steps.After(2, "key F12");
    steps.Typed(6, "serialize(\"end.sav\",1)");
    steps.After(5, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    const int exit = RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(900));
    // KORVANTH_CASTLE_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_CASTLE_SHOTS", "hudcastle_");
    ASSERT_EQ(exit, 0) << RealGameLog(dir);

    const std::string log = RealGameLog(dir);
    EXPECT_NE(log.find("Bauplatz 0: 6 x 5 Burgfelder"), std::string::npos) << "the west lot of the level";
    EXPECT_NE(log.find("Mauerlinie Bauplatz 0: 4 Burgfelder geplant"), std::string::npos) << "a line of four cells";
    // Four straight cells, a wall object each, which rise.
    EXPECT_NE(log.find("Burg von Spieler 0: 4 Mauern im Bau"), std::string::npos);
    EXPECT_EQ(LogLinesWith(log, "fertig gebaut auf Burgfeld"), size_t(kCellsOfTheLine)) << "every wall rose";

    // The savegame: the player's four wall objects.
    std::string text;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "end.sav").string(), text)) << log;
    const size_t patterns = text.find("<m_AllPatterns>");
    ASSERT_NE(patterns, std::string::npos);
    const std::string all = text.substr(patterns, text.find("<m_LineTool", patterns) - patterns);
    const std::vector<std::string> rows = SavedValues(all, "m_row"), hids = SavedValues(all, "m_HID"),
                                   guids = SavedValues(all, "m_GUID");
    ASSERT_EQ(rows.size(), hids.size());
    std::set<std::string> wallObjects;
    for (size_t i = 0; i < rows.size(); ++i)
        if (std::stoi(rows[i]) >= 0 && hids[i] != "0") { // the templates lie at row -4
            wallObjects.insert(hids[i]);
            EXPECT_TRUE(guids[i].size() == 4 && guids[i].starts_with("60")) << guids[i] << ": a castle piece";
        }
    EXPECT_EQ(wallObjects.size(), size_t(kCellsOfTheLine)) << "a wall object a cell";
    const std::vector<std::string> rises = SavedValues(text, "m_Rise");
    EXPECT_EQ(std::count(rises.begin(), rises.end(), "0"), kCellsOfTheLine) << "every wall risen";

    // The record: three clicks of the line tool on the player's lot (start, end, end again),
    // then the build order.
    std::vector<std::vector<int32_t>> castle;
    ForEachRecordedCommand(dir / "autoplay.rec", [&](const CMessageBlock& command) {
        if (command.Id() != PCMD_LINE_TOOL && command.Id() != PCMD_BUILD_CASTLE_PLAN)
            return;
        std::vector<int32_t> words{command.Id()};
        for (int32_t i = 0; i < command.Count(); ++i)
            words.push_back(command.Param(i));
        castle.push_back(words);
    });
    ASSERT_EQ(castle.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(castle[i][0], PCMD_LINE_TOOL);
        EXPECT_EQ(castle[i][1], kLocalPlayer) << "the player's own lot";
        EXPECT_EQ(castle[i][4], -1) << "the line tool";
    }
    EXPECT_EQ(castle[2][2], castle[1][2]);
    EXPECT_EQ(castle[3], (std::vector<int32_t>{PCMD_BUILD_CASTLE_PLAN, kLocalPlayer}));

    const Picture tab = ReadBmp(dir / "tab.bmp");
    const Picture mode = ReadBmp(dir / "mode.bmp");
    const Picture line = ReadBmp(dir / "line.bmp");
    const Picture planned = ReadBmp(dir / "planned.bmp");
    const Picture walls = ReadBmp(dir / "walls.bmp");
    ASSERT_TRUE(tab.Ok() && mode.Ok() && line.Ok() && planned.Ok() && walls.Ok());
    EXPECT_GT(ChangedShare(tab, mode, kToolbarBox.v[0], kToolbarBox.v[1], kToolbarBox.v[2], kToolbarBox.v[3]), 0.02)
        << "the pattern section in the toolbar";
    EXPECT_GT(ChangedShare(mode, line, kLotBox[0], kLotBox[1], kLotBox[2], kLotBox[3]), 0.01) << "the line drawn";
    EXPECT_GT(ChangedShare(planned, walls, kToolbarBox.v[0], kToolbarBox.v[1], kToolbarBox.v[2], kToolbarBox.v[3]), 0.02)
        << "the build mode left: the toolbar without its pattern section";
    // The lot is the player's own: it stays in sight with its walls after the build mode.
    EXPECT_GT(GrassShare(walls, kLotBox), 0.25) << "the lot under fog after the build mode";
    EXPECT_GT(ChangedShare(line, planned, kTooltipBox[0], kTooltipBox[1], kTooltipBox[2], kTooltipBox[3]), 0.02)
        << "the plan's price in the tooltip";
}

}  // namespace hud_castle_e2e
