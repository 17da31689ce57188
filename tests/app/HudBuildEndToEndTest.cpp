// The real program on the demo level, building as a player builds: a click selects a worker
// (its portrait and its building buttons appear in the toolbar), the build menu's military tab
// opens the page of the barracks, the barracks' button starts the placement and its model
// follows the pointer, red far from the player's buildings, where a click is refused and sends
// nothing. A click beside the house then sends the site when the rules let it stand there: a
// building may only stand near a finished building of its player, which the demo's houses are
// once they carry the building behaviour; the record then holds that one placement, the
// barracks for the local player. The houses tab's shortcut to the player's house selects the
// house; the upgrade it is ordered to make is counted on the shortcut until it is done.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

namespace hud_build_e2e {

// Passes from the level's start until the fog has lifted from the units.
constexpr int kSettledPass = 150;
// The start view (800 x 600).
constexpr const char* kWorker = "351 345";
const std::string kBuildingTab = HudSlots::Click(Hud().Tab(2));
const std::string kBarracksButton = HudSlots::Click(Hud().BuildMenuButton(0, 0));
constexpr const char* kTooFar = "700 200";
constexpr const char* kBesideHouse = "440 390";
constexpr int32_t kBarracks = 5203;
// The houses tab, its page's house button and the shortcut to the house beside it, and the
// house's stone-walls upgrade button in the toolbar.
const std::string kHousesTab = HudSlots::Click(Hud().Tab(1));
const HudRect kHouseButton = HudSlots::ToScreen(Hud().BuildMenuButton(0, 0));
const HudRect kHouseShortcut = HudSlots::ToScreen(Hud().BuildMenuButton(1, 0));
const std::string kStoneWallsButton = HudSlots::Click(Hud().Command(5, 0));
constexpr int32_t kStoneWalls = 9010;
// The house's forge upgrade (9100), left of the stone walls, and its fire arrows (9101), first in
// the second row.
const std::string kForgeButton = HudSlots::Click(Hud().Command(4, 0));
const std::string kFireArrowsButton = HudSlots::Click(Hud().Command(0, 1));
constexpr int32_t kLocalPlayer = 0;
// The toolbar panel and the build menu frame on the screen.
const HudBox kToolbarBox = HudSlots::ToScreen(Hud().PanelClient()).Box();
const HudBox kMenuBox = HudSlots::ToScreen(Hud().BuildMenuFrame()).Box();

// Pixels around a point whose red (channel 0) or green (channel 1) clearly leads the others.
size_t TintedPixels(const Picture& p, int cx, int cy, int channel)
{
    size_t n = 0;
    for (int y = std::max(cy - 120, 0); y < std::min(cy + 120, p.height); ++y)
        for (int x = std::max(cx - 120, 0); x < std::min(cx + 120, p.width); ++x) {
            const size_t i = (size_t(y) * size_t(p.width) + size_t(x)) * 3;
            const int c = p.rgb[i + size_t(channel)];
            int others = 0;
            for (int k = 0; k < 3; ++k)
                if (k != channel)
                    others = std::max(others, int(p.rgb[i + size_t(k)]));
            if (c > others + 60)
                ++n;
        }
    return n;
}

std::vector<std::vector<int32_t>> RecordedPlacements(const fs::path& file)
{
    std::vector<std::vector<int32_t>> out;
    ForEachRecordedCommand(file, [&](const CMessageBlock& command) {
        if (command.Id() == PCMD_SET_BUILDING_CLICK) {
            std::vector<int32_t> words;
            for (int32_t i = 0; i < command.Count(); ++i)
                words.push_back(command.Param(i));
            out.push_back(words);
        }
    });
    return out;
}

TEST(HudEndToEnd, AWorkerPlacesABarracksFromTheBuildMenu)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("hudbuild");
    LinkDemoData(folder.Absolute());
    std::ofstream(folder.Absolute() / "Engine.ini") << "AUTORECORD 1\n" << kWindowedSettings;

