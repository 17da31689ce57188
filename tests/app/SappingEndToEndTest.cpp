// The real program on the demo level with the demo set's sapper beside the west camp and an
// enemy wall piece in front of it. A click selects the sapper, a right click on the wall piece sends it sapping:
// it digs in, moves under the ground to the wall and blows it up, and itself with it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace sapping_e2e {

constexpr int kSapSettledPass = 150;
// The start view (800 x 600): the points the hunting test clicks, the same ground.
constexpr const char* kSapSapper = "494 395";
constexpr const char* kSapWall = "614 380";
constexpr int kSapSapperX = 2880, kSapSapperZ = 7488;
constexpr int kSapWallX = 3264, kSapWallZ = 7232;
// The sapper digs a second a tile.
constexpr int kSapSapperGuid = 5111, kSapWallPiece = 5204;

void WriteSapLevel(const fs::path& folder)
{
    WriteDemoLevelWithObjects(folder, LevelObject(kSapSapperGuid, kSapSapperX, kSapSapperZ, 0, 0) +
                                          LevelObject(kSapWallPiece, kSapWallX, kSapWallZ, 0, 1));
}

}  // namespace sapping_e2e


using namespace sapping_e2e;

TEST(SappingEndToEnd, ASapperRightClickedAtAnEnemyWallBlowsItUp)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("sapping");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteSapLevel(dir);
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    StepScript script;
    script.After(0, "waitlog 180 Versuche, LevelScript")
        .After(kSapSettledPass, "screenshot start.bmp")
        .After(1, std::string("click left ") + kSapSapper)
        .After(2, std::string("mousemove ") + kSapWall)
        .After(2, std::string("click right ") + kSapWall)
        .After(1, "waitlog 120 Mineur gr")
        .After(10, "screenshot dug_in.bmp")
        .After(1, "waitlog 120 Sappe gesprengt")
        .After(40, "screenshot blown.bmp")
        .After(1, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(dir, script.Text(), run, std::chrono::seconds(900)), 0);

    // KORVANTH_SAP_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_SAP_SHOTS", "sap_");

    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    const size_t dig = log.find("Mineur gr");
    ASSERT_NE(dig, std::string::npos) << "the right click reached the sapper";
    const size_t blown = log.find("Sappe gesprengt unter ", dig);
    ASSERT_NE(blown, std::string::npos) << "the sap reached the wall";
    EXPECT_EQ(log.find("Eingabeskript: nach 120 s"), std::string::npos) << "each step came in time";
    // The east camp lost its wall piece (a building lost: accounting kind 7), the west camp its
    // sapper (a unit died: kind 6), both in the blast.
    const size_t wallLost = log.find("Accounting Event for 1: 7 ", blown);
    ASSERT_NE(wallLost, std::string::npos) << "the wall piece fell";
    EXPECT_NE(log.substr(wallLost, log.find('\n', wallLost) - wallLost).find(" 5204"), std::string::npos);
    const size_t sapperLost = log.find("Accounting Event for 0: 6 ", blown);
    ASSERT_NE(sapperLost, std::string::npos) << "the sapper went with it";
    EXPECT_NE(log.substr(sapperLost, log.find('\n', sapperLost) - sapperLost).find(" 5111"), std::string::npos);
    EXPECT_TRUE(ReadBmp(dir / "start.bmp").Ok());
    EXPECT_TRUE(ReadBmp(dir / "dug_in.bmp").Ok());
    EXPECT_TRUE(ReadBmp(dir / "blown.bmp").Ok());
}
