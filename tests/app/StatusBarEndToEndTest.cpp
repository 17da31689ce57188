// The real program on the demo level: the resources as a player reads them. The pointer resting
// on a counter of the status bar names its resource in a tooltip below it; the ore a miner
// brings from a gold vein raises the counter whose tooltip names ore from gold veins, and no
// other; a building's cost in its tooltip shows each resource's icon before its number, and
// the stock pays it once, when the site is placed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QuickGatherers.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "HudSlots.h"

namespace status_bar_e2e {

constexpr int kSettledPass = 150;
constexpr const char* kAside = "700 200";
// The counters (data/gifcon/statusbar.ini): gold, wood, stone, ore, the fifth resource and living
// space, 120 design units apart from 14 on; the tooltip opens below the bar at the counter.
constexpr int kCounters = 6;
constexpr int kOre = 3;
int CounterLeft(int k) { return (14 + 120 * k) * 800 / 1280; }
std::string OverCounter(int k) { return std::to_string(CounterLeft(k) + 14) + " 6"; }
HudBox TooltipBox(int k) { return {{CounterLeft(k) + 2, 24, CounterLeft(k) + 40, 38}}; }
// The counter's number beside its icon.
HudBox NumberBox(int k) { return {{CounterLeft(k) + 12, 1, CounterLeft(k) + 60, 13}}; }

bool TooltipFill(int r, int g, int b) { return r < 30 && g < 30 && b < 34 && b > r && std::abs(r - g) < 6; }
bool Bright(int r, int g, int b) { return r > 150 && g > 150 && b > 150; }
// The resource pictograms' sand colour, which no text of the tooltip has.
bool IconSand(int r, int g, int b) { return r > 150 && r > b + 50 && g > b + 30; }

// Width in pixels of the bright text in the row band of a tooltip opened at counter k.
int TextWidth(const Picture& p, int k)
{
    int left = p.width, right = -1;
    for (int y = 22; y < 44; ++y)
        for (int x = CounterLeft(k); x < std::min(p.width, CounterLeft(k) + 300); ++x) {
            const uint8_t* c = p.At(x, y);
            if (Bright(c[0], c[1], c[2])) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    return right < 0 ? 0 : right - left + 1;
}

TEST(StatusBarEndToEnd, EachCounterIsNamedByATooltipBelowIt)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("statusbar_names");
    LinkDemoData(folder.Absolute());
    std::ofstream(folder.Absolute() / "Engine.ini") << kWindowedSettings;
    const int p = kSettledPass;
    std::string script = kWaitForLevelStart;
    auto at = [&](int pass, const std::string& command) { script += std::to_string(pass) + " " + command + "\n"; };
    at(p, std::string("mousemove ") + kAside);
    at(p + 2, "screenshot before.bmp");
    for (int k = 0; k < kCounters; ++k) {
        at(p + 3 + 4 * k, "mousemove " + OverCounter(k));
        at(p + 6 + 4 * k, "screenshot counter" + std::to_string(k) + ".bmp");
    }
    at(p + 30, std::string("mousemove ") + kAside);
    at(p + 45, "screenshot after.bmp");
    at(p + 46, "quit");
    // Paced time: a left tooltip lingers for a while of the clock, which undrawn passes on a quick
    // machine would not reach.
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), script, run, std::chrono::seconds(600)), 0);
    // KORVANTH_STATUS_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(folder.Absolute(), "KORVANTH_STATUS_SHOTS", "names_");

    const Picture before = ReadBmp(folder.Absolute() / "before.bmp");
    const Picture after = ReadBmp(folder.Absolute() / "after.bmp");
    ASSERT_TRUE(before.Ok() && after.Ok()) << RealGameLog(folder.Absolute());
    int widths[kCounters] = {};
    for (int k = 0; k < kCounters; ++k) {
        SCOPED_TRACE("counter " + std::to_string(k));
        const Picture shot = ReadBmp(folder.Absolute() / ("counter" + std::to_string(k) + ".bmp"));
        ASSERT_TRUE(shot.Ok());
        EXPECT_LT(BoxShare(before, TooltipBox(k).v, TooltipFill), 0.2) << "no tooltip before";
        EXPECT_GT(BoxShare(shot, TooltipBox(k).v, TooltipFill), 0.4) << "the tooltip below the counter";
        // The tooltip, 258 design units wide, reaches over the next two counters.
        for (int other = 0; other < kCounters; ++other) {
            if (other < k || other > k + 2) {
                EXPECT_LT(BoxShare(shot, TooltipBox(other).v, TooltipFill), 0.2) << "only there";
            }
        }
        widths[k] = TextWidth(shot, k);
        EXPECT_GT(widths[k], 10) << "a name in it";
        EXPECT_LT(BoxShare(after, TooltipBox(k).v, TooltipFill), 0.2) << "gone once the pointer left the bar";
    }
    // German text table: "Gold", "Holz", "Stein", "Erz (aus Goldadern)", "Fünfter Rohstoff",
    // "Wohnraum: belegt/verfügbar": each counter its own name.
    EXPECT_GT(widths[kOre], 2 * widths[0]);
    EXPECT_GT(widths[4], 2 * widths[1]);
    EXPECT_GT(widths[5], widths[4]);
    EXPECT_GT(widths[2], widths[0]);
}

