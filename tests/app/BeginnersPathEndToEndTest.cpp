// A new player's first steps, with the game as it starts the first time: no settings file (the
// default full screen) on a bare virtual display of 1280 x 1024. From the start page a profile and
// a skirmish on the demo map, whose picture the set-up page shows, against the computer at its
// easiest; in the game a worker selected, each tab of the build menu opened, a house placed
// beside the camp, the worker sent to it, the house risen and the living space grown by it, the
// counters named by their tooltips, and a free worker found by the idle-worker button. Each step
// is grabbed as the X server shows it, and the grab must be the game's own picture.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestLabels.h"
#include "DefaultScreenGrab.h"
#include "HudSlots.h"
#include "SkirmishMenuClicks.h"

namespace beginners_path_e2e {
namespace fs = std::filesystem;
using default_screen::kPictureHeight;
using default_screen::kPictureWidth;
using default_screen::kScreenHeight;
using default_screen::kScreenWidth;

// In the game's picture (800 x 600), as the player's start view shows the west camp.
constexpr const char* kAside = "700 200";
constexpr const char* kWorker = "351 345";
// Green for a house: east of the camp's house, clear of the build menu's frame.
constexpr const char* kSite = "520 440";
constexpr const char* kOnSite = "560 430";
constexpr int kSiteBox[4] = {470, 330, 660, 470};
// Ground with nobody on it, right of the camp.
constexpr const char* kEmptyGround = "740 300";
// The map picture on the set-up page (data/menü/loadmultiplayermap.dlg), inside its border.
constexpr int kPreviewBox[4] = {512, 272, 664, 412};
// The computer's handicap list on the player slot page, and its last row (the weakest play).
constexpr int kComputerHandicap[2] = {1088, 500};
constexpr int kWeakest[2] = {1040, 650};
// The status bar's counters (data/gifcon/statusbar.ini): gold and wood first, 120 design units
// apart from 14 on, living space sixth; the tooltip opens below the bar at its counter.
constexpr int kLivingSpace = 5;
int CounterLeft(int k) { return (14 + 120 * k) * kPictureWidth / 1280; }
std::string OverCounter(int k) { return std::to_string(CounterLeft(k) + 14) + " 6"; }
HudBox NumberBox(int k) { return {{CounterLeft(k) + 12, 1, CounterLeft(k) + 60, 13}}; }
HudBox TooltipBox(int k) { return {{CounterLeft(k) + 2, 24, CounterLeft(k) + 40, 38}}; }
bool TooltipFill(int r, int g, int b) { return r < 30 && g < 30 && b < 34 && b > r && std::abs(r - g) < 6; }
bool Water(int r, int g, int b) { return b > g + 20 && b > r + 40; }
bool Grass(int r, int g, int b) { return g > r + 30 && g > b + 30; }
bool MessageRed(int r, int g, int b) { return r > 150 && g < 90 && b < 90; }
// Where the game's messages to the player show, above the middle of the view.
constexpr int kMessageBox[4] = {160, 60, 640, 160};

// The mean column of the box's pixels that pass the test; -1 when none does.
int MeanColumn(const Picture& p, const int (&box)[4], bool (*test)(int, int, int))
{
    long sum = 0, n = 0;
    for (int y = box[1]; y < box[3]; ++y)
        for (int x = box[0]; x < box[2]; ++x)
            if (const uint8_t* c = p.At(x, y); test(c[0], c[1], c[2])) {
                sum += x;
                ++n;
            }
    return n ? int(sum / n) : -1;
}

// The grabs, each taken while the script holds the picture it names.
const std::vector<std::string> kGrabs = {"start", "map", "game", "worker", "houses", "built", "idle"};

KORVANTH_LONG_TEST(BeginnersPathEndToEnd, ANewPlayerStartsASkirmishAndRaisesAHouseOnTheDefaultScreen);
TEST(BeginnersPathEndToEnd, ANewPlayerStartsASkirmishAndRaisesAHouseOnTheDefaultScreen)
{
    ASSERT_TRUE(fs::exists(RealGameProgram())) << "build the korvanth target first";
    if (system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no xvfb-run";
    ASSERT_EQ(system("command -v xwd >/dev/null 2>&1"), 0) << "xwd is missing: scripts/install-deps installs it";
    ScratchFolder folder("beginnerspath");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    ASSERT_FALSE(fs::exists(dir / "Engine.ini"));

    const HudSlots& hud = Hud();
    const int p = default_screen::kStartPage;
    MenuInputScript s(kPictureWidth, kPictureHeight);
    // A grab holds the script until the screen's picture is taken.
    auto grab = [&s](int pass, const std::string& name) {
        s.At(pass, "screenshot " + name + ".bmp").At(pass + 1, "waitfile 60 " + name + ".xwd");
    };
    // The start page fades in after the logos.
    s.At(p - 1, "waitlog 2 (the start page fades in)");
    grab(p, "start");
    ChooseSkirmishAgainstTheComputer(s, p, "NEULING");
    // The map picture, grabbed while the slot page comes in (the script holds the game).
    grab(p + 144, "map");
    s.Click(p + 204, kComputerHandicap[0], kComputerHandicap[1]);
    s.Click(p + 208, kWeakest[0], kWeakest[1]);
    s.At(p + 212, "screenshot slots.bmp");
    s.Click(p + 216, 220, 834); // start
    s.At(p + 220, "waitlog 180 Versuche, LevelScript");
    // The level runs; the passes after it let the fog lift from the start view.
    const int g = p + 370;
    s.At(g, std::string("mousemove ") + kAside);
    grab(g + 2, "game");
    s.At(g + 10, std::string("click left ") + kWorker);
    s.At(g + 12, std::string("mousemove ") + kAside);
    grab(g + 16, "worker");
    // Each build tab once, the houses tab last.
    for (int t : {0, 2, 1}) {
        const int at = g + 20 + 10 * (t == 1 ? 2 : t / 2);
        s.At(at, "click left " + HudSlots::Click(hud.Tab(t)));
        s.At(at + 2, std::string("mousemove ") + kAside);
        s.At(at + 6, "screenshot tab" + std::to_string(t) + ".bmp");
    }
    grab(g + 48, "houses");
    const int h = g + 50;
    s.At(h, "click left " + HudSlots::Click(hud.BuildMenuButton(0, 0)));
    s.At(h + 2, std::string("mousemove ") + kSite);
    s.At(h + 6, "screenshot placing.bmp");
    s.At(h + 7, std::string("click left ") + kSite);
    s.At(h + 8, "waitlog 60 SetBuildingClick PlayerID 0");
    s.At(h + 9, std::string("mousemove ") + kAside);
    s.At(h + 15, "screenshot site.bmp");
    s.At(h + 16, std::string("mousemove ") + kOnSite);
    s.At(h + 20, std::string("click right ") + kOnSite);
    s.At(h + 21, "waitlog 60 PMSG_CONSTRUCT_BUILDING empfangen");
    s.At(h + 22, std::string("mousemove ") + kAside);
    s.At(h + 23, "waitlog 300 5201 fertig gebaut (Spieler 0)");
    grab(h + 40, "built");
    for (int k = 0; k < 2; ++k) {
        s.At(h + 50 + 10 * k, "mousemove " + OverCounter(k));
        s.At(h + 56 + 10 * k, "screenshot counter" + std::to_string(k) + ".bmp");
    }
    // With the builder let go, the idle-worker button finds a worker who has nothing to do.
    s.At(h + 70, std::string("click left ") + kEmptyGround);
    s.At(h + 72, std::string("mousemove ") + kAside);
    s.At(h + 76, "screenshot free.bmp");
    s.At(h + 77, "click left " + HudSlots::Click(hud.OnPanel(HudSlots::FIRST_MAP_BUTTON + 3)));
    s.At(h + 79, std::string("mousemove ") + kAside);
    grab(h + 85, "idle");
    s.At(h + 90, "quit");
    ASSERT_EQ(default_screen::RunAndGrab(dir, s.Text(), kGrabs, true), 0) << RealGameLog(dir);
    for (const std::string& name : kGrabs)
        if (const Picture shown = default_screen::ReadXwd(dir / (name + ".xwd")); shown.Ok())
            default_screen::SaveForALook(shown, dir / (name + "_screen.bmp"));
    // KORVANTH_BEGINNER_SHOTS=<folder> keeps the screenshots, the grabs and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_BEGINNER_SHOTS", "beginner_");

    // Every step as the player saw it: the screen shows the game's picture whole.
    for (const std::string& name : kGrabs) {
        SCOPED_TRACE(name);
        const Picture shot = ReadBmp(dir / (name + ".bmp"));
        const Picture shown = default_screen::ReadXwd(dir / (name + ".xwd"));
        ASSERT_TRUE(shot.Ok()) << "no screenshot";
        ASSERT_TRUE(shown.Ok()) << "no grab of the screen";
        ASSERT_EQ(shot.width, kPictureWidth);
        ASSERT_EQ(shown.width, kScreenWidth);
        ASSERT_EQ(shown.height, kScreenHeight);
        EXPECT_LT(default_screen::ShownRmse(shown, shot, 0, 0, kScreenWidth, kScreenHeight), 0.08);
    }
    const Picture game = ReadBmp(dir / "game.bmp");
    const Picture worker = ReadBmp(dir / "worker.bmp");
    const Picture houses = ReadBmp(dir / "houses.bmp");
    const Picture placing = ReadBmp(dir / "placing.bmp");
    const Picture site = ReadBmp(dir / "site.bmp");
    const Picture built = ReadBmp(dir / "built.bmp");
    ASSERT_TRUE(game.Ok() && worker.Ok() && houses.Ok() && placing.Ok() && site.Ok() && built.Ok());

    // The set-up page shows the demo map: grass on both sides of the river, which runs through
    // its middle from north to south.
    const Picture map = ReadBmp(dir / "map.bmp");
    ASSERT_TRUE(map.Ok());
    EXPECT_GT(BoxShare(map, kPreviewBox, Water), 0.04) << "the river";
    EXPECT_LT(BoxShare(map, kPreviewBox, Water), 0.3);
    EXPECT_GT(BoxShare(map, kPreviewBox, Grass), 0.5) << "the meadows";
    EXPECT_NEAR(MeanColumn(map, kPreviewBox, Water), (kPreviewBox[0] + kPreviewBox[2]) / 2, 12) << "in the middle";

    // The selected worker: his portrait in the info section, his buttons in the commands section.
    const HudRect info = HudSlots::ToScreen(hud.OnPanel(HudSlots::INFO));
    const HudRect commands = HudSlots::ToScreen(hud.OnPanel(HudSlots::COMMANDS));
    EXPECT_GT(ChangedShare(game, worker, info.left, info.top, info.right, info.bottom), 0.1) << "the worker's portrait";
    EXPECT_GT(ChangedShare(game, worker, commands.left, commands.top, commands.right, commands.bottom), 0.02)
        << "the worker's buttons";
    // Each tab opens its own page, its first button drawn; the houses tab's first is the house.
    const HudRect first = HudSlots::ToScreen(hud.BuildMenuButton(0, 0));
    const Picture tabs[3] = {ReadBmp(dir / "tab0.bmp"), ReadBmp(dir / "tab1.bmp"), ReadBmp(dir / "tab2.bmp")};
    for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE("tab " + std::to_string(t));
        ASSERT_TRUE(tabs[t].Ok());
        EXPECT_GT(ChangedShare(worker, tabs[t], first.left, first.top, first.right, first.bottom), 0.5) << "its page";
        EXPECT_GT(ChangedShare(tabs[t], tabs[(t + 1) % 3], first.left, first.top, first.right, first.bottom), 0.2)
            << "a page of its own";
    }
    EXPECT_LT(ChangedShare(tabs[1], houses, first.left, first.top, first.right, first.bottom), 0.05) << "the houses page";
    // The house follows the pointer, then stands as a site and rises into a house.
    EXPECT_GT(ChangedShare(houses, placing, kSiteBox), 0.05) << "the house at the pointer";
    EXPECT_GT(ChangedShare(houses, site, kSiteBox), 0.03) << "the site placed (its outline)";
    EXPECT_GT(ChangedShare(site, built, kSiteBox), 0.05) << "the house risen";
    // The weakest computer player gives a beginner time: no attack is reported while the house
    // rises (the warnings show in red).
    EXPECT_LT(BoxShare(built, kMessageBox, MessageRed), 0.001) << "no attack yet";
    // The finished house gives living space: its counter grows; the demo house costs nothing, so
    // gold and wood stay.
    EXPECT_GT(ChangedShare(site, built, NumberBox(kLivingSpace).v), 0.02) << "more living space";
    for (int k = 0; k < 2; ++k) {
        EXPECT_LT(ChangedShare(game, built, NumberBox(k).v), 0.01) << "counter " << k;
    }
    // Let go, the builder leaves the info section empty; the idle-worker button selects a free
    // worker.
    const Picture free = ReadBmp(dir / "free.bmp");
    const Picture idle = ReadBmp(dir / "idle.bmp");
    ASSERT_TRUE(free.Ok() && idle.Ok());
    EXPECT_LT(ChangedShare(game, free, info.left, info.top, info.right, info.bottom), 0.05) << "nothing selected";
    EXPECT_GT(ChangedShare(free, idle, info.left, info.top, info.right, info.bottom), 0.1) << "a free worker's portrait";
    EXPECT_GT(ChangedShare(free, idle, commands.left, commands.top, commands.right, commands.bottom), 0.02)
        << "his buttons";
    // The counters name themselves.
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE("counter " + std::to_string(k));
        const Picture tip = ReadBmp(dir / ("counter" + std::to_string(k) + ".bmp"));
        ASSERT_TRUE(tip.Ok());
        EXPECT_LT(BoxShare(built, TooltipBox(k).v, TooltipFill), 0.2) << "no tooltip before";
        EXPECT_GT(BoxShare(tip, TooltipBox(k).v, TooltipFill), 0.4) << "the tooltip below the counter";
    }
}

} // namespace beginners_path_e2e
