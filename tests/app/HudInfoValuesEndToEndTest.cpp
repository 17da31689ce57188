// The value display and the priority panel in the real program: without a selection the
// economy section shows the five work-priority items, and dragging the first onto the fourth
// posts the new order (the game's record holds it); a click on a soldier shows its values right
// of its portrait. Then an in-game dialogue opens in the middle of the screen with its close
// button, and a click on that button closes it.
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

constexpr int kValuesSettledPass = 150;
// The start view (800 x 600): a soldier of the west camp.
constexpr const char* kValuesSoldier = "430 318";
constexpr const char* kValuesEmptyGround = "700 460";
// Priority items of the economy section (the priority panel's slot 312, its items from 315).
HudRect PriorityItem(int index)
{
    return HudSlots::ToScreen(Hud().InSectionChild(HudSlots::ECONOMY, 312, 315 + index));
}
const std::string kFirstItem = PriorityItem(0).Centre();
const std::string kFourthItem = PriorityItem(3).Centre();
// The in-game dialogue's frame: 664 design units wide from (340, 300), its close button 60
// units square, centred, below the one line of text (design 672, about 398).
constexpr const char* kCloseButton = "420 233";

double ValuesChanged(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1)
{
    if (!a.Ok() || a.width != b.width || a.height != b.height)
        return 0.0;
    size_t differing = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++all)
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(a.At(x, y)[c]) - int(b.At(x, y)[c])) > 24) {
                    ++differing;
                    break;
                }
    return all ? double(differing) / double(all) : 0.0;
}

size_t ValuesWhitePixels(const Picture& p, int x0, int y0, int x1, int y1)
{
    size_t n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* c = p.At(x, y);
            n += c[0] > 220 && c[1] > 220 && c[2] > 220 ? 1 : 0;
        }
    return n;
}

// The work priorities the record's commands set, in order.
std::vector<std::vector<int32_t>> RecordedPriorities(const fs::path& file)
{
    std::vector<std::vector<int32_t>> out;
    ForEachRecordedCommand(file, [&](const CMessageBlock& command) {
        if (command.Id() == PCMD_SET_WORKER_PRIORITIES) {
            std::vector<int32_t> kinds;
            for (int32_t i = 1; i < command.Count(); ++i)
                kinds.push_back(command.Param(i));
            out.push_back(kinds);
        }
    });
    return out;
}

}  // namespace

TEST(HudInfoValuesEndToEnd, PriorityDragValueDisplayAndAnInGameDialogueClosedByItsButton)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("hud_values");
    LinkDemoData(folder.Absolute());
    std::ofstream(folder.Absolute() / "Engine.ini") << "AUTORECORD 1\n" << kWindowedSettings;

    int p = kValuesSettledPass;
    std::string script = kWaitForLevelStart;
    auto at = [&](int pass, const std::string& command) { script += std::to_string(pass) + " " + command + "\n"; };
    at(p, std::string("mousemove ") + kValuesEmptyGround);
    at(p + 2, "screenshot economy.bmp");
    at(p + 3, std::string("mousemove ") + kFirstItem);
    at(p + 4, std::string("buttondown left ") + kFirstItem);
    at(p + 5, std::string("mousemove ") + kFourthItem);
    at(p + 6, std::string("buttonup left ") + kFourthItem);
    at(p + 7, std::string("mousemove ") + kValuesEmptyGround);
    at(p + 9, "screenshot swapped.bmp");
    at(p + 10, std::string("click left ") + kValuesSoldier);
    at(p + 13, "screenshot values.bmp");
    p += 14;
    at(p++, "key F12");
    p += 3;
    script += TypedLine("game/startingamedialog(16102,0)", p);
    at(p++, "keydown Left Ctrl");
    at(p++, "key F12");
    at(p++, "keyup Left Ctrl");
    // The console folds away over a second of real time; passes last at least 1/60 s.
    p += 70;
    at(p++, "screenshot dialogue.bmp");
    at(p++, std::string("mousemove ") + kCloseButton);
    at(p++, std::string("click left ") + kCloseButton);
    p += 4;
    at(p++, "screenshot closed.bmp");
    at(p + 2, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), script, run, std::chrono::seconds(600)), 0);

    const Picture economy = ReadBmp(folder.Absolute() / "economy.bmp");
    const Picture swapped = ReadBmp(folder.Absolute() / "swapped.bmp");
    const Picture values = ReadBmp(folder.Absolute() / "values.bmp");
    ASSERT_TRUE(economy.Ok() && swapped.Ok() && values.Ok()) << RealGameLog(folder.Absolute());

    // The drag posted the order with the first item in the fourth place, and the items swapped.
    const std::vector<std::vector<int32_t>> orders = RecordedPriorities(folder.Absolute() / "autoplay.rec");
    ASSERT_FALSE(orders.empty()) << RealGameLog(folder.Absolute());
    EXPECT_EQ(orders.back(), (std::vector<int32_t>{8, 6, 7, 5, 4}));
    auto changed = [&](int item) {
        const HudRect r = PriorityItem(item).Inset(2);
        return ValuesChanged(economy, swapped, r.left, r.top, r.right, r.bottom);
    };
    EXPECT_GT(changed(0), 0.2) << "the first place shows another item";
    EXPECT_GT(changed(3), 0.2) << "the fourth place too";
    EXPECT_LT(changed(1), 0.05) << "the second place stays";

    // The soldier's values: icons and white text right of its portrait, below its name.
    const HudRect v = HudSlots::ToScreen(Hud().OnPanel(HudSlots::VALUES));
    EXPECT_GT(ValuesChanged(economy, values, v.left, v.top, v.right, v.bottom), 0.05);
    EXPECT_GT(ValuesWhitePixels(values, v.left, v.top, v.right, v.bottom), 8u);
    EXPECT_LT(ValuesWhitePixels(economy, v.left, v.top, v.right, v.bottom), 3u);

    // The dialogue's frame over the middle of the view, gone after the click on its button.
    const Picture dialogue = ReadBmp(folder.Absolute() / "dialogue.bmp");
    const Picture closed = ReadBmp(folder.Absolute() / "closed.bmp");
    ASSERT_TRUE(dialogue.Ok() && closed.Ok()) << RealGameLog(folder.Absolute());
    EXPECT_GT(ValuesChanged(values, dialogue, 220, 180, 620, 250), 0.3) << "the frame shows";
    EXPECT_GT(ValuesWhitePixels(dialogue, 220, 180, 620, 220), 40u) << "its text";
    EXPECT_GT(ValuesChanged(dialogue, closed, 220, 180, 620, 250), 0.3) << "the click closed it";
    EXPECT_LT(ValuesWhitePixels(closed, 220, 180, 620, 220), 10u);
}
