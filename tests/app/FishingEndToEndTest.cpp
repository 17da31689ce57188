// The real program on the demo level, the view on the fishing ground in the river west of the
// ford, a west worker on the bank and a keep behind him: a click selects the worker, a right
// click on the fishing ground sends him fishing. The order goes the whole way (window, HUD,
// command, behaviour): he fishes from the bank until his load is full and carries the catch to
// the keep.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFishingSettledPass = 150;
// The view (800 x 600) looks at the west fishing ground (its stake in the middle); the worker
// stands on the bank left of it.
constexpr const char* kFisher = "303 290";
constexpr const char* kFishingGround = "400 292";
// The west camp's food delivered (accounting kind 8): a full load of the demo worker's 10.
constexpr const char* kWestFishDelivered = "Accounting Event for 0: 8 ";
constexpr const char* kFullCatch = "10";

// The level's start view, and one over the west fishing ground (world 7680, 6208) from the
// same side and height.
constexpr const char* kStartView = "CAMERA_FROM 900.0 1600.0 6600.0\r\nCAMERA_AT 3800.0 560.0 8400.0";
constexpr const char* kRiverView = "CAMERA_FROM 4780.0 1440.0 4408.0\r\nCAMERA_AT 7680.0 400.0 6208.0";

// A west worker on the bank, and a keep of the west player nearer than the level's own, up
// the bank beyond the view's middle (between the camera and the river it would hide both).
constexpr const char* kFishingObjects = R"([OBJECT]
{
OBJ_GUID 5102
OBJ_POSITION 6976.0 560.0 6208.0
OBJ_COLOR 0
}
[OBJECT]
{
OBJ_GUID 5202
OBJ_POSITION 5504.0 560.0 7552.0
OBJ_COLOR 0
}
)";

bool LookAtTheRiver(const fs::path& dir)
{
    const fs::path wld = dir / "data" / "levels" / "multiplayer" / "riverford.wld";
    std::string text;
    {
        std::ifstream in(wld, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string from = kStartView, to = kRiverView;
    if (text.find(from) == std::string::npos) {
        // The level file may have plain line ends.
        from.erase(from.find('\r'), 1);
        to.erase(to.find('\r'), 1);
    }
    const size_t at = text.find(from);
    if (at == std::string::npos)
        return false;
    text.replace(at, from.size(), to);
    std::ofstream(wld, std::ios::binary | std::ios::trunc) << text;
    return true;
}

}  // namespace

TEST(FishingEndToEnd, ARightClickedWorkerFishesFromTheBankAndBringsTheCatchToTheKeep)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("fishing");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, kFishingObjects);
    ASSERT_TRUE(LookAtTheRiver(dir)) << "the level's start view changed";
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    const int p = kFishingSettledPass;
    std::string script = kWaitForLevelStart;
    auto at = [&](int pass, const std::string& command) { script += std::to_string(pass) + " " + command + "\n"; };
    at(p, "screenshot start.bmp");
    at(p + 1, std::string("click left ") + kFisher);
    at(p + 3, std::string("mousemove ") + kFishingGround);
    at(p + 5, std::string("click right ") + kFishingGround);
    at(p + 40, "screenshot fishing.bmp");
    // A load takes ten fish at five seconds each: the game runs fast meanwhile.
    at(p + 41, "keydown Tab");
    at(p + 42, "waitlog 400 " + std::string(kWestFishDelivered));
    at(p + 43, "keyup Tab");
    at(p + 60, "screenshot delivered.bmp");
    at(p + 61, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(dir, script, run, std::chrono::seconds(900)), 0);

    // KORVANTH_FISHING_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_FISHING_SHOTS", "fishing_");

    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every wait ended in time";
    // Nothing else of the west camp brings food: the line is the fisherman's catch.
    const size_t delivered = log.find(kWestFishDelivered);
    ASSERT_NE(delivered, std::string::npos) << "the catch reached the keep";
    std::string line = log.substr(delivered, log.find('\n', delivered) - delivered);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    EXPECT_EQ(line.substr(line.rfind(' ') + 1), kFullCatch) << line;
    EXPECT_TRUE(ReadBmp(dir / "start.bmp").Ok());
    EXPECT_TRUE(ReadBmp(dir / "fishing.bmp").Ok());
    EXPECT_TRUE(ReadBmp(dir / "delivered.bmp").Ok());
}
