// The real program on the demo level, commanded with the mouse as a player commands it: a click
// selects a soldier, a frame selects five, Ctrl+1 keeps them as group 1, a right click on the
// ground walks them there, a click on empty ground lets them go, 1 brings the group back and a
// second right click walks it again. The game's record then holds the walk orders, the first
// and the last for the same five soldiers, and the soldiers stay in the picture while they walk.
// Without a selection the toolbar shows the economy, and the drawn pointer follows the mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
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

// Passes from the level's start until the first sight of the units has lifted the fog (units
// in the fog cannot be selected); generous, since a loaded machine runs fewer steps a pass.
constexpr int kHudSettledPass = 150;
// The start view (800 x 600): the west camp's house on the left, its soldiers right of it.
constexpr const char* kSoldier = "430 318";
constexpr const char* kFrameFrom = "360 280";
constexpr const char* kFrameOver = "400 310";
constexpr const char* kFrameTo = "445 335";
constexpr const char* kGround = "600 450";
constexpr const char* kEmptyGround = "700 430";
// Clear of the toolbar panel along the bottom, which would hide walkers standing beside it.
constexpr const char* kOtherGround = "540 410";
constexpr const char* kSky = "400 40";
// The words of a group order before its objects: x, z, -1, formation, facing, spread, flags, n.
constexpr int32_t kGroupCountParam = 7;

// Pixels of the figures' yellow team colour and leather (the grass is greener, the path paler).
size_t FigurePixels(const Picture& p)
{
    size_t n = 0;
    for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
        const int r = p.rgb[i], g = p.rgb[i + 1], b = p.rgb[i + 2];
        if (r > 70 && b < 45 && r > g + 15 && 2 * g > r)
            ++n;
    }
    return n;
}

struct RecordedOrder {
    int32_t id;
    std::vector<int32_t> objects;
};

// The walk and attack orders of the record, in order.
std::vector<RecordedOrder> RecordedOrders(const fs::path& file)
{
    std::vector<RecordedOrder> out;
    ForEachRecordedCommand(file, [&](const CMessageBlock& command) {
        if (command.Id() == PCMD_GROUP_ORDER) {
            RecordedOrder order{command.Id(), {}};
            const int32_t n = command.Param(kGroupCountParam);
            for (int32_t i = 0; i < n; ++i)
                order.objects.push_back(command.Param(kGroupCountParam + 1 + i));
            std::sort(order.objects.begin(), order.objects.end());
            out.push_back(order);
        } else if (command.Id() == PCMD_ATTACK) {
            out.push_back(RecordedOrder{command.Id(), {}});
        }
    });
    return out;
}

TEST(HudEndToEnd, ClicksFramesGroupsAndRightClicksCommandTheSoldiers)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("hud");
    LinkDemoData(folder.Absolute());
    // A settings file of the old text kind: the game records every command it runs.
    std::ofstream(folder.Absolute() / "Engine.ini") << "AUTORECORD 1\n" << kWindowedSettings;

    const int p = kHudSettledPass;
    std::string script = kWaitForLevelStart;
    auto at = [&](int pass, const std::string& command) { script += std::to_string(pass) + " " + command + "\n"; };
    at(p, "screenshot start.bmp");
    at(p + 1, std::string("click left ") + kSoldier);
    at(p + 3, "screenshot one.bmp");
    at(p + 4, std::string("buttondown left ") + kFrameFrom);
    at(p + 5, std::string("mousemove ") + kFrameOver);
    at(p + 6, std::string("mousemove ") + kFrameTo);
    at(p + 7, "screenshot band.bmp");
    at(p + 8, std::string("buttonup left ") + kFrameTo);
    at(p + 10, "screenshot five.bmp");
    at(p + 11, "keydown Left Ctrl");
    at(p + 12, "key 1");
    at(p + 13, "keyup Left Ctrl");
    at(p + 14, std::string("mousemove ") + kGround);
    at(p + 15, std::string("click right ") + kGround);
    at(p + 18, std::string("click left ") + kEmptyGround);
    at(p + 20, "screenshot none.bmp");
    at(p + 21, "key 1");
    at(p + 23, "screenshot group.bmp");
    at(p + 24, std::string("mousemove ") + kSky);
    at(p + 25, std::string("click right ") + kSky);
    at(p + 26, std::string("mousemove ") + kOtherGround);
    at(p + 27, std::string("click right ") + kOtherGround);
    at(p + 45, "screenshot walking.bmp");
    at(p + 90, "screenshot walked.bmp");
    at(p + 91, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {}});
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), script, run, std::chrono::seconds(600)), 0);

    const std::vector<RecordedOrder> orders = RecordedOrders(folder.Absolute() / "autoplay.rec");
    // On a loaded machine the pointer near the top edge scrolls the view far enough for the
    // sky point to meet the far hills: that click may walk the group too.
    ASSERT_GE(orders.size(), 2u) << "two walk orders";
    ASSERT_LE(orders.size(), 3u);
    for (const RecordedOrder& order : orders)
        EXPECT_EQ(order.id, PCMD_GROUP_ORDER) << "walk orders only, no attack";
    EXPECT_EQ(orders.front().objects.size(), 5u) << "the frame took five soldiers";
    EXPECT_EQ(orders.back().objects, orders.front().objects) << "group 1 brought the same five back";

    // What the player saw: the selection markers come and go, the band shows while dragging,
    // and the soldiers left their place.
    const Picture start = ReadBmp(folder.Absolute() / "start.bmp");
    ASSERT_TRUE(start.Ok());
    const int x0 = 320, y0 = 270, x1 = 460, y1 = 360;
    EXPECT_GT(ChangedShare(start, ReadBmp(folder.Absolute() / "one.bmp"), x0, y0, x1, y1), 0.002) << "a marker";
    EXPECT_GT(ChangedShare(start, ReadBmp(folder.Absolute() / "band.bmp"), x0, y0, x1, y1), 0.1) << "the band";
    EXPECT_GT(ChangedShare(start, ReadBmp(folder.Absolute() / "walked.bmp"), x0, y0, x1, y1), 0.02) << "they left";
    // A walking figure plays its walk animation, drawn through the skinning shaders: the five
    // must not vanish from the picture while they walk (they did once, leaving their rings).
    const size_t standing = FigurePixels(ReadBmp(folder.Absolute() / "five.bmp"));
    ASSERT_GT(standing, 100u) << "the soldiers are in the start view";
    EXPECT_GE(FigurePixels(ReadBmp(folder.Absolute() / "walking.bmp")), standing * 4 / 5) << "the walkers are drawn";
}

