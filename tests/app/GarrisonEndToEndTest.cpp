// The real program on the demo level, a garrison as a player makes it: a frame around the
// camp's soldiers selects them, a right click on the own house sends them in (the pointer over
// the house shows the door), and the house, selected, lists them and lets them out again with
// its toolbar's button. The script waits for the game's log lines of each step, never for a
// count of passes; a savegame taken while they are inside shows them quartered.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/GameSavegame.h"
#include "RecordedCommands.h"
#include "SavedObjects.h"
#include "objects/MessageBlock.h"
#include "objects/PlayerCommandIds.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "HudSlots.h"

namespace fs = std::filesystem;

namespace garrison_e2e {

// The start view (800 x 600): a frame around the soldiers right of the workers, the house's
// roof, and the first button of the toolbar's third row (a building's "let out").
constexpr const char* kFrameFrom = "392 280";
constexpr const char* kFrameOver = "420 320";
constexpr const char* kFrameTo = "448 350";
constexpr const char* kHouseRoof = "285 292";
const std::string kLetOutButton = HudSlots::Click(Hud().Command(0, 2));
constexpr int32_t kHouse = 5201;
// Where the framed soldiers stand, and the toolbar's list of the units inside the house.
constexpr int kSoldiersBox[4] = {395, 285, 445, 350};
const HudBox kInsideListBox =
    HudSlots::ToScreen(HudRect{200, 13, 312, 47}.Moved(Hud().OnPanel(HudSlots::LIST).left, Hud().OnPanel(HudSlots::LIST).top)).Box();

int32_t Count(const fs::path& record, int32_t id)
{
    int32_t n = 0;
    ForEachRecordedCommand(record, [&](const CMessageBlock& command) {
        if (command.Id() == id)
            ++n;
    });
    return n;
}

// The player's house in the savegame text.
std::string SavedHouse(const std::string& text)
{
    return SavedObjectOf(text, kHouse, 0);
}

TEST(GarrisonEndToEnd, FramedSoldiersGoIntoTheHouseAndItsButtonLetsThemOut)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("garrisone2e");
    LinkDemoData(folder.Absolute());
    fs::create_directories(folder.Absolute() / "savegame");
    std::ofstream(folder.Absolute() / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\nAUTORECORD 1\n" << kWindowedSettings;

    StepScript steps;
    // The level runs; the passes after it let the fog lift from the start view.
    steps.After(0, "waitlog 180 Loading Level");
    steps.After(150, "screenshot start.bmp");
    steps.After(1, std::string("buttondown left ") + kFrameFrom);
    steps.After(2, std::string("mousemove ") + kFrameOver);
    steps.After(2, std::string("mousemove ") + kFrameTo);
    steps.After(2, std::string("buttonup left ") + kFrameTo);
    steps.After(5, std::string("mousemove ") + kHouseRoof);
    steps.After(5, "screenshot pointer.bmp");
    steps.After(1, std::string("click right ") + kHouseRoof);
    steps.After(1, "waitlog 120 einquartiert (1 von");
    // The other two follow the first through the door; the savegame is taken once all are in.
    steps.After(1, "waitlog 120 einquartiert (3 von");
    steps.After(10, "screenshot inside.bmp");
    steps.After(1, "key F12");
    steps.Typed(6, "serialize(\"inside.sav\",1)");
    steps.After(5, "key F12");
    steps.After(20, std::string("click left ") + kHouseRoof);
    steps.After(10, "screenshot house.bmp");
    steps.After(2, std::string("click left ") + kLetOutButton);
    steps.After(1, "waitlog 60 bleiben drin");
    steps.After(30, "screenshot out.bmp");
    steps.After(2, "key F12");
    steps.Typed(6, "serialize(\"out.sav\",1)");
    steps.After(5, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), steps.Text(), run, std::chrono::seconds(600)), 0);
    const std::string log = RealGameLog(folder.Absolute());

    // KORVANTH_GARRISON_SHOTS=<folder> keeps the screenshots for a look.
    KeepShotsForALook(folder.Absolute(), "KORVANTH_GARRISON_SHOTS");

    // What the player sent: one order to go in, one to come out.
    const fs::path record = folder.Absolute() / "autoplay.rec";
    EXPECT_EQ(Count(record, PCMD_ENTER_BUILDING), 1);
    EXPECT_EQ(Count(record, PCMD_EMPTY_BUILDING), 1);
    const size_t entered = LogLinesWith(log, "einquartiert (");
    EXPECT_EQ(entered, 3u) << log;
    EXPECT_NE(log.find("ausquartiert, 0 bleiben drin"), std::string::npos) << log;

    // Inside: the house counts them; out again: none.
    std::string inside, out;
    ASSERT_TRUE(CGameSavegame::ReadText((folder.Absolute() / "savegame" / "inside.sav").string(), inside)) << log;
    ASSERT_TRUE(CGameSavegame::ReadText((folder.Absolute() / "savegame" / "out.sav").string(), out)) << log;
    const std::string houseInside = SavedHouse(inside);
    const std::string houseOut = SavedHouse(out);
    ASSERT_FALSE(houseInside.empty());
    ASSERT_FALSE(houseOut.empty());
    EXPECT_EQ(SavedInt(houseInside, "m_CurQuarterCount"), int32_t(entered));
    EXPECT_EQ(SavedInt(houseOut, "m_CurQuarterCount"), 0);

    // The soldiers leave their place, and stand outside again at the end.
    const Picture start = ReadBmp(folder.Absolute() / "start.bmp");
    const Picture in = ReadBmp(folder.Absolute() / "inside.bmp");
    const Picture house = ReadBmp(folder.Absolute() / "house.bmp");
    const Picture after = ReadBmp(folder.Absolute() / "out.bmp");
    ASSERT_TRUE(start.Ok() && in.Ok() && house.Ok() && after.Ok());
    EXPECT_GT(ChangedShare(start, in, kSoldiersBox), 0.05) << "the framed soldiers went away";
    // The house lists them while they are inside, and no longer once they are out.
    EXPECT_GT(ChangedShare(house, after, kInsideListBox.v), 0.2) << "the list emptied";
}

}  // namespace garrison_e2e
