// The real program on the demo level with a banner carrier and two pikemen beside the west
// camp's soldiers: a frame over them shows the banner row below the fight status (a mixed selection), its first
// button forms the banner, after which the row offers the formations, and the column button
// turns the banner into a column. The record holds the banner and the two formation orders.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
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

namespace hud_banner_e2e {

// The start view (800 x 600): one soldier of the camp, and a frame over the camp's soldiers
// that takes the carrier standing east of them as well.
constexpr const char* kSoldier = "430 318";
constexpr const char* kFrameFrom = "350 265";
constexpr const char* kFrameOver = "400 300";
constexpr const char* kFrameTo = "455 340";
constexpr const char* kEmptyGround = "700 460";
// The banner row in the fight status row of the toolbar, right of the fight status buttons: the
// form button and the column formation.
const std::string kFormButton = HudSlots::Click(Hud().InSection(HudSlots::BANNER, HudSlots::FIRST_BANNER_BUTTON));
const std::string kColumnButton = HudSlots::Click(Hud().InSection(HudSlots::BANNER, HudSlots::FIRST_BANNER_BUTTON + 3));
const HudBox kBannerRow = HudSlots::ToScreen(Hud().OnPanel(HudSlots::BANNER)).Box();
const HudBox kFormationButtons = HudSlots::ToScreen(HudRect{Hud().InSection(HudSlots::BANNER, HudSlots::FIRST_BANNER_BUTTON + 2).left,
                                                            Hud().OnPanel(HudSlots::BANNER).top, Hud().OnPanel(HudSlots::BANNER).right,
                                                            Hud().OnPanel(HudSlots::BANNER).bottom}).Box();
constexpr int32_t kBannerCarrier = 5103;
constexpr int32_t kPikeman = 5104;
constexpr int kCarrierX = 3520, kCarrierZ = 8256;
// The banner's own formations are sent as the formation plus five; the column is formation 2.
constexpr int32_t kBannerLine = 1 + 5;
constexpr int32_t kColumn = 2;

TEST(HudEndToEnd, TheBannerRowFormsABannerAndSetsItsFormation)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("hudbanner");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    // Pikemen may follow a banner, the camp's foot soldiers may not.
    WriteDemoLevelWithObjects(dir, LevelObject(kBannerCarrier, kCarrierX, kCarrierZ, 90, 0) +
                                       LevelObject(kPikeman, kCarrierX, kCarrierZ - 128, 90, 0) +
                                       LevelObject(kPikeman, kCarrierX, kCarrierZ + 128, 90, 0));
    std::ofstream(dir / "Engine.ini")
        << "INITFILE V1.0\nLOG_FILE 3\nAUTORECORD 1\nSCREEN_FORMAT 1\nSCREEN_XSIZE 800\nSCREEN_YSIZE 600\n";

    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    // The fog lifts from the start view.
    steps.After(150, std::string("click left ") + kSoldier);
    steps.After(5, "screenshot one.bmp");
    steps.After(1, std::string("buttondown left ") + kFrameFrom);
    steps.After(1, std::string("mousemove ") + kFrameOver);
    steps.After(1, std::string("mousemove ") + kFrameTo);
    steps.After(1, std::string("buttonup left ") + kFrameTo);
    steps.After(5, "screenshot mixed.bmp");
    steps.After(1, std::string("mousemove ") + kFormButton);
    steps.After(2, std::string("click left ") + kFormButton);
    steps.After(5, std::string("mousemove ") + kEmptyGround);
    steps.After(10, "screenshot formed.bmp");
    steps.After(1, std::string("mousemove ") + kColumnButton);
    steps.After(2, std::string("click left ") + kColumnButton);
    steps.After(5, std::string("mousemove ") + kEmptyGround);
    steps.After(10, "screenshot column.bmp");
    steps.After(5, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    const int exit = RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(600));
    KeepShotsForALook(dir, "KORVANTH_HUD_SHOTS", "hudbanner_");
    ASSERT_EQ(exit, 0);

    // The record: the banner of the frame's units, the banner's line, then the column.
    std::vector<std::string> orders;
    size_t bannerUnits = 0;
    ForEachRecordedCommand(dir / "autoplay.rec", [&](const CMessageBlock& command) {
        if (command.Id() == PCMD_FORM_BANNER) {
            orders.push_back("banner");
            bannerUnits = size_t(command.Count());
        } else if (command.Id() == PCMD_SET_FORMATION) {
            orders.push_back("formation " + std::to_string(command.Param(0)));
        }
    });
    const std::vector<std::string> expected{"banner", "formation " + std::to_string(kBannerLine),
                                            "formation " + std::to_string(kColumn)};
    ASSERT_EQ(orders, expected) << RealGameLog(dir);
    EXPECT_GT(bannerUnits, 2u) << "the carrier and the pikemen of the frame";

    // What the player saw: no banner row for a soldier alone; the form and disband buttons for
    // the mixed frame; the formations once the banner stands.
    auto shot = [&](const char* name) { return ReadBmp(dir / name); };
    const Picture one = shot("one.bmp");
    ASSERT_TRUE(one.Ok());
    EXPECT_GT(ChangedShare(one, shot("mixed.bmp"), kBannerRow.v), 0.1) << "the banner row shows";
    EXPECT_GT(ChangedShare(shot("mixed.bmp"), shot("formed.bmp"), kFormationButtons.v), 0.1) << "the formations show";
    EXPECT_GT(ChangedShare(shot("formed.bmp"), shot("column.bmp"), kFormationButtons.v), 0.02)
        << "the column is the banner's formation now";
}

}  // namespace hud_banner_e2e
