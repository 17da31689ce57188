// The real program draws each object from the stage its distance from the camera asks for: the
// demo level's start view with a second house far behind the camp, played three times with the
// settings' "LODThreshold" between the two houses, below both and beyond both. With the
// threshold between them the near house looks as it does when every model is near, the far one
// as it does when every model is distant.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"

namespace fs = std::filesystem;

namespace {

// Passes after the level has started until the fog of war has settled around the camp (counted
// from the start's log line: a slow build spends many passes on the loading screen).
constexpr int kDetailSettledPass = 150;
constexpr int kDetailHouse = 5201;
// Behind the camp along the start camera's view: about 4,700 units from its eye; the camp's
// own house stands about 2,600 from it, its people 2,700 to 3,300.
constexpr int kDetailFarHouseX = 4800;
constexpr int kDetailFarHouseZ = 9030;
constexpr int kDetailBetweenTheHouses = 3800;
constexpr int kDetailBelowBoth = 0;
constexpr int kDetailBeyondBoth = 1000000;
// Screen boxes {x0, y0, x1, y1} at 800 x 600 around what only the near stage has: the window
// in the camp's house gable beside the HUD panel, and the windows and sign of the far house's
// front.
constexpr int kDetailNearHouseBox[4] = {236, 345, 262, 385};
constexpr int kDetailFarHouseBox[4] = {354, 204, 416, 226};

Picture StartViewWithThreshold(int threshold, const char* name)
{
    ScratchFolder folder{std::string("level_of_detail_") + name};
    LinkDemoData(folder.Absolute());
    WriteDemoLevelWithObjects(folder.Absolute(), LevelObject(kDetailHouse, kDetailFarHouseX, kDetailFarHouseZ, 90, 0));
    // Members the file does not name keep their defaults. Windowed, as the other real-program
    // tests: a full-screen game pauses when another test's window takes the focus.
    std::ofstream(folder.Absolute() / "Engine.ini")
        << "<InitFile><ScreenXSize>800</><ScreenYSize>600</><ScreenFormat>1</><LODThreshold>" << threshold
        << ".000000</><LODMinLevel>0</></>";
    const std::string shot = std::string(name) + ".bmp";
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    // Paced: the three pictures are taken equally far into the game, the fog equally lifted.
    run.passMs = kPacedPassMs;
    const std::string script = "0 waitlog 180 Versuche, LevelScript\n" + std::to_string(kDetailSettledPass) +
                               " screenshot " + shot + "\n" + std::to_string(kDetailSettledPass + 2) + " quit\n";
    EXPECT_EQ(RunRealGameScript(folder.Absolute(), script, run, std::chrono::seconds(300)), 0) << name;
    KeepShotsForALook(folder.Absolute(), "KORVANTH_DETAIL_SHOTS", "level_of_detail_");
    return ReadBmp(folder.Absolute() / shot);
}

TEST(LevelOfDetailEndToEnd, TheNearHouseDrawsItsNearStageAndTheFarHouseItsDistantOne)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    const Picture split = StartViewWithThreshold(kDetailBetweenTheHouses, "split");
    const Picture distant = StartViewWithThreshold(kDetailBelowBoth, "distant");
    const Picture near = StartViewWithThreshold(kDetailBeyondBoth, "near");
    ASSERT_TRUE(split.Ok() && distant.Ok() && near.Ok()) << "a screenshot is missing";
    ASSERT_EQ(split.width, 800);
    ASSERT_EQ(split.height, 600);

    // Each house looks different on its two stages, else the comparisons below prove nothing.
    const double nearHouseStages = ChangedShare(near, distant, kDetailNearHouseBox);
    const double farHouseStages = ChangedShare(near, distant, kDetailFarHouseBox);
    EXPECT_GT(nearHouseStages, 0.05) << "the near house's stages look alike";
    EXPECT_GT(farHouseStages, 0.05) << "the far house's stages look alike";
    // The near house as on the near stage, the far house as on the distant stage.
    EXPECT_LT(ChangedShare(split, near, kDetailNearHouseBox), nearHouseStages / 3.0) << "near house";
    EXPECT_LT(ChangedShare(split, distant, kDetailFarHouseBox), farHouseStages / 3.0) << "far house";
}

}  // namespace