// A vein of four gold in front of the west camp's workers and a keep of theirs nearer than the
// level's own; west's miners bring 300 a minute.
constexpr const char* kVeinObjects = R"([OBJECT]
{
OBJ_GUID 5401
OBJ_POSITION 2624.0 560.0 7616.0
[CONFIG]
{
CONFIG_GUID 26
{
CONFIG_ENABLE TRUE
CONFIG_VALUE "4"
}
}
}
[OBJECT]
{
OBJ_GUID 5202
OBJ_POSITION 2624.0 560.0 6336.0
OBJ_COLOR 0
}
)";

TEST(StatusBarEndToEnd, AGoldVeinsYieldRaisesTheOreCounter)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("statusbar_vein");
    LinkDemoData(folder.Absolute());
    ASSERT_TRUE(WriteDemoLevelWithConfig(folder.Absolute(), kWestConfigFrom, kWestConfigTo, kVeinObjects))
        << "the level's west player block changed";
    std::ofstream(folder.Absolute() / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;
    const int p = kSettledPass;
    std::string script = kWaitForLevelStart;
    auto at = [&](int pass, const std::string& command) { script += std::to_string(pass) + " " + command + "\n"; };
    at(p, std::string("mousemove ") + kAside);
    at(p + 2, "screenshot before.bmp");
    at(p + 3, "click left 379 350");
    at(p + 5, "mousemove 415 405");
    at(p + 7, "click right 415 405");
    at(p + 9, std::string("mousemove ") + kAside);
    at(p + 10, "waitlog 300 Liefere Ladung ab");
    at(p + 20, "screenshot delivered.bmp");
    at(p + 21, "mousemove " + OverCounter(kOre));
    at(p + 25, "screenshot named.bmp");
    at(p + 26, "quit");
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = 100;
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), script, run, std::chrono::seconds(600)), 0);
    KeepShotsForALook(folder.Absolute(), "KORVANTH_STATUS_SHOTS", "vein_");

    const std::string log = RealGameLog(folder.Absolute());
    ASSERT_NE(log.find("Liefere Ladung ab"), std::string::npos) << "the miner brought a load home";
    const Picture before = ReadBmp(folder.Absolute() / "before.bmp");
    const Picture delivered = ReadBmp(folder.Absolute() / "delivered.bmp");
    const Picture named = ReadBmp(folder.Absolute() / "named.bmp");
    ASSERT_TRUE(before.Ok() && delivered.Ok() && named.Ok());
    EXPECT_GT(ChangedShare(before, delivered, NumberBox(kOre).v), 0.02) << "the ore counter rose";
    for (int k = 0; k < kCounters; ++k) {
        if (k != kOre && k != 5) {
            EXPECT_LT(ChangedShare(before, delivered, NumberBox(k).v), 0.01) << "counter " << k << " stayed";
        }
    }
    EXPECT_GT(BoxShare(named, TooltipBox(kOre).v, TooltipFill), 0.4) << "its tooltip";
    EXPECT_GT(TextWidth(named, kOre), 60) << "names ore from gold veins";
}