// Pixels of the region that differ from the colour at a reference point by more than 24.
double ShareUnlike(const Picture& p, int refX, int refY, int x0, int y0, int x1, int y1)
{
    if (!p.Ok())
        return 0.0;
    auto at = [&](int x, int y, size_t c) { return int(p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3 + c]); };
    size_t unlike = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            ++all;
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(at(x, y, c) - at(refX, refY, c)) > 24) {
                    ++unlike;
                    break;
                }
        }
    return all ? double(unlike) / double(all) : 0.0;
}

// Nearly white pixels (the standard pointer) in a region.
size_t WhitePixels(const Picture& p, int x0, int y0, int x1, int y1)
{
    size_t n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t i = (size_t(y) * size_t(p.width) + size_t(x)) * 3;
            n += p.rgb[i] >= 220 && p.rgb[i + 1] >= 220 && p.rgb[i + 2] >= 220 ? 1 : 0;
        }
    return n;
}

TEST(HudEndToEnd, TheStartViewShowsTheEconomyAndTheDrawnPointerFollowsTheMouse)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("hud_economy");
    LinkDemoData(folder.Absolute());
    // The game draws the pointer itself (the system cursor is in no screenshot).
    std::ofstream(folder.Absolute() / "Engine.ini")
        << "<InitFile><HardwareCursor>0</><ScreenFormat>1</><ScreenXSize>800</><ScreenYSize>600</></>";

    const int p = kHudSettledPass;
    std::string script = kWaitForLevelStart;
    auto at = [&](int pass, const std::string& command) { script += std::to_string(pass) + " " + command + "\n"; };
    at(p, std::string("mousemove ") + kEmptyGround);
    at(p + 2, "screenshot start.bmp");
    at(p + 3, std::string("click left ") + kSoldier);
    at(p + 4, std::string("mousemove ") + kOtherGround);
    at(p + 6, "screenshot selected.bmp");
    at(p + 7, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {}});
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), script, run, std::chrono::seconds(600)), 0);

    const Picture start = ReadBmp(folder.Absolute() / "start.bmp");
    const Picture selected = ReadBmp(folder.Absolute() / "selected.bmp");
    ASSERT_TRUE(start.Ok());
    ASSERT_TRUE(selected.Ok());
    // The economy section fills the toolbar's middle without a selection (where the values of a
    // selection go the panel is bare); a selection puts the soldier's commands there instead.
    const HudRect bare = HudSlots::ToScreen(Hud().OnPanel(HudSlots::VALUES));
    const int panelX = (bare.left + bare.right) / 2, panelY = (bare.top + bare.bottom) / 2;
    const HudRect economy = HudSlots::ToScreen(
        HudRect{Hud().OnPanel(HudSlots::ECONOMY).left, Hud().OnPanel(HudSlots::ECONOMY).top,
                Hud().InSection(HudSlots::ECONOMY, 312).right, Hud().OnPanel(HudSlots::ECONOMY).bottom});
    EXPECT_GT(ShareUnlike(start, panelX, panelY, economy.left, economy.top, economy.right, economy.bottom), 0.2)
        << "the worker-pool triangle and numbers";
    EXPECT_GT(ChangedShare(start, selected, economy.left, economy.top, economy.right, economy.bottom), 0.1)
        << "the selection's own contents";
    // The standard pointer stands with its point at the mouse, and moves with it.
    EXPECT_GT(WhitePixels(start, 700, 430, 740, 470), 100u) << "the pointer at the empty ground";
    EXPECT_LT(WhitePixels(selected, 700, 430, 740, 470), 20u) << "the pointer has left the empty ground";
    EXPECT_GT(WhitePixels(selected, 540, 410, 580, 450), 100u) << "the pointer at the other ground";
}

}  // namespace
