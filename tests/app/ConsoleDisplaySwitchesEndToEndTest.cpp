// The handle group's display and castle commands in the real program on the castle level:
// "BeginLineMode" opens the castle build mode of the west lot as the HUD's wall tool does (the
// view moves to the lot, the toolbar shows its pattern tools) and "EndLineMode" closes it;
// "togglepatterns" takes the lot's walls and towers out of the picture and back, "toggleunits"
// the figures; "ShowAreas" lists the named areas in the log.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kAside = "700 100";
// In the build mode's view of the west lot: its far wall with the small tower.
constexpr int kWallBox[4] = {300, 150, 460, 265};
// The keep's workers in the start view, and the toolbar's middle.
constexpr int kUnitsBox[4] = {320, 280, 440, 375};
constexpr int kToolbarBox[4] = {225, 505, 450, 595};

}  // namespace

TEST(ConsoleDisplaySwitchesEndToEnd, LineModeOpensTheLotAndTheToggleCommandsHideWallsAndUnits)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("console_display");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    folder.Write("Engine.ini", std::string("INITFILE V1.0\nLOG_FILE 2\n") + kWindowedSettings);
    StepScript steps;
    steps.After(150, std::string("mousemove ") + kAside);
    steps.Console("game/pause");
    steps.After(30, "screenshot start.bmp");
    steps.Console("game/hm/toggleunits");
    steps.After(30, "screenshot nounits.bmp");
    steps.Console("game/hm/toggleunits");
    steps.After(30, "screenshot units.bmp");
    steps.Console("game/hm/BeginLineMode(0)");
    steps.After(60, "screenshot lot.bmp");
    steps.Console("game/hm/togglepatterns");
    steps.After(30, "screenshot nowalls.bmp");
    steps.Console("game/hm/togglepatterns");
    steps.After(30, "screenshot walls.bmp");
    steps.Console("game/hm/EndLineMode(0)");
    steps.Console("game/ShowAreas");
    steps.After(30, "screenshot ended.bmp");
    steps.After(2, "quit");
    RealGameRun run =
        OnlyScreenshotsDrawn({{"-level", "multiplayer/burgtal"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, kWaitForLevelStart + steps.Text(), run, std::chrono::seconds(600)), 0);
    KeepShotsForALook(dir, "KORVANTH_DEVELOPER_SHOTS", "display_");
    const Picture start = ReadBmp(dir / "start.bmp"), lot = ReadBmp(dir / "lot.bmp");
    const Picture nowalls = ReadBmp(dir / "nowalls.bmp"), walls = ReadBmp(dir / "walls.bmp");
    const Picture nounits = ReadBmp(dir / "nounits.bmp"), units = ReadBmp(dir / "units.bmp");
    const Picture ended = ReadBmp(dir / "ended.bmp");
    const std::string log = RealGameLog(dir);
    ASSERT_TRUE(start.Ok() && lot.Ok() && nowalls.Ok() && walls.Ok() && nounits.Ok() && units.Ok() && ended.Ok())
        << log;
    // "ShowAreas" lists the level's named areas with their cells: the west camp among them.
    EXPECT_NE(log.find("Gebiet westlager: 14,56 - 30,72"), std::string::npos) << log;
    // The game stands (paused): what a switch takes away comes back as it was.
    EXPECT_GT(ChangedShare(start, nounits, kUnitsBox), 0.2) << "the figures by the keep";
    EXPECT_LT(ChangedShare(start, units, kUnitsBox), 0.02);
    EXPECT_GT(ChangedShare(start, lot, kToolbarBox), 0.2) << "the toolbar's pattern tools";
    EXPECT_GT(ChangedShare(lot, nowalls, kWallBox), 0.2) << "the lot's far wall and tower";
    EXPECT_LT(ChangedShare(lot, walls, kWallBox), 0.02);
    EXPECT_LT(ChangedShare(start, ended, kToolbarBox), 0.02) << "the keep's panel again";
}
