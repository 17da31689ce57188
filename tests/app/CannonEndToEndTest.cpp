// The real program on the demo level with a cannon of the west camp, two pikemen beside it and
// an enemy wall piece in front of it. The pikemen, framed with the mouse and sent to the cannon
// with a right click, man it; the cannon, clicked and right-clicked at the wall piece, fires
// ball after ball at it until it falls.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace cannon_e2e {

constexpr int kSettledPass = 150;
constexpr int kCannonGuid = 5505, kPikemanGuid = 5104, kWallPiece = 5204;
constexpr int kWest = 0, kEast = 1;
constexpr int kCellWorld = 128;
constexpr int kPikeX = 22 * kCellWorld + 64, kPikeZ1 = 58 * kCellWorld + 64, kPikeZ2 = 59 * kCellWorld + 64;
constexpr int kCannonX = 25 * kCellWorld + 64, kCannonZ = 58 * kCellWorld + 64;
constexpr int kWallX = 3264, kWallZ = 7232;
// The cannon stands with its muzzle to the wall piece two cells north of it.
constexpr int kCannonFacingWall = 180;
// The start view (800 x 600): the frame round the two pikemen, the cannon beside them, the wall.
constexpr const char* kFrameFrom = "435 350";
constexpr const char* kFrameTo = "515 425";
constexpr const char* kCannon = "545 350";
constexpr const char* kWall = "614 380";

TEST(CannonEndToEnd, PikemenManTheCannonWhichShootsTheEnemyWallPieceDown)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("cannon");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, LevelObject(kPikemanGuid, kPikeX, kPikeZ1, 90, kWest) +
                                       LevelObject(kPikemanGuid, kPikeX, kPikeZ2, 90, kWest) +
                                       LevelObject(kCannonGuid, kCannonX, kCannonZ, kCannonFacingWall, kWest) +
                                       LevelObject(kWallPiece, kWallX, kWallZ, 0, kEast));
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    StepScript s;
    s.After(kSettledPass, "screenshot start.bmp");
    s.After(1, std::string("mousemove ") + kFrameFrom).After(1, std::string("buttondown left ") + kFrameFrom);
    s.After(2, std::string("mousemove ") + kFrameTo).After(2, std::string("buttonup left ") + kFrameTo);
    s.After(5, std::string("mousemove ") + kCannon);
    s.After(3, std::string("click right ") + kCannon);
    s.After(1, "waitlog 120 Belagerungsmaschine bemannt");
    s.After(30, "screenshot manned.bmp");
    s.After(5, std::string("click left ") + kCannon);
    s.After(5, std::string("mousemove ") + kWall);
    s.After(3, std::string("click right ") + kWall);
    s.After(1, "waitlog 120 Kanonenkugel abgefeuert");
    s.After(4, "screenshot fired.bmp");
    s.After(1, "waitlog 180 Accounting Event for 1: 7 ");
    s.After(40, "screenshot fallen.bmp");
    s.After(5, "quit");
    RealGameRun run =
        OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, s.Pass() + 8000, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, kWaitForLevelStart + s.Text(), run, std::chrono::seconds(900)), 0);

    // KORVANTH_CANNON_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_CANNON_SHOTS", "cannon_");

    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every wait ended in time";
    const size_t manned = log.find("Belagerungsmaschine bemannt");
    ASSERT_NE(manned, std::string::npos) << "the pikemen took their seats";
    const size_t fired = log.find("Kanonenkugel abgefeuert", manned);
    ASSERT_NE(fired, std::string::npos) << "the right click at the wall made the cannon fire";
    const size_t fallen = log.find("Accounting Event for 1: 7 ", fired);
    ASSERT_NE(fallen, std::string::npos) << "the wall piece fell";
    EXPECT_NE(log.substr(fallen, log.find('\n', fallen) - fallen).find(" 5204"), std::string::npos);
    // More than one ball: one takes 220 hit points, the wall piece has more.
    int balls = 0;
    for (size_t at = log.find("Kanonenkugel abgefeuert"); at != std::string::npos && at < fallen;
         at = log.find("Kanonenkugel abgefeuert", at + 1))
        ++balls;
    EXPECT_GE(balls, 2);
    for (const char* shot : {"start.bmp", "manned.bmp", "fired.bmp", "fallen.bmp"})
        EXPECT_TRUE(ReadBmp(dir / shot).Ok()) << shot;
}

}  // namespace cannon_e2e
