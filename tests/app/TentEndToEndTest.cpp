// The real program on a copy of the demo level with a tent beside the west camp: the player
// selects the tent and packs it with its toolbar button; once packed, the travois that carries
// it is the selection and the tent's place stands empty.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "HudSlots.h"

namespace fs = std::filesystem;

namespace tent_e2e {

constexpr int kTent = 5210;
// Where the gate test's gate stands: in plain sight of the start view.
constexpr int kTentX = 22, kTentZ = 54;
constexpr int kTentCellSize = 128;
// The start view (800 x 600): the tent, the first button of the toolbar (pack up) and the box
// round the tent's walls.
constexpr const char* kTentOnScreen = "684 340";
const std::string kPackButton = HudSlots::Click(Hud().Command(0, 0));
constexpr int kTentBox[4] = {650, 300, 720, 370};

TEST(TentEndToEnd, ThePlayerPacksTheTentOntoItsTravois)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("tente2e");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, LevelObject(kTent, kTentX * kTentCellSize + kTentCellSize / 2,
                                               kTentZ * kTentCellSize + kTentCellSize / 2, 0, 0));
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\nSCREEN_FORMAT 1\n";

    StepScript steps;
    auto console = [&](const std::string& line) {
        steps.After(2, "key F12");
        steps.Typed(1, line);
        steps.After(2, "key F12");
    };
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    steps.After(150, "screenshot standing.bmp");
    steps.After(2, std::string("click left ") + kTentOnScreen);
    console("game/hm/showselectedhandleinfo");
    steps.After(1, "waitlog 60 GUID               5210");
    steps.After(10, std::string("click left ") + kPackButton);
    // Packing takes 2.5 s of game time; then the travois is selected.
    steps.After(200, "screenshot packed.bmp");
    console("game/hm/showselectedhandleinfo");
    steps.After(1, "waitlog 120 GUID               5211");
    steps.After(5, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(600)), 0);

    // KORVANTH_TENT_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_TENT_SHOTS", "tent_");

    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every awaited line came in time";
    const size_t tent = log.find("GUID               5210");
    ASSERT_NE(tent, std::string::npos) << "the click selected the tent";
    EXPECT_NE(log.find("GUID               5211", tent), std::string::npos) << "the packed tent's travois is selected";
    const Picture standing = ReadBmp(dir / "standing.bmp");
    const Picture packed = ReadBmp(dir / "packed.bmp");
    ASSERT_TRUE(standing.Ok() && packed.Ok());
    EXPECT_GT(ChangedShare(standing, packed, kTentBox), 0.2) << "the tent is gone from its place";
}

}  // namespace tent_e2e
