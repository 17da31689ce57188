// The real program as a new player first starts it: no settings file (the default full-screen
// 800 x 600), on a bare virtual display of 1280 x 1024 without a window manager. What the X
// server shows is grabbed from outside (xwd) and must be the game's own screenshot scaled into
// the screen with its aspect kept: the start page, then a skirmish started from the menus with
// its status bar, toolbar and minimap.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "DefaultScreenGrab.h"
#include "SkirmishMenuClicks.h"

namespace fs = std::filesystem;
namespace default_screen {

class DefaultScreenEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(RealGameProgram())) << "build the korvanth target first";
        if (system("command -v xvfb-run >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no xvfb-run";
        ASSERT_EQ(system("command -v xwd >/dev/null 2>&1"), 0) << "xwd is missing: scripts/install-deps installs it";
        LinkDemoData(m_Folder.Absolute());
    }

    ScratchFolder m_Folder{"defaultscreen"};
};

TEST_F(DefaultScreenEndToEnd, TheScreenShowsTheWholePictureOnTheStartPageAndInASkirmish)
{
    ASSERT_FALSE(fs::exists(m_Folder.Absolute() / "Engine.ini"));
    // The clicks are placed in the game's picture, as the player sees the pages there.
    const int p = kStartPage;
    MenuInputScript s(kPictureWidth, kPictureHeight);
    // The start page fades in after the logos, in wall-clock time however quickly the passes run.
    s.At(p - 1, "waitlog 2 (the start page fades in)");
    // Each grab holds the script until the screen's picture is taken.
    s.At(p, "screenshot start.bmp").At(p + 1, "waitfile 60 start.xwd");
    ChooseSkirmishAgainstTheComputer(s, p, "ANNA");
    s.Click(p + 216, 220, 834); // start
    s.At(p + 220, "waitlog 180 Versuche, LevelScript");
    s.At(p + 300, "screenshot game.bmp").At(p + 301, "waitfile 60 game.xwd");
    s.At(p + 305, "quit");
    ASSERT_EQ(RunAndGrab(m_Folder.Absolute(), s.Text(), {"start", "game"}), 0);
    for (const char* name : {"start", "game"})
        if (const Picture grab = ReadXwd(m_Folder.Absolute() / (std::string(name) + ".xwd")); grab.Ok())
            SaveForALook(grab, m_Folder.Absolute() / (std::string(name) + "_screen.bmp"));
    KeepShotsForALook(m_Folder.Absolute(), "KORVANTH_KEEP_SHOTS", "defaultscreen_");

    for (const char* name : {"start", "game"}) {
        SCOPED_TRACE(name);
        const Picture shot = ReadBmp(m_Folder.Absolute() / (std::string(name) + ".bmp"));
        const Picture grab = ReadXwd(m_Folder.Absolute() / (std::string(name) + ".xwd"));
        ASSERT_TRUE(shot.Ok()) << "no screenshot";
        ASSERT_TRUE(grab.Ok()) << "no grab of the screen";
        EXPECT_EQ(shot.width, kPictureWidth);
        EXPECT_EQ(shot.height, kPictureHeight);
        ASSERT_EQ(grab.width, kScreenWidth);
        ASSERT_EQ(grab.height, kScreenHeight);
        EXPECT_LT(ShownRmse(grab, shot, 0, 0, kScreenWidth, kScreenHeight), 0.08);
        EXPECT_GT(DrawnShare(grab, 0, kShownTop, kScreenWidth, kShownTop + kShownHeight), 0.2);
    }
    // In the game the parts of the HUD a player steers by are all on the screen: the status bar
    // along the top, the toolbar along the bottom, the minimap in its bottom-right corner (screen
    // boxes of the shown picture).
    const Picture shot = ReadBmp(m_Folder.Absolute() / "game.bmp");
    const Picture grab = ReadXwd(m_Folder.Absolute() / "game.xwd");
    ASSERT_TRUE(shot.Ok() && grab.Ok());
    // Screen boxes of the shown picture, each with a colour of its own and the least and most
    // share of it: the dark status bar along the top, the brown toolbar along the bottom, the
    // minimap drawn over the toolbar's bottom-right corner.
    struct Box {
        const char* what;
        int x0, y0, x1, y1;
        uint8_t colour[3];
        double least, most;
    };
    const Box hud[] = {
        {"status bar", 0, kShownTop, kScreenWidth, kShownTop + 24, {15, 15, 19}, 0.6, 1.0},
        {"toolbar", 0, kShownTop + kShownHeight - 160, 960, kShownTop + kShownHeight, {52, 47, 30}, 0.4, 1.0},
        {"minimap", 1100, kShownTop + kShownHeight - 140, 1260, kShownTop + kShownHeight - 20, {52, 47, 30}, 0.0, 0.6},
    };
    for (const Box& b : hud) {
        SCOPED_TRACE(b.what);
        const double share = ColourShare(grab, b.x0, b.y0, b.x1, b.y1, b.colour);
        EXPECT_GE(share, b.least);
        EXPECT_LE(share, b.most);
        EXPECT_LT(ShownRmse(grab, shot, b.x0, b.y0, b.x1, b.y1), 0.08);
    }
}

} // namespace default_screen
