// The real program on the demo level, planning single parts of a castle as a player does, with
// the pattern section's buttons and clicks on a standing wall, each built with the build button:
// the keep's tower-right button makes the tower buttons live, the small tower's button plans a
// tower with its stairs, the entrance button moves its stairs to the other side of the wall; the
// curve's button plans the corner of a wall anew as a curve. The savegames hold what was built.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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
#include "support/TestLabels.h"
#include "HudSlots.h"

namespace fs = std::filesystem;

namespace castle_tools_e2e {

const std::string kCastleTab = HudSlots::Click(Hud().Tab(0));
const std::string kWallButton = HudSlots::Click(Hud().BuildMenuButton(0, 0));
const std::string kBuildButton = HudSlots::Click(Hud().InSection(HudSlots::PATTERN, 6801));
const std::string kSmallTowerButton = HudSlots::Click(Hud().InSection(HudSlots::PATTERN, 6802));
const std::string kEntranceButton = HudSlots::Click(Hud().InSection(HudSlots::PATTERN, 6804));
const std::string kCurveButton = HudSlots::Click(Hud().InSection(HudSlots::PATTERN, 6690));
// The keep's toolbar: its tower right (button id 1).
const std::string kTowerRightButton = HudSlots::Click(Hud().Command(1, 0));
// Castle cells of the lot in the view the build mode moves to: (1, 1), (3, 1) and (3, 3), so
// that a line through them turns at (3, 1); the south part of cell (3, 2); and bare ground.
constexpr const char* kLineStart = "250 335";
constexpr const char* kLineCorner = "400 380";
constexpr const char* kLineEnd = "475 320";
constexpr const char* kTowerCell = "420 350";
constexpr const char* kSouthOfTower = "460 352";
constexpr const char* kAside = "700 100";
constexpr GUID kSmallTower = 1790, kStairs = 1810, kCurve = 6090, kCorner = 6010;

std::string ReadSavegame(const fs::path& file)
{
    std::string text;
    CGameSavegame::ReadText(file.string(), text);
    return text;
}

// The line of the tests: down the lot's column 1 and along its row 3, ended there, built,
// standing.
void LayTheLine(StepScript& steps)
{
    steps.After(150, std::string("click left ") + kCastleTab);
    steps.After(5, std::string("mousemove ") + kAside);
    steps.After(1, std::string("click left ") + kWallButton);
    for (const char* at : {kLineStart, kLineCorner, kLineEnd}) {
        steps.After(10, std::string("mousemove ") + at);
        steps.After(10, std::string("click left ") + at);
    }
    steps.After(1, "waitlog 60 Mauerlinie Bauplatz 0");
    steps.After(10, std::string("click left ") + kLineEnd);
    steps.After(10, std::string("mousemove ") + kBuildButton);
    steps.After(2, std::string("click left ") + kBuildButton);
    steps.After(1, "waitlog 60 Burg von Spieler 0:");
    steps.After(1, "waitlog 600 Mauer 6010 fertig gebaut auf Burgfeld 3/1");
    steps.After(60, std::string("mousemove ") + kAside);
}

// The wall tool once more (the build menu stays open with its wall button down: the first
// click lets it up, the second starts the tool), then a tool button of the pattern section.
void ChooseTool(StepScript& steps, const std::string& button)
{
    steps.After(5, std::string("click left ") + kWallButton);
    steps.After(10, std::string("click left ") + kWallButton);
    steps.After(10, std::string("mousemove ") + button);
    steps.After(2, std::string("click left ") + button);
}

void BuildThePlan(StepScript& steps)
{
    steps.After(10, std::string("mousemove ") + kBuildButton);
    steps.After(2, std::string("click left ") + kBuildButton);
}

KORVANTH_LONG_TEST(CastleToolsEndToEnd, TheKeepsTowerRightTheTowerAndItsStairsAreBuiltWithThePlan);
TEST(CastleToolsEndToEnd, TheKeepsTowerRightTheTowerAndItsStairsAreBuiltWithThePlan)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("castletools");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\nAUTORECORD 1\n" << kWindowedSettings;

    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    // The keep lies behind the start view: the console selects it, the player learns the tower
    // right with the keep's own button.
    steps.Console("game/hm/selectnextguid(5202)");
    steps.After(10, "screenshot keep.bmp");
    steps.After(1, std::string("mousemove ") + kTowerRightButton);
    steps.After(2, std::string("click left ") + kTowerRightButton);
    steps.After(1, "waitlog 900 Upgrade GUID 9180 wird ausgef");
    LayTheLine(steps);
    ChooseTool(steps, kSmallTowerButton);
    steps.After(10, std::string("mousemove ") + kTowerCell);
    steps.After(10, "screenshot tool.bmp");
    steps.After(1, std::string("click left ") + kTowerCell);
    steps.After(1, "waitlog 60 Turm 1790 geplant auf Burgfeld 3/2");
    steps.After(10, std::string("mousemove ") + kAside);
    steps.After(5, "screenshot planned.bmp");
    BuildThePlan(steps);
    steps.After(1, "waitlog 60 Turm 1790 im Bau auf Burgfeld");
    steps.After(300, std::string("mousemove ") + kAside);
    steps.After(5, "screenshot tower.bmp");
    steps.Console("serialize(\"tower.sav\",1)");
    steps.After(1, "waitfile 60 savegame/tower.sav");
    // The stairs to the south side of the wall.
    ChooseTool(steps, kEntranceButton);
    steps.After(10, std::string("mousemove ") + kSouthOfTower);
    steps.After(1, std::string("click left ") + kSouthOfTower);
    steps.After(1, "waitlog 60 Eingang 0 geplant am Turm");
    BuildThePlan(steps);
    steps.After(1, "waitlog 60 Eing\xe4nge im Bau");
    steps.After(300, std::string("mousemove ") + kAside);
    steps.After(5, "screenshot stairs.bmp");
    steps.Console("serialize(\"stairs.sav\",1)");
    steps.After(1, "waitfile 60 savegame/stairs.sav");
    steps.After(5, "quit");
    const RealGameRun run =
        OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    const int exit = RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(900));
    // KORVANTH_CASTLE_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_CASTLE_SHOTS", "castletools_");
    const std::string log = RealGameLog(dir);
    ASSERT_EQ(exit, 0) << log;

    // The record: the keep's production of the right, the tower tool's and the entrance tool's
    // clicks and the build button after each.
    int produced = 0, towerClicks = 0, entranceClicks = 0, builds = 0;
    ForEachRecordedCommand(dir / "autoplay.rec", [&](const CMessageBlock& command) {
        if (command.Id() == PCMD_PRODUCE && command.Count() >= 2 && command.Param(1) == 9180)
            ++produced;
        if (command.Id() == PCMD_LINE_TOOL && command.Count() >= 4 && command.Param(3) == 6802)
            ++towerClicks;
        if (command.Id() == PCMD_LINE_TOOL && command.Count() >= 4 && command.Param(3) == 6804)
            ++entranceClicks;
        if (command.Id() == PCMD_BUILD_CASTLE_PLAN)
            ++builds;
    });
    EXPECT_EQ(produced, 1);
    EXPECT_EQ(towerClicks, 1);
    EXPECT_EQ(entranceClicks, 1);
    EXPECT_EQ(builds, 3);

    // The first savegame: the tower and its stairs on the wall along row 3, the stairs on its
    // north side (towards the castle's middle, rows growing southwards).
    const std::string tower = ReadSavegame(dir / "savegame" / "tower.sav");
    ASSERT_FALSE(tower.empty()) << log;
    const std::string built = SavedObjectOf(tower, kSmallTower, 0);
    ASSERT_FALSE(built.empty()) << "the tower in the savegame";
    EXPECT_TRUE(SavedAlive(built));
    const std::string north = SavedObjectOf(tower, kStairs, 0);
    ASSERT_FALSE(north.empty()) << "its stairs in the savegame";
    EXPECT_TRUE(SavedAlive(north));
    // The second: the stairs moved south of the tower.
    const std::string stairs = ReadSavegame(dir / "savegame" / "stairs.sav");
    ASSERT_FALSE(stairs.empty()) << log;
    const std::string towerLater = SavedObjectOf(stairs, kSmallTower, 0);
    const std::string south = SavedObjectOf(stairs, kStairs, 0);
    ASSERT_FALSE(south.empty());
    EXPECT_TRUE(SavedAlive(south));
    EXPECT_GT(SavedCell(north, "m_z"), SavedCell(built, "m_z"));
    EXPECT_LT(SavedCell(south, "m_z"), SavedCell(towerLater, "m_z"));
    EXPECT_EQ(LogLinesWith(log, "Eingang 0 geplant am Turm"), 1u);

    // The pictures: the tower stands where the wall stood alone.
    const Picture planned = ReadBmp(dir / "planned.bmp"), towerShot = ReadBmp(dir / "tower.bmp");
    ASSERT_TRUE(planned.Ok() && towerShot.Ok());
    const int around[4] = {360, 230, 490, 370};
    EXPECT_GT(ChangedShare(planned, towerShot, around), 0.02) << "the tower risen on the wall";
}

