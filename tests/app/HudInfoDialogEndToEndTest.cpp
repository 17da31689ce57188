// The dialogue display in the real program: console commands show a dialogue line in the
// frame that slides up from the bottom, an info text, a framed hint, and then a scene's
// letterbox bars with a speaker portrait inside the lower bar.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDlgSettled = 80;
constexpr int kDlgWidth = 800, kDlgHeight = 600;

// Share of pixels in the rectangle that differ clearly between the pictures.
double DlgChanged(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1)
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

double DlgDarkShare(const Picture& p, int x0, int y0, int x1, int y1)
{
    size_t dark = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++all) {
            const uint8_t* c = p.At(x, y);
            dark += c[0] < 16 && c[1] < 16 && c[2] < 16 ? 1 : 0;
        }
    return all ? double(dark) / double(all) : 0.0;
}

size_t DlgWhitePixels(const Picture& p, int x0, int y0, int x1, int y1)
{
    size_t n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* c = p.At(x, y);
            n += c[0] > 220 && c[1] > 220 && c[2] > 220 ? 1 : 0;
        }
    return n;
}

class HudInfoDialogEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_REAL_GAME();
        // Texts stay long enough for the typing and the screenshots under load.
        m_Folder.Write("Engine.ini", "INITFILE V1.0\nLOG_FILE 1\nSCREEN_FORMAT 1\nSCREEN_XSIZE 800\n"
                                     "SCREEN_YSIZE 600\nTIMEPERCHAR 3000\n");
        LinkDemoData(m_Folder.Absolute());
    }
    Picture Shot(const char* name) const { return ReadBmp(m_Folder.Absolute() / name); }
    ScratchFolder m_Folder{"hud_dialog"};
};

}  // namespace

TEST_F(HudInfoDialogEndToEnd, DialogueLineInfoTextFrameAndAScenesBarsWithAPortrait)
{
    // The console stays open over the upper half; everything checked lies below it. The line
    // lasts 6.6 s of game time, so the screenshots follow the last command closely.
    int pass = kDlgSettled;
    std::string script = kWaitForLevelStart + std::to_string(pass++) + " screenshot before.bmp\n";
    script += std::to_string(pass++) + " key F12\n";
    pass += 5;
    script += TypedLine("game/addinfoframe(16103,100,400)", pass);
    script += TypedLine("game/showinfotext(1,16101)", pass);
    script += TypedLine("game/showdlgtext(0,16100)", pass);
    pass += 12;
    script += std::to_string(pass++) + " screenshot dialogue.bmp\n";
    script += TypedLine("game/cinemascope(1)", pass);
    script += TypedLine("game/showportrait(0,1,1)", pass);
    pass += 12;
    script += std::to_string(pass++) + " screenshot scene.bmp\n";
    script += std::to_string(pass + 5) + " quit\n";
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(m_Folder.Absolute(), script, run, std::chrono::seconds(600)), 0);
    const Picture before = Shot("before.bmp"), dialogue = Shot("dialogue.bmp"), scene = Shot("scene.bmp");
    ASSERT_TRUE(before.Ok() && dialogue.Ok() && scene.Ok()) << RealGameLog(m_Folder.Absolute());
    ASSERT_EQ(dialogue.width, kDlgWidth);

    // The dialogue frame stands at the bottom between 240 and 1040 design units with its text
    // in white; the hint's frame from (100, 400); the info text of slot 1 at the bottom left,
    // 256 design units above the screen's edge.
    EXPECT_GT(DlgChanged(before, dialogue, 250, 560, 630, 590), 0.5);
    EXPECT_GT(DlgWhitePixels(dialogue, 160, 480, 640, 595), 40u);
    EXPECT_GT(DlgChanged(before, dialogue, 64, 238, 120, 258), 0.5);
    EXPECT_GT(DlgWhitePixels(dialogue, 8, 380, 400, 450), 40u);
    EXPECT_LT(DlgWhitePixels(before, 8, 380, 400, 450), 10u);

    // The scene: a black bar of 120 design units (70 pixels) along the bottom, right of the
    // dialogue frame, and the speaker's portrait inside it at (20, 904).
    EXPECT_GT(DlgDarkShare(scene, 660, kDlgHeight - 60, kDlgWidth, kDlgHeight - 2), 0.9);
    EXPECT_LT(DlgDarkShare(dialogue, 660, kDlgHeight - 60, kDlgWidth, kDlgHeight - 2), 0.5);
    EXPECT_GT(DlgChanged(dialogue, scene, 16, 534, 72, 586), 0.3);
}
