// The real program on the demo level: the console selects the west keep twice, which carries the
// view across the map to it. The keep and the wood behind it are drawn in the first pictures
// after the jump, not only once the camera moves again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"

namespace fs = std::filesystem;

namespace {

const std::string kJumpLevelStarted = "0 waitlog 180 Versuche, LevelScript\n";
constexpr int kJumpSettled = 60;
// At 800 x 600 the keep's walls and gate below the middle of the view; without the keep the
// box shows the meadow it stands on.
constexpr int kJumpKeepBox[4] = {300, 240, 520, 330};

double GrassShare(const Picture& p, const int (&box)[4])
{
    size_t grass = 0, all = 0;
    for (int y = box[1]; y < box[3]; ++y)
        for (int x = box[0]; x < box[2]; ++x, ++all) {
            const uint8_t* c = p.At(x, y);
            grass += c[1] > c[0] + 15 && c[1] > c[2] + 15 ? 1 : 0;
        }
    return all ? double(grass) / double(all) : 1.0;
}

}  // namespace

TEST(CameraJumpEndToEnd, TheKeepTheViewJumpedToIsDrawnAtOnce)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("camera_jump");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    folder.Write("Engine.ini", "INITFILE V1.0\nLOG_FILE 3\nSCREEN_FORMAT 1\nSCREEN_XSIZE 800\nSCREEN_YSIZE 600\n");

    StepScript s;
    s.After(kJumpSettled, "key F12");
    s.Typed(5, "game/hm/selectnextguid(5202)");
    s.Typed(2, "game/hm/selectnextguid(5202)");
    s.After(5, "keydown Left Ctrl").After(1, "key F12").After(1, "keyup Left Ctrl");
    s.After(20, "screenshot keep.bmp");
    s.After(5, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, s.Pass() + 6000, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(dir, kJumpLevelStarted + s.Text(), run, std::chrono::seconds(300)), 0);

    // KORVANTH_CAMERA_JUMP_SHOTS=<folder> keeps the screenshot and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_CAMERA_JUMP_SHOTS", "camera_jump_");

    const std::string log = RealGameLog(dir);
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every wait ended in time";
    const Picture keep = ReadBmp(dir / "keep.bmp");
    ASSERT_TRUE(keep.Ok()) << "the screenshot is missing";
    ASSERT_EQ(keep.width, 800);
    ASSERT_EQ(keep.height, 600);
    EXPECT_LT(GrassShare(keep, kJumpKeepBox), 0.3) << "the keep is missing where the view jumped to";
}