KORVANTH_LONG_TEST(CastleToolsEndToEnd, TheCurvesButtonAndAClickPlanACornerAnewAsACurve);
TEST(CastleToolsEndToEnd, TheCurvesButtonAndAClickPlanACornerAnewAsACurve)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("castlecurve");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\nAUTORECORD 1\n" << kWindowedSettings;

    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    LayTheLine(steps);
    steps.After(5, "screenshot corner.bmp");
    steps.Console("serialize(\"corner.sav\",1)");
    steps.After(1, "waitfile 60 savegame/corner.sav");
    ChooseTool(steps, kCurveButton);
    steps.After(10, std::string("mousemove ") + kLineCorner);
    steps.After(10, "screenshot tool.bmp");
    steps.After(1, std::string("click left ") + kLineCorner);
    steps.After(1, "waitlog 60 Ecke 6090 geplant auf Burgfeld 3/1");
    BuildThePlan(steps);
    steps.After(1, "waitlog 60 Burg von Spieler 0: 1 Mauern im Bau");
    steps.After(1, "waitlog 600 Mauer 6090 fertig gebaut auf Burgfeld 3/1");
    steps.After(60, std::string("mousemove ") + kAside);
    steps.After(5, "screenshot curve.bmp");
    steps.Console("serialize(\"curve.sav\",1)");
    steps.After(1, "waitfile 60 savegame/curve.sav");
    steps.After(5, "quit");
    const RealGameRun run =
        OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    const int exit = RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(900));
    KeepShotsForALook(dir, "KORVANTH_CASTLE_SHOTS", "castlecurve_");
    const std::string log = RealGameLog(dir);
    ASSERT_EQ(exit, 0) << log;

    // The record: the curve's button switched the lot's corner template, its click went out.
    int switched = 0, clicks = 0;
    ForEachRecordedCommand(dir / "autoplay.rec", [&](const CMessageBlock& command) {
        if (command.Id() == PCMD_LOAD_CASTLE_TEMPLATE && command.Count() >= 2 && command.Param(1) == 6690)
            ++switched;
        if (command.Id() == PCMD_LINE_TOOL && command.Count() >= 4 && command.Param(3) == 6690)
            ++clicks;
    });
    EXPECT_EQ(switched, 1);
    EXPECT_EQ(clicks, 1);

    const std::string corner = ReadSavegame(dir / "savegame" / "corner.sav");
    const std::string curve = ReadSavegame(dir / "savegame" / "curve.sav");
    ASSERT_FALSE(corner.empty() || curve.empty()) << log;
    EXPECT_FALSE(SavedObjectOf(corner, kCorner, 0).empty()) << "the line's corner";
    EXPECT_TRUE(SavedObjectOf(corner, kCurve, 0).empty());
    const std::string made = SavedObjectOf(curve, kCurve, 0);
    ASSERT_FALSE(made.empty()) << "the curve stands in the corner's place";
    EXPECT_TRUE(SavedAlive(made));
    EXPECT_TRUE(SavedObjectOf(curve, kCorner, 0).empty() || !SavedAlive(SavedObjectOf(curve, kCorner, 0)))
        << "the corner went";

    const Picture before = ReadBmp(dir / "corner.bmp"), after = ReadBmp(dir / "curve.bmp");
    ASSERT_TRUE(before.Ok() && after.Ok());
    const int around[4] = {340, 300, 470, 420};
    EXPECT_GT(ChangedShare(before, after, around), 0.01) << "the curve looks other than the corner";
}

}  // namespace castle_tools_e2e