    const int p = kSettledPass;
    std::string script = kWaitForLevelStart;
    auto at = [&](int pass, const std::string& command) { script += std::to_string(pass) + " " + command + "\n"; };
    at(p, "screenshot start.bmp");
    at(p + 1, std::string("click left ") + kWorker);
    at(p + 3, "screenshot worker.bmp");
    at(p + 4, std::string("click left ") + kBuildingTab);
    at(p + 6, "screenshot menu.bmp");
    at(p + 7, std::string("click left ") + kBarracksButton);
    at(p + 9, std::string("mousemove ") + kTooFar);
    at(p + 11, "screenshot red.bmp");
    at(p + 12, std::string("click left ") + kTooFar);
    at(p + 14, std::string("mousemove ") + kBesideHouse);
    at(p + 16, "screenshot beside.bmp");
    at(p + 17, std::string("click left ") + kBesideHouse);
    at(p + 40, "screenshot placed.bmp");
    at(p + 41, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {}});
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), script, run, std::chrono::seconds(600)), 0);
    KeepShotsForALook(folder.Absolute(), "KORVANTH_BUILD_SHOTS", "build_");

    const std::vector<std::vector<int32_t>> placed = RecordedPlacements(folder.Absolute() / "autoplay.rec");
    // Only the second click may have sent a site, and only the barracks for the local player.
    ASSERT_LE(placed.size(), 1u) << "the refused click sent nothing";
    for (const std::vector<int32_t>& words : placed) {
        ASSERT_EQ(words.size(), 11u);
        EXPECT_EQ(words[0], kLocalPlayer);
        EXPECT_EQ(words[3], kBarracks);
    }

    const Picture start = ReadBmp(folder.Absolute() / "start.bmp");
    const Picture worker = ReadBmp(folder.Absolute() / "worker.bmp");
    const Picture menu = ReadBmp(folder.Absolute() / "menu.bmp");
    ASSERT_TRUE(start.Ok() && worker.Ok() && menu.Ok());
    EXPECT_GT(ChangedShare(start, worker, kToolbarBox.v[0], kToolbarBox.v[1], kToolbarBox.v[2], kToolbarBox.v[3]), 0.02) << "the worker's portrait and buttons";
    EXPECT_GT(ChangedShare(worker, menu, kMenuBox.v[0], kMenuBox.v[1], kMenuBox.v[2], kMenuBox.v[3]), 0.2) << "the build menu's page";
    const Picture red = ReadBmp(folder.Absolute() / "red.bmp");
    ASSERT_TRUE(red.Ok());
    EXPECT_GT(TintedPixels(red, 700, 200, 0), 150u) << "a red barracks where it cannot stand";
    EXPECT_LT(TintedPixels(worker, 700, 200, 0), 50u) << "no red there before";
}

