// The real program on the demo level, ordering through the toolbar's target buttons: a click
// selects a soldier, his walk button opens the target layer, and a click on the ground walks
// him there; his attack button over bare ground finds no target, so a click there gives no
// order and ends the mode. The game's record holds the one walk order for that one soldier, and
// the soldier leaves his place. A right click on the ground lays the order marker there for a
// moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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

namespace hud_target_e2e {

constexpr int kTargetSettledPass = 150;
// The start view (800 x 600): a soldier of the west camp, the fourth and fifth command buttons
// of his toolbar (walk, attack), and two places on the ground.
constexpr const char* kOneSoldier = "430 318";
const std::string kWalkButton = HudSlots::Click(Hud().Command(3, 0));
const std::string kAttackButton = HudSlots::Click(Hud().Command(4, 0));
constexpr const char* kWalkTo = "600 450";
constexpr const char* kBareGround = "720 470";
// The words of a group order before its objects: x, z, -1, formation, facing, spread, flags, n.
constexpr int32_t kTargetGroupCountParam = 7;

struct TargetRecord {
    int32_t walks = 0;
    int32_t attacks = 0;
    std::vector<int32_t> walkers;
};

TargetRecord ReadOrders(const fs::path& file)
{
    TargetRecord out;
    ForEachRecordedCommand(file, [&](const CMessageBlock& command) {
        if (command.Id() == PCMD_GROUP_ORDER) {
            ++out.walks;
            const int32_t n = command.Param(kTargetGroupCountParam);
            out.walkers.clear();
            for (int32_t i = 0; i < n; ++i)
                out.walkers.push_back(command.Param(kTargetGroupCountParam + 1 + i));
        } else if (command.Id() == PCMD_ATTACK || command.Id() == PCMD_ATTACK2) {
            ++out.attacks;
        }
    });
    return out;
}

TEST(HudEndToEnd, AToolbarTargetButtonWalksTheSoldierAndAnAttackOnBareGroundIsCancelled)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("hudtarget");
    LinkDemoData(folder.Absolute());
    std::ofstream(folder.Absolute() / "Engine.ini") << "AUTORECORD 1\n" << kWindowedSettings;

    const int p = kTargetSettledPass;
    std::string script = kWaitForLevelStart;
    auto at = [&](int pass, const std::string& command) { script += std::to_string(pass) + " " + command + "\n"; };
    at(p, "screenshot start.bmp");
    at(p + 1, std::string("click left ") + kOneSoldier);
    at(p + 3, "screenshot soldier.bmp");
    // The attack button first: over bare ground there is no target, the click cancels.
    at(p + 4, std::string("click left ") + kAttackButton);
    at(p + 6, std::string("mousemove ") + kBareGround);
    at(p + 8, "screenshot attack.bmp");
    at(p + 9, std::string("click left ") + kBareGround);
    at(p + 11, std::string("click left ") + kWalkButton);
    at(p + 13, std::string("mousemove ") + kWalkTo);
    at(p + 15, "screenshot walk.bmp");
    at(p + 16, std::string("click left ") + kWalkTo);
    at(p + 60, "screenshot walked.bmp");
    at(p + 61, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {}});
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), script, run, std::chrono::seconds(600)), 0);

    const TargetRecord orders = ReadOrders(folder.Absolute() / "autoplay.rec");
    EXPECT_EQ(orders.attacks, 0) << "no target, no attack";
    ASSERT_EQ(orders.walks, 1) << "the walk button's one order";
    EXPECT_EQ(orders.walkers.size(), 1u) << "for the one selected soldier";

    const Picture start = ReadBmp(folder.Absolute() / "start.bmp");
    const Picture soldier = ReadBmp(folder.Absolute() / "soldier.bmp");
    const Picture walked = ReadBmp(folder.Absolute() / "walked.bmp");
    ASSERT_TRUE(start.Ok() && soldier.Ok() && walked.Ok());
    // The soldier's command buttons in the toolbar, and the soldier gone from his place.
    const HudRect row = HudSlots::ToScreen(HudRect{Hud().Command(0, 0).left, Hud().Command(0, 0).top, Hud().Command(5, 0).right,
                                                   Hud().Command(5, 0).bottom});
    EXPECT_GT(ChangedShare(start, soldier, row.left, row.top, row.right, row.bottom), 0.05) << "the walk and attack buttons";
    EXPECT_GT(ChangedShare(soldier, walked, 400, 290, 460, 345), 0.02) << "he left";
}

// The marker is a shrinking ring on the ground for 300 ms: the shot of the frame of the click
// (or of the next, on a fast machine) shows it round the clicked point, where the ground was
// plain before.
TEST(HudEndToEnd, ARightClickOnTheGroundLaysTheOrderMarkerThere)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("hudmarker");
    LinkDemoData(folder.Absolute());
    std::ofstream(folder.Absolute() / "Engine.ini") << "AUTORECORD 1\n" << kWindowedSettings;

    const int p = kTargetSettledPass;
    std::string script = kWaitForLevelStart;
    auto at = [&](int pass, const std::string& command) { script += std::to_string(pass) + " " + command + "\n"; };
    at(p + 1, std::string("click left ") + kOneSoldier);
    // The pointer away from the point, so that only the marker can change it.
    at(p + 3, std::string("mousemove ") + kBareGround);
    at(p + 5, "screenshot before.bmp");
    at(p + 6, std::string("click right ") + kWalkTo);
    at(p + 6, "screenshot marker0.bmp");
    at(p + 7, "screenshot marker1.bmp");
    at(p + 8, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {}});
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), script, run, std::chrono::seconds(600)), 0);
    EXPECT_EQ(ReadOrders(folder.Absolute() / "autoplay.rec").walks, 1) << "the right click walked him";

    const Picture before = ReadBmp(folder.Absolute() / "before.bmp");
    const Picture marker0 = ReadBmp(folder.Absolute() / "marker0.bmp");
    const Picture marker1 = ReadBmp(folder.Absolute() / "marker1.bmp");
    ASSERT_TRUE(before.Ok() && marker0.Ok() && marker1.Ok());
    // The ring is half a cell wide: about ten pixels in this view.
    const int box[4] = {600 - 12, 450 - 12, 600 + 12, 450 + 12};
    const double shown = std::max(ChangedShare(before, marker0, box), ChangedShare(before, marker1, box));
    // The ring shrinks by the GUI's clock, not the game's: a frame as long as a good part of
    // its 300 ms (a loaded machine, the sanitizers) draws it shrunk to a dot or gone, and the
    // picture cannot tell. The two shots' write times measure the frame.
    const auto frame = std::chrono::duration_cast<std::chrono::milliseconds>(
        fs::last_write_time(folder.Absolute() / "marker1.bmp") - fs::last_write_time(folder.Absolute() / "marker0.bmp"));
    if (shown <= 0.02 && frame.count() > 120)
        GTEST_SKIP() << "a frame of " << frame.count() << " ms outlasts most of the marker's life (changed share " << shown << ")";
    EXPECT_GT(shown, 0.02) << "the marker round the clicked point (frame " << frame.count() << " ms)";
}

}  // namespace hud_target_e2e
