// The real program on the demo level: the player selects the house and orders the stone walls
// from its toolbar; once the upgrade is done the house stands in stone. The script waits for
// the game's log line of the finished upgrade, never for a count of passes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "RecordedCommands.h"
#include "objects/MessageBlock.h"
#include "objects/PlayerCommandIds.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "HudSlots.h"

namespace fs = std::filesystem;

namespace texture_upgrade_e2e {

// The start view (800 x 600): the house's roof, and the sixth button of the toolbar's first
// row (the house's stone walls).
constexpr const char* kHouseRoof = "285 292";
const std::string kStoneWallsButton = HudSlots::Click(Hud().Command(5, 0));
constexpr int32_t kStoneWalls = 9010;
// The house's front wall in the start view.
constexpr int kHouseBox[4] = {250, 280, 320, 325};

TEST(TextureUpgradeEndToEnd, TheStoneWallsOrderedAtTheHouseWallItInStone)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("textureupgradee2e");
    LinkDemoData(folder.Absolute());
    std::ofstream(folder.Absolute() / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\nAUTORECORD 1\n" << kWindowedSettings;

    StepScript steps;
    steps.After(0, "waitlog 180 Loading Level");
    steps.After(150, std::string("click left ") + kHouseRoof);
    steps.After(10, "screenshot house.bmp");
    steps.After(2, std::string("click left ") + kStoneWallsButton);
    steps.After(1, "waitlog 120 Upgrade GUID 9010 wird");
    steps.After(30, "screenshot stone.bmp");
    steps.After(5, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), steps.Text(), run, std::chrono::seconds(600)), 0);
    const std::string log = RealGameLog(folder.Absolute());

    // KORVANTH_TEXTURE_UPGRADE_SHOTS=<folder> keeps the screenshots for a look.
    KeepShotsForALook(folder.Absolute(), "KORVANTH_TEXTURE_UPGRADE_SHOTS");

    // One order: the upgrade at the house.
    int32_t orders = 0;
    ForEachRecordedCommand(folder.Absolute() / "autoplay.rec", [&](const CMessageBlock& command) {
        if (command.Id() == PCMD_PRODUCE && command.Count() >= 2 && command.Param(1) == kStoneWalls)
            ++orders;
    });
    EXPECT_EQ(orders, 1);
    EXPECT_NE(log.find("Upgrade GUID 9010 wird ausgef"), std::string::npos) << log;

    // The house's walls changed from plaster to stone.
    const Picture before = ReadBmp(folder.Absolute() / "house.bmp");
    const Picture after = ReadBmp(folder.Absolute() / "stone.bmp");
    ASSERT_TRUE(before.Ok() && after.Ok());
    EXPECT_GT(ChangedShare(before, after, kHouseBox), 0.1) << "the house stands in stone";
}

}  // namespace texture_upgrade_e2e
