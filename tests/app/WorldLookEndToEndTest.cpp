// The real program on the demo level with a troop of the second player beside the first
// player's camp, as the first player sees it at the start: each player's figures in his own
// colour, the ground where the camp's people look lit and the ground nobody has seen dark.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

// Passes from the level's start until the first sight of the units has lifted the fog.
constexpr int kLookSettledPass = 150;

struct SRect {
    int left, top, right, bottom;
};

// Soldiers of the second player two cells east of the camp's soldiers (x 3264 and 3392),
// within their sight; facing west, towards the camp.
std::string SecondPlayersTroop()
{
    constexpr int kSoldier = 5101;
    std::string troop;
    for (int z = 8128; z <= 8384; z += 128)
        troop += LevelObject(kSoldier, 3648, z, 270, 1);
    return troop;
}

// Pixels of a player colour in the rectangle: the colour's leading channels well above the
// others, as lit cloth in it shows (yellow: red and green; blue: blue).
int YellowPixels(const Picture& p, const SRect& r)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const uint8_t* c = p.At(x, y);
            n += c[0] > 110 && c[1] > 80 && c[2] + 60 < c[1] ? 1 : 0;
        }
    return n;
}

int BluePixels(const Picture& p, const SRect& r)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const uint8_t* c = p.At(x, y);
            n += c[2] > 90 && c[2] > c[1] + 30 && c[0] + 60 < c[2] ? 1 : 0;
        }
    return n;
}

double MeanBrightness(const Picture& p, const SRect& r)
{
    double sum = 0.0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const uint8_t* c = p.At(x, y);
            sum += double(c[0]) + double(c[1]) + double(c[2]);
        }
    return sum / (3.0 * double((r.right - r.left) * (r.bottom - r.top)));
}

TEST(WorldLookEndToEnd, PlayersWearTheirColoursAndUnseenGroundIsDark)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder{"world_look"};
    LinkDemoData(folder.Absolute());
    folder.Write("Engine.ini", kWindowedSettings);
    WriteDemoLevelWithObjects(folder.Absolute(), SecondPlayersTroop());
    const std::string settle = std::to_string(kLookSettledPass);
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    const std::string script = kWaitForLevelStart + settle + " screenshot look.bmp\n" + settle + " quit\n";
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), script, run, std::chrono::seconds(600)), 0);
    const Picture p = ReadBmp(folder.Absolute() / "look.bmp");
    ASSERT_TRUE(p.Ok()) << "no screenshot";
    ASSERT_EQ(p.width, 800);
    ASSERT_EQ(p.height, 600);
    fs::copy_file(folder.Absolute() / "look.bmp", fs::path(KORVANTH_BINARY_DIR) / "world_look.bmp",
                  fs::copy_options::overwrite_existing);

    // Both troops stand around the ford path beside the house, the second player's behind.
    const SRect troops{280, 240, 480, 400};
    EXPECT_GT(YellowPixels(p, troops), 80) << "the first player's figures in his yellow";
    EXPECT_GT(BluePixels(p, troops), 20) << "the second player's figures in his blue";
    // Grass in front of the camp, in the soldiers' sight; the band beyond the camp up to the
    // river and the far bank, which nobody of the first player has seen.
    const double near = MeanBrightness(p, SRect{450, 400, 790, 495});
    const double far = MeanBrightness(p, SRect{0, 170, 790, 230});
    EXPECT_GT(near, 50.0) << "seen ground is lit";
    EXPECT_LT(far, near / 4.0) << "unseen ground is dark";
}

}  // namespace
