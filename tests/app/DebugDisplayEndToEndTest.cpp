// The objects' debug display in the real program: the movement view ("MovementView 1") draws
// every object's collision circle in its list's colour with a heading line, and the console's
// "showdebugpoints" adds the point sets a shy deer's flight from a hunter handed over.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "render/handles/HandleDebugDrawing.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"

namespace fs = std::filesystem;

namespace {

// A shy deer (match bits 0x1000) with a hunter three cells west of it, inside its sight / 8.
constexpr int kDeerX = 7808, kDeerZ = 8192;
constexpr int kHunterX = kDeerX - 192, kHunterZ = kDeerZ;

bool WriteFlightLevel(const fs::path& folder)
{
    char deer[128];
    std::snprintf(deer, sizeof deer, "[OBJECT]\n{\nOBJ_GUID 5501\nOBJ_POSITION %d.0 560.0 %d.0\nOBJ_YROT 90.0\n}\n",
                  kDeerX, kDeerZ);
    WriteDemoLevelWithObjects(folder, LevelObject(5106, kHunterX, kHunterZ, 0, 0) + deer);
    return WriteDemoTypesReplacing(folder, "", "VALUEID 210001 0 0 8192", "VALUEID 210001 0 0 4096");
}

// Pixels of the picture in exactly this colour (the top byte left out).
int PixelsOf(const Picture& p, uint32_t argb)
{
    const uint32_t rgb = argb & 0xFFFFFFu;
    const int whole[4] = {0, 0, p.width, p.height};
    const double share =
        BoxShare(p, whole, [rgb](int r, int g, int b) { return uint32_t(r << 16 | g << 8 | b) == rgb; });
    return int(share * p.width * p.height + 0.5);
}

}  // namespace

TEST(DebugDisplayEndToEnd, TheMovementViewDrawsCollisionCirclesAndShowDebugPointsTheFlightsPoints)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("debug_display");
    const fs::path dir = folder.Absolute();
    ASSERT_TRUE(WriteFlightLevel(dir));
    folder.Write("Engine.ini", std::string("INITFILE V1.0\nLOG_FILE 2\n") + kWindowedSettings);
    StepScript steps;
    steps.After(60, "key F12");
    steps.Typed(1, "MovementView(1)");
    steps.After(2, "keydown Left Ctrl").After(1, "key F12").After(1, "keyup Left Ctrl");
    steps.After(30, "screenshot circles.bmp");
    steps.Console("game/hm/showdebugpoints(4)");
    steps.Console("game/hm/showdebugpoints(6)");
    steps.After(30, "screenshot points.bmp");
    steps.Console("game/hm/showdebugpoints(0)");
    steps.After(30, "screenshot cleared.bmp");
    steps.After(2, "quit");
    RealGameRun run =
        OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, kWaitForLevelStart + steps.Text(), run, std::chrono::seconds(600)), 0);
    KeepShotsForALook(dir, "KORVANTH_DEVELOPER_SHOTS", "debug_");
    const Picture circles = ReadBmp(dir / "circles.bmp");
    const Picture points = ReadBmp(dir / "points.bmp");
    const Picture cleared = ReadBmp(dir / "cleared.bmp");
    ASSERT_TRUE(circles.Ok() && points.Ok() && cleared.Ok()) << RealGameLog(dir);
    // The heading lines are drawn solid: the hunter's in the west camp's colour, the deer's in
    // the animals'.
    const uint32_t hunter = debug_display::ListColour(0), deer = debug_display::ListColour(8);
    EXPECT_GE(PixelsOf(circles, hunter), 5);
    EXPECT_GE(PixelsOf(circles, deer), 5);
    // The flight's candidates (set 3, shown by mode 4) only while the mask holds them.
    const uint32_t candidates = debug_display::PointSetColour(3);
    EXPECT_GE(PixelsOf(points, candidates), 20) << RealGameLog(dir);
    EXPECT_EQ(PixelsOf(circles, candidates), 0);
    EXPECT_EQ(PixelsOf(cleared, candidates), 0);
    EXPECT_GE(PixelsOf(cleared, hunter), 5) << "the circles stay";
}