TEST(StatusBarEndToEnd, ABuildingsCostShowsTheIconOfEachResource)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("statusbar_cost");
    LinkDemoData(folder.Absolute());
    std::ofstream(folder.Absolute() / "Engine.ini") << kWindowedSettings;
    const HudRect button = HudSlots::ToScreen(Hud().BuildMenuButton(0, 0));
    const int p = kSettledPass;
    std::string script = kWaitForLevelStart;
    auto at = [&](int pass, const std::string& command) { script += std::to_string(pass) + " " + command + "\n"; };
    at(p, "click left 351 345");
    at(p + 3, "click left " + HudSlots::Click(Hud().Tab(2)));
    at(p + 5, std::string("mousemove ") + kAside);
    at(p + 7, "screenshot menu.bmp");
    at(p + 8, "mousemove " + button.Centre());
    at(p + 13, "screenshot cost.bmp");
    at(p + 14, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {}});
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), script, run, std::chrono::seconds(600)), 0);
    KeepShotsForALook(folder.Absolute(), "KORVANTH_STATUS_SHOTS", "cost_");

    const Picture menu = ReadBmp(folder.Absolute() / "menu.bmp");
    const Picture cost = ReadBmp(folder.Absolute() / "cost.bmp");
    ASSERT_TRUE(menu.Ok() && cost.Ok());
    // The tooltip opens below the button's lower left corner: the title, then the cost line
    // with the barracks' gold and wood.
    const HudBox title{{button.left + 7, button.bottom + 3, button.left + 137, button.bottom + 12}};
    const HudBox costLine{{button.left + 7, button.bottom + 12, button.left + 137, button.bottom + 28}};
    EXPECT_GT(BoxShare(cost, title.v, TooltipFill), 0.4) << "the tooltip is open";
    EXPECT_EQ(BoxShare(menu, costLine.v, IconSand), 0.0) << "nothing sand-coloured there before";
    EXPECT_EQ(BoxShare(cost, title.v, IconSand), 0.0) << "the title has no icon";
    EXPECT_GT(BoxShare(cost, costLine.v, IconSand), 0.01) << "the resources' icons in the cost line";
}

}  // namespace status_bar_e2e

namespace status_bar_e2e {

// The barracks' site is paid whole when it is placed (150 gold and 100 wood, the cost its
// tooltip shows); the stock then stays while the worker raises it, to the end.
TEST(StatusBarEndToEnd, ABarracksIsPaidOnceWhenPlacedAndNotWhileItIsRaised)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("statusbar_barracks");
    LinkDemoData(folder.Absolute());
    std::ofstream(folder.Absolute() / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;
    constexpr int kLooks = 8;
    StepScript steps;
    steps.After(0, "waitlog 180 Loading Level");
    steps.After(150, std::string("mousemove ") + kAside);
    steps.After(2, "screenshot start.bmp");
    steps.After(1, "click left 351 345");
    steps.After(10, "click left " + HudSlots::Click(Hud().Tab(2)));
    steps.After(10, "click left " + HudSlots::Click(Hud().BuildMenuButton(0, 0)));
    // Green for the barracks: east of the house, clear of the build menu's frame.
    steps.After(10, "mousemove 520 440");
    steps.After(10, "click left 520 440");
    steps.After(1, "waitlog 60 SetBuildingClick PlayerID 0");
    steps.After(5, "screenshot site.bmp");
    steps.After(1, "mousemove 600 440");
    steps.After(10, "click right 600 440");
    steps.After(1, "waitlog 60 PMSG_CONSTRUCT_BUILDING empfangen");
    for (int i = 0; i < kLooks; ++i)
        steps.After(30, "screenshot raising" + std::to_string(i) + ".bmp");
    steps.After(1, "waitlog 300 5203 fertig gebaut (Spieler 0)");
    steps.After(5, "screenshot built.bmp");
    steps.After(1, "quit");
    const RealGameRun run =
        OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), steps.Text(), run, std::chrono::seconds(900)), 0);
    KeepShotsForALook(folder.Absolute(), "KORVANTH_STATUS_SHOTS", "barracks_");
    EXPECT_EQ(RealGameLog(folder.Absolute()).find("Eingabeskript: nach"), std::string::npos) << "every wait ended in time";

    const Picture start = ReadBmp(folder.Absolute() / "start.bmp");
    const Picture site = ReadBmp(folder.Absolute() / "site.bmp");
    ASSERT_TRUE(start.Ok() && site.Ok());
    constexpr int kGold = 0, kWood = 1, kStone = 2;
    EXPECT_GT(ChangedShare(start, site, NumberBox(kGold).v), 0.02) << "gold paid for the site";
    EXPECT_GT(ChangedShare(start, site, NumberBox(kWood).v), 0.02) << "wood paid for the site";
    EXPECT_LT(ChangedShare(start, site, NumberBox(kStone).v), 0.01) << "no stone";
    std::vector<std::string> looks;
    for (int i = 0; i < kLooks; ++i)
        looks.push_back("raising" + std::to_string(i) + ".bmp");
    looks.push_back("built.bmp");
    for (const std::string& name : looks) {
        SCOPED_TRACE(name);
        const Picture later = ReadBmp(folder.Absolute() / name);
        ASSERT_TRUE(later.Ok());
        for (int k : {kGold, kWood, kStone}) {
            EXPECT_LT(ChangedShare(site, later, NumberBox(k).v), 0.01) << "counter " << k << " as it was after placing";
        }
    }
}

}  // namespace status_bar_e2e