// The shortcut's picture: the house's icon, not shaded while the house has an upgrade to
// offer; the share done and the count while the house makes its upgrade (which only the
// selected house can be ordered to make: the record holds it for that building), and the
// icon again once the upgrade is done; the in-production overlay drawn darker over it once the
// house has no upgrade left to offer.
TEST(HudEndToEnd, TheHousesShortcutSelectsItAndCountsTheUpgradeItMakes)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("hudshortcut");
    LinkDemoData(folder.Absolute());
    // The upgrades' log lines are what the script waits for.
    std::ofstream(folder.Absolute() / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\nAUTORECORD 1\n" << kWindowedSettings;

    const int p = kSettledPass;
    std::string script = kWaitForLevelStart;
    auto at = [&](int pass, const std::string& command) { script += std::to_string(pass) + " " + command + "\n"; };
    at(p, "screenshot start.bmp");
    at(p + 1, std::string("click left ") + kHousesTab);
    at(p + 3, std::string("mousemove ") + kTooFar);
    at(p + 5, "screenshot menu.bmp");
    at(p + 6, "click left " + kHouseShortcut.Centre());
    at(p + 9, std::string("mousemove ") + kTooFar);
    at(p + 11, "screenshot house.bmp");
    at(p + 12, std::string("click left ") + kStoneWallsButton);
    at(p + 14, std::string("mousemove ") + kTooFar);
    at(p + 20, "screenshot counting.bmp");
    // The upgrade takes a few game seconds; Tab runs the game faster meanwhile.
    at(p + 21, "keydown Tab");
    at(p + 250, "screenshot done.bmp");
    at(p + 251, "keyup Tab");
    // The house's other upgrades: with none left to offer the shortcut is shaded.
    at(p + 253, std::string("click left ") + kForgeButton);
    at(p + 255, std::string("mousemove ") + kTooFar);
    at(p + 256, "keydown Tab");
    at(p + 257, "waitlog 120 Upgrade GUID 9100 wird");
    at(p + 260, "keyup Tab");
    at(p + 262, std::string("click left ") + kFireArrowsButton);
    at(p + 264, std::string("mousemove ") + kTooFar);
    at(p + 265, "keydown Tab");
    at(p + 266, "waitlog 120 Upgrade GUID 9101 wird");
    at(p + 269, "keyup Tab");
    // The build menu follows the player's upgrades twice a second.
    at(p + 300, "screenshot shaded.bmp");
    at(p + 301, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {}});
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), script, run, std::chrono::seconds(600)), 0);
    // KORVANTH_SHORTCUT_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(folder.Absolute(), "KORVANTH_SHORTCUT_SHOTS", "shortcut_");

    int upgrades = 0;
    ForEachRecordedCommand(folder.Absolute() / "autoplay.rec", [&](const CMessageBlock& command) {
        if (command.Id() == PCMD_PRODUCE && command.Param(0) > 0 && command.Param(1) == kStoneWalls &&
            command.Param(2) == kLocalPlayer)
            ++upgrades;
    });
    EXPECT_EQ(upgrades, 1) << "the house the shortcut selected makes the upgrade";

    const Picture start = ReadBmp(folder.Absolute() / "start.bmp");
    const Picture menu = ReadBmp(folder.Absolute() / "menu.bmp");
    const Picture house = ReadBmp(folder.Absolute() / "house.bmp");
    const Picture counting = ReadBmp(folder.Absolute() / "counting.bmp");
    const Picture done = ReadBmp(folder.Absolute() / "done.bmp");
    const Picture shaded = ReadBmp(folder.Absolute() / "shaded.bmp");
    ASSERT_TRUE(start.Ok() && menu.Ok() && house.Ok() && counting.Ok() && done.Ok() && shaded.Ok())
        << RealGameLog(folder.Absolute());
    auto box = [](const HudRect& r) {
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        return std::array<int, 4>{x - 16, y - 16, x + 16, y + 16};
    };
    auto brightness = [](const Picture& pic, const std::array<int, 4>& b) {
        int64_t sum = 0;
        for (int y = b[1]; y < b[3]; ++y)
            for (int x = b[0]; x < b[2]; ++x)
                sum += pic.At(x, y)[0] + pic.At(x, y)[1] + pic.At(x, y)[2];
        return double(sum) / double((b[2] - b[0]) * (b[3] - b[1]) * 3);
    };
    const std::array<int, 4> plain = box(kHouseButton), shortcut = box(kHouseShortcut);
    EXPECT_GT(ChangedShare(start, menu, shortcut[0], shortcut[1], shortcut[2], shortcut[3]), 0.2) << "the shortcut shown";
    EXPECT_NEAR(brightness(menu, shortcut), brightness(menu, plain), 3.0) << "an upgrade to offer: not shaded";
    EXPECT_GT(ChangedShare(start, house, kToolbarBox.v[0], kToolbarBox.v[1], kToolbarBox.v[2], kToolbarBox.v[3]), 0.02)
        << "the house's buttons in the toolbar";
    EXPECT_LT(brightness(counting, shortcut), brightness(house, shortcut) - 20.0) << "the share still to make";
    EXPECT_LT(ChangedShare(house, counting, plain[0], plain[1], plain[2], plain[3]), 0.01) << "not on the build button";
    EXPECT_NEAR(brightness(done, shortcut), brightness(house, shortcut), 3.0) << "done: the icon again";
    // All of the house's upgrades are done: the shortcut draws the in-production overlay darker
    // over the icon, the build button stays as it was.
    EXPECT_NE(RealGameLog(folder.Absolute()).find("Upgrade GUID 9100 wird"), std::string::npos);
    EXPECT_NE(RealGameLog(folder.Absolute()).find("Upgrade GUID 9101 wird"), std::string::npos);
    EXPECT_LT(brightness(shaded, shortcut), brightness(house, shortcut) - 15.0) << "no upgrade left: darker";
    EXPECT_GT(ChangedShare(house, shaded, shortcut[0], shortcut[1], shortcut[2], shortcut[3]), 0.2);
    EXPECT_LT(ChangedShare(house, shaded, plain[0], plain[1], plain[2], plain[3]), 0.01) << "not on the build button";
}

}  // namespace hud_build_e2e
