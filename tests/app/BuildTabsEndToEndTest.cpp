// The real program on the demo level, its build menu's tabs as a player meets them: each tab
// wears a picture of its own, names itself in a tooltip while the pointer rests on it, and its
// first click opens the page of its group with each button once; the toolbars are read without
// a warning of a button named twice. The idle-worker button beside the minimap selects a worker
// that has nothing to do, and its tooltip lies whole on the screen.
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "HudSlots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace build_tabs_e2e {
namespace fs = std::filesystem;

constexpr const char* kAway = "560 160";
constexpr int kTabs = 3;
constexpr int kIdleWorkerButton = HudSlots::FIRST_MAP_BUTTON + 3;
// A tooltip at its standard place: the right 258 of 1280 design columns, ending at row 768.
constexpr int kTooltipBox[4] = {600, 380, 800, 455};
constexpr int kTooltipScreenWidth = (258 * 800 + 640) / 1280;

// The spread of the brightness inside a box, a border of `inset` pixels left out: a picture
// has one, a plain skin next to none.
double BrightnessSpread(const Picture& p, const HudRect& r, int inset)
{
    double sum = 0.0, squares = 0.0;
    int n = 0;
    for (int y = r.top + inset; y < r.bottom - inset; ++y)
        for (int x = r.left + inset; x < r.right - inset; ++x) {
            const double v = double(p.At(x, y)[0]) + p.At(x, y)[1] + p.At(x, y)[2];
            sum += v;
            squares += v * v;
            ++n;
        }
    if (n == 0)
        return 0.0;
    const double mean = sum / n;
    return std::sqrt(std::max(squares / n - mean * mean, 0.0));
}

// The share of pixels that differ clearly between two boxes of one size in a picture.
double DifferingShare(const Picture& p, const HudRect& a, const HudRect& b, int inset)
{
    int n = 0, differ = 0;
    for (int y = inset; y < std::min(a.Height(), b.Height()) - inset; ++y)
        for (int x = inset; x < std::min(a.Width(), b.Width()) - inset; ++x) {
            const uint8_t* c = p.At(a.left + x, a.top + y);
            const uint8_t* d = p.At(b.left + x, b.top + y);
            differ += std::abs(int(c[0]) - d[0]) + std::abs(int(c[1]) - d[1]) + std::abs(int(c[2]) - d[2]) > 60 ? 1 : 0;
            ++n;
        }
    return n == 0 ? 0.0 : double(differ) / n;
}

