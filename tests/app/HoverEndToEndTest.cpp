// The real program on the demo level: the soldier the mouse pointer rests on shows its health
// bar over its head, and the bar goes when the pointer moves on to bare ground.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"

namespace hover_e2e {

namespace fs = std::filesystem;

// The start view (800 x 600): a soldier of the west camp right of the house, and grass.
constexpr const char* kSoldier = "430 318";
constexpr const char* kGrass = "700 430";

// The health bar's full part is pure green; the grass never gets near it.
int CountBarGreen(const Picture& p)
{
    int n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = p.At(x, y);
            n += c[1] > 200 && c[0] < 100 && c[2] < 100 ? 1 : 0;
        }
    return n;
}

TEST(HudEndToEnd, TheSoldierUnderThePointerShowsItsHealthBar)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("hover");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    std::ofstream(dir / "Engine.ini")
        << "INITFILE V1.0\nLOG_FILE 3\nSCREEN_FORMAT 1\nSCREEN_XSIZE 800\nSCREEN_YSIZE 600\n";

    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    // The fog lifts from the start view first.
    steps.After(150, std::string("mousemove ") + kGrass);
    steps.After(10, "screenshot grass.bmp");
    steps.After(1, std::string("mousemove ") + kSoldier);
    steps.After(10, "screenshot hover.bmp");
    steps.After(1, std::string("mousemove ") + kGrass);
    steps.After(10, "screenshot again.bmp");
    steps.After(1, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    const int exit = RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(600));
    KeepShotsForALook(dir, "KORVANTH_HUD_SHOTS", "hover_");
    ASSERT_EQ(exit, 0);
    const std::string log = RealGameLog(dir);
    EXPECT_EQ(log.find("nicht mehr gewartet"), std::string::npos) << "a wait ran out\n" << log;

    const Picture grass = ReadBmp(dir / "grass.bmp");
    const Picture hover = ReadBmp(dir / "hover.bmp");
    const Picture again = ReadBmp(dir / "again.bmp");
    ASSERT_TRUE(grass.Ok() && hover.Ok() && again.Ok());
    const int before = CountBarGreen(grass);
    // A bar of some 15 x 2 pixels at this distance; the minimap's green is there all along.
    EXPECT_GE(CountBarGreen(hover), before + 10) << "the health bar over the soldier";
    EXPECT_LE(CountBarGreen(again), before + 2) << "gone with the pointer";
}

} // namespace hover_e2e
