// The real program on the demo level, its first frames as a player sees them: the toolbar
// along the bottom whole from the first frame on, with no empty dialogue frame sliding over it,
// and solid: the scene behind it, black in the first frame and grass once the fog has lifted,
// never shows through.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestLabels.h"

namespace start_view_e2e {
namespace fs = std::filesystem;

// The dialogue frame's slot (design 240..1040 x 880..1014) on the 800 x 600 screen: a strip
// around each of its side edges, inside the toolbar.
constexpr int kFrameLeftEdge[4] = {146, 505, 158, 598};
constexpr int kFrameRightEdge[4] = {644, 505, 656, 598};
// A plain part of the toolbar, under the tabs and left of the economy panel.
constexpr int kPlainToolbar[4] = {80, 530, 220, 596};
// The frame's golden border.
bool Border(int r, int g, int b) { return r > 140 && g > 110 && r > b + 60; }

// Runs alone. Beside other games on the shared display the pictures of the first passes after the window
// opens are not all the game's own.
KORVANTH_RUNS_ALONE(StartViewEndToEnd, TheFirstFramesShowTheToolbarWithoutAnEmptyDialogueFrame);
TEST(StartViewEndToEnd, TheFirstFramesShowTheToolbarWithoutAnEmptyDialogueFrame)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("startview_first");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    std::ofstream(dir / "Engine.ini") << kWindowedSettings;
    const int frames[] = {1, 2, 3, 5, 10, 30, 150};
    StepScript steps;
    // From the level's start: a pass after the load began may still show the loading screen.
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    int at = 0;
    for (int f : frames) {
        steps.After(f - at, "screenshot f" + std::to_string(f) + ".bmp");
        at = f;
    }
    steps.After(1, "quit");
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(300)), 0) << RealGameLog(dir);
    // KORVANTH_START_SHOTS=<folder> keeps the screenshots for a look.
    KeepShotsForALook(dir, "KORVANTH_START_SHOTS", "first_");

    for (int f : frames) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const Picture shot = ReadBmp(dir / ("f" + std::to_string(f) + ".bmp"));
        ASSERT_TRUE(shot.Ok());
        EXPECT_LT(BoxShare(shot, kFrameLeftEdge, Border), 0.05) << "no frame's left edge over the toolbar";
        EXPECT_LT(BoxShare(shot, kFrameRightEdge, Border), 0.05) << "no frame's right edge";
    }
    const Picture first = ReadBmp(dir / "f1.bmp");
    const Picture settled = ReadBmp(dir / "f150.bmp");
    ASSERT_TRUE(first.Ok() && settled.Ok());
    EXPECT_GT(ChangedShare(first, settled, 0, 100, 800, 490), 0.3) << "the scene changed behind the toolbar";
    EXPECT_LT(ChangedShare(first, settled, kPlainToolbar, 6), 0.02) << "the toolbar hides the scene";
}

} // namespace start_view_e2e