// The columns in which a and b differ clearly inside box: first and last, -1 when none.
std::pair<int, int> ChangedColumns(const Picture& a, const Picture& b, const int (&box)[4])
{
    int first = -1, last = -1;
    for (int x = box[0]; x < box[2]; ++x)
        for (int y = box[1]; y < box[3]; ++y) {
            const uint8_t* p = a.At(x, y);
            const uint8_t* q = b.At(x, y);
            if (std::abs(int(p[0]) - q[0]) + std::abs(int(p[1]) - q[1]) + std::abs(int(p[2]) - q[2]) > 60) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    return {first, last};
}

void KeepTabShots(const fs::path& dir, const char* prefix)
{
    // KORVANTH_TABS_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_TABS_SHOTS", prefix);
}

TEST(BuildTabsEndToEnd, EachTabShowsItsPictureAndTooltipAndItsFirstClickOpensItsGroupsButtonsOnce)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("buildtabs");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    StepScript steps;
    steps.After(0, "waitlog 180 Loading Level");
    steps.After(150, std::string("mousemove ") + kAway);
    steps.After(5, "screenshot start.bmp");
    for (int t = 0; t < kTabs; ++t) {
        const std::string tab = HudSlots::Click(Hud().Tab(t));
        steps.After(1, "mousemove " + tab);
        steps.After(5, "screenshot hover" + std::to_string(t) + ".bmp");
        steps.After(1, "click left " + tab);
        steps.After(1, std::string("mousemove ") + kAway);
        steps.After(5, "screenshot away" + std::to_string(t) + ".bmp");
        steps.After(5, "screenshot open" + std::to_string(t) + ".bmp");
    }
    steps.After(1, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(300)), 0) << RealGameLog(dir);
    KeepTabShots(dir, "tabs_");

    const Picture start = ReadBmp(dir / "start.bmp");
    ASSERT_TRUE(start.Ok());
    ASSERT_EQ(start.width, 800);
    constexpr double kPicture = 40.0;
    for (int t = 0; t < kTabs; ++t) {
        SCOPED_TRACE("tab " + std::to_string(t));
        const HudRect tab = HudSlots::ToScreen(Hud().Tab(t));
        EXPECT_GT(BrightnessSpread(start, tab, 2), kPicture) << "a picture, not a plain box";
        if (t > 0) {
            const HudRect before = HudSlots::ToScreen(Hud().Tab(t - 1));
            EXPECT_GT(DifferingShare(start, before, tab, 2), 0.1) << "a picture of its own";
        }
        const Picture hover = ReadBmp(dir / ("hover" + std::to_string(t) + ".bmp"));
        const Picture away = ReadBmp(dir / ("away" + std::to_string(t) + ".bmp"));
        const Picture open = ReadBmp(dir / ("open" + std::to_string(t) + ".bmp"));
        ASSERT_TRUE(hover.Ok() && away.Ok() && open.Ok());
        EXPECT_GT(ChangedShare(start, hover, kTooltipBox), 0.05) << "its tooltip while the pointer rests on it";
        // The first click opens the page with the group's buttons drawn: the page's first place
        // holds a picture; the military page holds one button only, its shortcut hidden while
        // the player has no barracks to lead to.
        const HudRect first = HudSlots::ToScreen(Hud().BuildMenuButton(0, 0));
        const HudRect second = HudSlots::ToScreen(Hud().BuildMenuButton(1, 0));
        EXPECT_GT(BrightnessSpread(open, first, 3), kPicture) << "the page's first button";
        EXPECT_GT(ChangedShare(start, open, first.left, first.top, first.right, first.bottom), 0.5) << "the page open";
        if (t == 2) {
            EXPECT_LT(BrightnessSpread(open, second, 3), 15.0) << "no second barracks button";
        }
        // Each tab's page is its own.
        if (t > 0) {
            const Picture before = ReadBmp(dir / ("open" + std::to_string(t - 1) + ".bmp"));
            EXPECT_GT(ChangedShare(before, open, first.left, first.top, first.right, first.bottom), 0.2);
        }
    }
}

TEST(BuildTabsEndToEnd, TheIdleWorkerButtonSelectsAFreeWorkerAndItsTooltipLiesOnTheScreen)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("idleworker");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    const std::string button = HudSlots::Click(Hud().OnPanel(kIdleWorkerButton));
    StepScript steps;
    steps.After(0, "waitlog 180 Loading Level");
    steps.After(150, std::string("mousemove ") + kAway);
    steps.After(5, "screenshot start.bmp");
    steps.After(1, "mousemove " + button);
    steps.After(5, "screenshot hover.bmp");
    steps.After(1, "click left " + button);
    steps.After(1, std::string("mousemove ") + kAway);
    steps.After(10, "screenshot selected.bmp");
    steps.After(1, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(300)), 0) << RealGameLog(dir);
    KeepTabShots(dir, "idle_");

    const Picture start = ReadBmp(dir / "start.bmp");
    const Picture hover = ReadBmp(dir / "hover.bmp");
    const Picture selected = ReadBmp(dir / "selected.bmp");
    ASSERT_TRUE(start.Ok() && hover.Ok() && selected.Ok());
    // A worker selected: the info section shows his portrait and values, and the commands
    // section his building buttons; at the start nothing is selected and both are empty.
    const HudRect info = HudSlots::ToScreen(Hud().OnPanel(HudSlots::INFO));
    const HudRect commands = HudSlots::ToScreen(Hud().OnPanel(HudSlots::COMMANDS));
    EXPECT_LT(BrightnessSpread(start, info, 0), 15.0) << "nothing selected at the start";
    EXPECT_GT(ChangedShare(start, selected, info.left, info.top, info.right, info.bottom), 0.1) << "the worker's portrait";
    EXPECT_GT(ChangedShare(start, selected, commands.left, commands.top, commands.right, commands.bottom), 0.02)
        << "the worker's buttons";
    // The tooltip's box whole: as wide as its 258 design columns, its left edge that far from
    // the screen's right edge.
    const auto [left, right] = ChangedColumns(start, hover, kTooltipBox);
    ASSERT_GE(left, 0) << "the tooltip shows";
    EXPECT_GE(right - left + 1, kTooltipScreenWidth - 4) << left << ".." << right;
    EXPECT_LE(left + kTooltipScreenWidth, 800) << left;
}

} // namespace build_tabs_e2e
