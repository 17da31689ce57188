// The real program on the demo level: where a button's tooltip shows. A build-menu button stands
// above the toolbar's top line, so its tooltip opens at the button, below its lower left corner;
// a button of the toolbar itself has its tooltip at the standard place, right of the screen
// above the toolbar. Both stay on the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "HudSlots.h"

namespace hud_tooltip_e2e {

// The window (800 x 600): the houses tab and the house's build button on its page, one of the
// map buttons beside the minimap, and bare ground away from every button.
const std::string kHousesTab = HudSlots::Click(Hud().Tab(1));
const HudRect kHouseRect = HudSlots::ToScreen(Hud().BuildMenuButton(0, 0));
const std::string kHouseButton = kHouseRect.Centre();
const std::string kMapButton = HudSlots::Click(Hud().OnPanel(HudSlots::FIRST_MAP_BUTTON));
constexpr const char* kAside = "700 100";
// Below the house button's lower left corner, and the standard place.
const HudBox kAtTheButtonBox = HudRect{kHouseRect.left + 7, kHouseRect.bottom + 3, kHouseRect.left + 137, kHouseRect.bottom + 28}.Box();
const int (&kAtTheButton)[4] = kAtTheButtonBox.v;
constexpr int kStandardPlace[4] = {650, 438, 790, 448};

// Share of the box's pixels in the tooltip's dark blue-grey fill.
double TooltipFillShare(const Picture& p, const int (&box)[4])
{
    return BoxShare(p, box,
                    [](int r, int g, int b) { return r < 30 && g < 30 && b < 34 && b > r && std::abs(r - g) < 6; });
}

TEST(HudEndToEnd, ABuildButtonsTooltipOpensAtTheButtonAToolbarButtonsAtTheStandardPlace)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("hudtooltip");
    LinkDemoData(folder.Absolute());
    std::ofstream(folder.Absolute() / "Engine.ini") << kWindowedSettings;

    std::string script = kWaitForLevelStart;
    auto at = [&](int pass, const std::string& command) { script += std::to_string(pass) + " " + command + "\n"; };
    at(150, std::string("click left ") + kHousesTab);
    at(152, std::string("mousemove ") + kAside);
    at(160, "screenshot menu.bmp");
    at(161, std::string("mousemove ") + kHouseButton);
    at(165, "screenshot house.bmp");
    at(166, std::string("mousemove ") + kMapButton);
    at(170, "screenshot map.bmp");
    at(171, "quit");
    // Paced time: the tooltip's 150 ms after the pointer leaves must have passed by the shot four
    // passes later however quickly the frames come.
    const RealGameRun run = OnlyScreenshotsDrawn(RealGameRun{{"-level", "multiplayer/riverford"}, kRunUntilQuit, {}});
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), script, run, std::chrono::seconds(600)), 0);
    // KORVANTH_TOOLTIP_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(folder.Absolute(), "KORVANTH_TOOLTIP_SHOTS", "tooltip_");

    const Picture menu = ReadBmp(folder.Absolute() / "menu.bmp");
    const Picture house = ReadBmp(folder.Absolute() / "house.bmp");
    const Picture map = ReadBmp(folder.Absolute() / "map.bmp");
    ASSERT_TRUE(menu.Ok() && house.Ok() && map.Ok()) << RealGameLog(folder.Absolute());
    EXPECT_LT(TooltipFillShare(menu, kAtTheButton), 0.2) << "no tooltip before";
    EXPECT_LT(TooltipFillShare(menu, kStandardPlace), 0.2) << "no tooltip before";
    EXPECT_GT(TooltipFillShare(house, kAtTheButton), 0.6) << "the house's tooltip at its button";
    EXPECT_LT(TooltipFillShare(house, kStandardPlace), 0.2) << "not at the standard place";
    EXPECT_GT(TooltipFillShare(map, kStandardPlace), 0.6) << "the map button's tooltip at the standard place";
    EXPECT_LT(TooltipFillShare(map, kAtTheButton), 0.2);
}

}  // namespace hud_tooltip_e2e
