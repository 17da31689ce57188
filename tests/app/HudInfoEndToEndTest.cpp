// The real program on the demo level shows the status bar and the minimap; a left click on
// the minimap moves the view there, and a right click there walks the selected soldier (the
// game's record holds the walk order).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RecordedCommands.h"
#include "objects/MessageBlock.h"
#include "objects/PlayerCommandIds.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "HudSlots.h"

namespace fs = std::filesystem;

namespace {

// Passes after the level's start until the units' first sight has lifted the fog.
constexpr int kInfoSettledPasses = 90;
// Windowed, so that another window taking the focus does not pause the game.
constexpr const char* kInfoEngineIni = "INITFILE V1.0\nLOG_FILE 3\nAUTORECORD 1\nSCREEN_FORMAT 1\n"
                                       "SCREEN_XSIZE 800\nSCREEN_YSIZE 600\n";
constexpr const char* kInfoLevelStarted = "waitlog 180 Versuche, LevelScript";
// The start view (800 x 600): a soldier of the west camp.
constexpr const char* kInfoSoldier = "430 318";
// The minimap: 128 of 1280 x 1024 design units in the middle of its section of the toolbar
// panel. Points within 25 pixels of its centre lie on the map however the camera turns it.
const int kMapCentreX = Hud().MapSquare(0).left, kMapCentreY = Hud().MapSquare(0).top;
const std::string kMapFar = std::to_string(kMapCentreX - 22) + " " + std::to_string(kMapCentreY - 15);
const std::string kMapOrder = std::to_string(kMapCentreX + 15) + " " + std::to_string(kMapCentreY + 14);
// The status bar's font colour (red 236, green 214, blue 140).
constexpr uint8_t kBarText[3] = {236, 214, 140};
// The words of a group order before its objects: x, z, -1, formation, facing, spread, flags, n.
constexpr int32_t kInfoGroupCountParam = 7;

double ViewChange(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height || !a.Ok())
        return 0.0;
    size_t differing = 0, all = 0;
    // The 3D view below the status bar, above the toolbar panel (and its minimap).
    const int bottom = HudSlots::ToScreen(Hud().Panel(), a.width, a.height).top;
    for (int y = 20; y < bottom; ++y)
        for (int x = 0; x < a.width; ++x) {
            ++all;
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(a.At(x, y)[c]) - int(b.At(x, y)[c])) > 24) {
                    ++differing;
                    break;
                }
        }
    return all ? double(differing) / double(all) : 0.0;
}

int CountNear(const Picture& p, int x0, int y0, int x1, int y1, const uint8_t (&rgb)[3], int tolerance)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* c = p.At(x, y);
            if (std::abs(c[0] - rgb[0]) <= tolerance && std::abs(c[1] - rgb[1]) <= tolerance &&
                std::abs(c[2] - rgb[2]) <= tolerance)
                ++n;
        }
    return n;
}

struct WalkOrder {
    int32_t x, z;
    std::vector<int32_t> objects;
};

std::vector<WalkOrder> RecordedWalks(const fs::path& file)
{
    std::vector<WalkOrder> out;
    ForEachRecordedCommand(file, [&](const CMessageBlock& command) {
        if (command.Id() != PCMD_GROUP_ORDER)
            return;
        WalkOrder order{command.Param(0), command.Param(1), {}};
        const int32_t n = command.Param(kInfoGroupCountParam);
        for (int32_t i = 0; i < n; ++i)
            order.objects.push_back(command.Param(kInfoGroupCountParam + 1 + i));
        out.push_back(order);
    });
    return out;
}

