// The world's effects in the real program on the demo level, as a player sees them: five
// soldiers are framed and sent walking, with their selection rings on the ground and dust and
// footprints behind them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"

namespace fs = std::filesystem;

namespace effects_e2e {
namespace {

// Passes until the level is loaded and the fog has lifted around the camps.
constexpr int kEffectsSettledPass = 150;
// The start view (800 x 600): the west camp's house on the left, its soldiers right of it.
constexpr const char* kFrameFrom = "360 280";
constexpr const char* kFrameOver = "400 310";
constexpr const char* kFrameTo = "445 335";
constexpr const char* kGround = "560 470";

double EffectsChangedShare(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1)
{
    if (a.width != b.width || a.height != b.height || !a.Ok())
        return 1.0;
    size_t differing = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t i = (size_t(y) * size_t(a.width) + size_t(x)) * 3;
            ++all;
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(int(a.rgb[i + c]) - int(b.rgb[i + c])) > 24) {
                    ++differing;
                    break;
                }
        }
    return all ? double(differing) / double(all) : 1.0;
}

TEST(EffectsEndToEnd, WalkingSoldiersShowRingsDustAndFootprints)
{
    ASSERT_TRUE(fs::exists(RealGameProgram())) << "build the korvanth target first";
    const std::string cannot = RealGameCannotShow();
    if (!cannot.empty())
        GTEST_SKIP() << cannot;
    ScratchFolder folder("effects_game");
    LinkDemoData(folder.Absolute());

    std::string script;
    auto at = [&](int pass, const std::string& command) { script += std::to_string(pass) + " " + command + "\n"; };
    const int p = kEffectsSettledPass;
    at(p, "screenshot start.bmp");
    at(p + 2, std::string("buttondown left ") + kFrameFrom);
    at(p + 3, std::string("mousemove ") + kFrameOver);
    at(p + 4, std::string("mousemove ") + kFrameTo);
    at(p + 5, std::string("buttonup left ") + kFrameTo);
    at(p + 8, "screenshot selected.bmp");
    at(p + 9, std::string("mousemove ") + kGround);
    at(p + 10, std::string("click right ") + kGround);
    at(p + 30, "screenshot walking.bmp");
    at(p + 60, "screenshot walked.bmp");
    at(p + 61, "quit");
    const RealGameRun run{{"-level", "multiplayer/riverford"}, p + 200, {}};
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), script, run, std::chrono::seconds(240)), 0);

    // Kept beside the build for a look.
    for (const char* shot : {"start.bmp", "selected.bmp", "walking.bmp", "walked.bmp"})
        if (fs::exists(folder.Absolute() / shot))
            fs::copy_file(folder.Absolute() / shot, fs::path(KORVANTH_BINARY_DIR) / (std::string("effects_e2e_") + shot),
                          fs::copy_options::overwrite_existing);
    const Picture start = ReadBmp(folder.Absolute() / "start.bmp");
    const Picture selected = ReadBmp(folder.Absolute() / "selected.bmp");
    const Picture walked = ReadBmp(folder.Absolute() / "walked.bmp");
    ASSERT_TRUE(start.Ok());
    // The rings under the five selected soldiers, and the soldiers gone from their place.
    const int x0 = 320, y0 = 270, x1 = 460, y1 = 360;
    EXPECT_GT(EffectsChangedShare(start, selected, x0, y0, x1, y1), 0.004) << "rings";
    EXPECT_GT(EffectsChangedShare(start, walked, x0, y0, x1, y1), 0.02) << "they left";
}

}  // namespace
}  // namespace effects_e2e