TEST(HudInfoEndToEnd, StatusBarAndMinimapShowAndMinimapClicksMoveTheViewAndWalkTheSoldier)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("hudinfo");
    LinkDemoData(folder.Absolute());
    std::ofstream(folder.Absolute() / "Engine.ini") << kInfoEngineIni;

    StepScript steps;
    steps.After(0, kInfoLevelStarted);
    steps.After(kInfoSettledPasses, "screenshot start.bmp");
    steps.After(1, std::string("click left ") + kInfoSoldier);
    steps.After(2, std::string("mousemove ") + kMapFar);
    steps.After(1, std::string("click left ") + kMapFar);
    steps.After(4, "screenshot moved.bmp");
    steps.After(1, std::string("mousemove ") + kMapOrder);
    steps.After(1, std::string("click right ") + kMapOrder);
    steps.After(4, "screenshot ordered.bmp");
    steps.After(1, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), steps.Text(), run, std::chrono::seconds(300)), 0);
    KeepShotsForALook(folder.Absolute(), "KORVANTH_INFO_SHOTS", "info_");
    EXPECT_EQ(RealGameLog(folder.Absolute()).find("Eingabeskript: nach"), std::string::npos)
        << "every awaited line came in time";

    const Picture start = ReadBmp(folder.Absolute() / "start.bmp");
    const Picture moved = ReadBmp(folder.Absolute() / "moved.bmp");
    ASSERT_TRUE(start.Ok() && moved.Ok());
    // The status bar along the top carries its numbers and the name in its font colour.
    EXPECT_GT(CountNear(start, 0, 0, start.width, 17, kBarText, 40), 40) << "status bar texts";
    // The minimap: unexplored land black under the fog, the camp's soldiers as dots in their
    // player's colour, the view's outline in white.
    const int x0 = kMapCentreX - 45, y0 = kMapCentreY - 45, x1 = kMapCentreX + 45, y1 = kMapCentreY + 45;
    const uint8_t black[3] = {0, 0, 0}, yellow[3] = {255, 206, 13}, white[3] = {255, 255, 255};
    EXPECT_GT(CountNear(start, x0, y0, x1, y1, black, 4), 2500) << "unexplored land is black";
    EXPECT_GE(CountNear(start, x0, y0, x1, y1, yellow, 40), 8) << "the soldiers' dots";
    EXPECT_GE(CountNear(start, x0, y0, x1, y1, white, 10), 10) << "the outline of the view";
    // The left click on the map moved the view far away.
    EXPECT_GT(ViewChange(start, moved), 0.3);

    const std::vector<WalkOrder> walks = RecordedWalks(folder.Absolute() / "autoplay.rec");
    ASSERT_EQ(walks.size(), 1u) << "the right click on the map walked the soldier";
    EXPECT_EQ(walks[0].objects.size(), 1u);
}

}  // namespace

namespace {

// The toolbar panel's upper part on the 800 x 600 screen, above the bar a cut scene lays over
// the bottom 120 design units of the screen.
const HudBox kCutToolbarBox =
    HudSlots::ToScreen(HudRect{Hud().PanelClient().left, Hud().PanelClient().top, Hud().PanelClient().right, 1024 - 124}).Box();

int CutSceneStep(std::string& script, int p, const std::string& line, const std::string& shot)
{
    auto at = [&](int pass, const std::string& command) { script += std::to_string(pass) + " " + command + "\n"; };
    at(p++, "key F12");
    p += 3;
    script += TypedLine(line, p);
    at(p++, "keydown Left Ctrl");
    at(p++, "key F12");
    at(p++, "keyup Left Ctrl");
    // The console folds away over a second of real time; passes last at least 1/60 s.
    p += 70;
    at(p++, "screenshot " + shot);
    return p;
}

}  // namespace

// A cut scene started from the console hides the toolbar and the status bar behind its bars;
// at its end both come back.
TEST(HudInfoEndToEnd, ACutSceneHidesTheToolbarAndTheStatusBarUntilItEnds)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("hudcutscene");
    LinkDemoData(folder.Absolute());
    std::ofstream(folder.Absolute() / "Engine.ini") << kInfoEngineIni;

    std::string script = std::string("0 ") + kInfoLevelStarted + "\n";
    int p = kInfoSettledPasses;
    script += std::to_string(p++) + " screenshot before.bmp\n";
    p = CutSceneStep(script, p, "game/cinemascope(1)", "cut.bmp");
    p = CutSceneStep(script, p, "game/cinemascope(0)", "after.bmp");
    script += std::to_string(p + 2) + " quit\n";
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), script, run, std::chrono::seconds(300)), 0);
    KeepShotsForALook(folder.Absolute(), "KORVANTH_CUT_SHOTS", "cut_");

    const Picture before = ReadBmp(folder.Absolute() / "before.bmp");
    const Picture cut = ReadBmp(folder.Absolute() / "cut.bmp");
    const Picture after = ReadBmp(folder.Absolute() / "after.bmp");
    ASSERT_TRUE(before.Ok() && cut.Ok() && after.Ok()) << RealGameLog(folder.Absolute());
    EXPECT_GT(CountNear(before, 0, 0, before.width, 17, kBarText, 40), 40) << "status bar texts";
    EXPECT_LT(CountNear(cut, 0, 0, cut.width, 17, kBarText, 40), 5) << "no status bar in the cut scene";
    EXPECT_GT(CountNear(after, 0, 0, after.width, 17, kBarText, 40), 40) << "the status bar is back";
    EXPECT_GT(ChangedShare(before, cut, kCutToolbarBox.v), 0.3) << "the toolbar is gone";
    EXPECT_LT(ChangedShare(before, after, kCutToolbarBox.v), 0.1) << "the toolbar is back";
}
