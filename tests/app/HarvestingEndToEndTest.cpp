// The real program on the demo level with a farm in front of the west camp's workers and a keep
// near it: a click selects a worker, a right click on the farm sends him harvesting. The order
// goes the whole way (window, HUD, command, behaviour): the worker takes a place at the field's
// edge, fills his load and carries the food to the keep.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/GameSavegame.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

constexpr int kHarvestSettledPass = 150;
// The start view (800 x 600): a west worker, the farm in front of the workers.
constexpr const char* kHarvestWorker = "379 350";
constexpr const char* kFarm = "415 435";
// The west camp's food delivered (accounting kind 8): a full load of the demo worker's 10.
constexpr const char* kWestFoodDelivered = "Accounting Event for 0: 8 ";
constexpr const char* kFullLoad = "10";

// The farm where the players see it in front of the workers, and a keep of the west player
// out of view to the right, nearer than the level's own.
constexpr const char* kFarmObjects = R"([OBJECT]
{
OBJ_GUID 5206
OBJ_POSITION 2624.0 560.0 7616.0
OBJ_COLOR 0
}
[OBJECT]
{
OBJ_GUID 5202
OBJ_POSITION 2624.0 560.0 6336.0
OBJ_COLOR 0
}
)";

// West's workers harvest 300 a minute (the demo's 12 would take most of a minute a load).
constexpr const char* kHarvestConfigFrom = "PLAYER_COLOR 0\n{\n}\n[CONFIGDATA]\n{\n}";
constexpr const char* kHarvestConfigTo = R"(PLAYER_COLOR 0
{
}
[CONFIGDATA]
{
OBJECT_GUID 5102
{
CONFIG_GUID 31
{
CONFIG_VALUE "300"
}
}
})";

}  // namespace

TEST(HarvestingEndToEnd, ARightClickedWorkerHarvestsTheFarmAndBringsTheFoodToTheKeep)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("harvesting");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    ASSERT_TRUE(WriteDemoLevelWithConfig(dir, kHarvestConfigFrom, kHarvestConfigTo, kFarmObjects)) << "the level's west player block changed";
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    const int p = kHarvestSettledPass;
    std::string script = kWaitForLevelStart;
    auto at = [&](int pass, const std::string& command) { script += std::to_string(pass) + " " + command + "\n"; };
    at(p, "screenshot start.bmp");
    at(p + 1, std::string("click left ") + kHarvestWorker);
    at(p + 3, std::string("mousemove ") + kFarm);
    at(p + 5, std::string("click right ") + kFarm);
    // The worker takes a place at the field's edge and harvests.
    at(p + 6, "waitlog 120 eingetragen.");
    at(p + 30, "screenshot harvesting.bmp");
    at(p + 31, "waitlog 150 " + std::string(kWestFoodDelivered));
    at(p + 60, "screenshot delivered.bmp");
    at(p + 61, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(dir, script, run, std::chrono::seconds(900)), 0);

    // KORVANTH_HARVEST_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_HARVEST_SHOTS", "harvest_");

    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every wait ended in time";
    // The right click went the whole way to the harvesting behaviour.
    const size_t order = log.find("Nachricht PMSG_HARVESTING empfangen");
    ASSERT_NE(order, std::string::npos) << "the right click reached the worker's harvesting";
    EXPECT_EQ(log.find("Keine Farm gefunden."), std::string::npos);
    const size_t took = log.find("Habe mich bei Farm ", order);
    ASSERT_NE(took, std::string::npos) << "the worker took a place";
    EXPECT_EQ(log.find("In der Farm ist noch was", order), std::string::npos) << "a place was free from the start";
    const size_t delivered = log.find(kWestFoodDelivered, took);
    ASSERT_NE(delivered, std::string::npos) << "the food reached the keep";
    std::string line = log.substr(delivered, log.find('\n', delivered) - delivered);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    EXPECT_EQ(line.substr(line.rfind(' ') + 1), kFullLoad) << line;
    EXPECT_TRUE(ReadBmp(dir / "start.bmp").Ok());
    EXPECT_TRUE(ReadBmp(dir / "harvesting.bmp").Ok());
    EXPECT_TRUE(ReadBmp(dir / "delivered.bmp").Ok());
}

TEST(HarvestingEndToEnd, AFarmOnFertileLandHarvestsTheLandsFood)
{
    // The same farm standing on fertile land that holds 25 food: the farm takes the land up
    // and the worker's load comes out of it.
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("harvestingland");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    const std::string land = "[OBJECT]\n{\nOBJ_GUID 3503\nOBJ_POSITION 2624.0 560.0 7616.0\n[CONFIG]\n{\nCONFIG_GUID 24\n{\n"
                             "CONFIG_ENABLE TRUE\nCONFIG_VALUE \"25\"\n}\n}\n}\n";
    ASSERT_TRUE(WriteDemoLevelWithConfig(dir, kHarvestConfigFrom, kHarvestConfigTo, land + kFarmObjects));
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;
    int p = kHarvestSettledPass;
    std::string script = kWaitForLevelStart;
    auto at = [&](int pass, const std::string& command) { script += std::to_string(pass) + " " + command + "\n"; };
    at(p + 1, std::string("click left ") + kHarvestWorker);
    at(p + 3, std::string("mousemove ") + kFarm);
    at(p + 5, std::string("click right ") + kFarm);
    at(p + 6, "waitlog 120 eingetragen.");
    at(p + 31, "waitlog 150 " + std::string(kWestFoodDelivered));
    at(p + 40, "key F12");
    int pass = p + 46;
    script += TypedLine("serialize(\"land.sav\",1)", pass);
    at(pass + 5, "key F12");
    at(pass + 20, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(dir, script, run, std::chrono::seconds(900)), 0);
    const std::string log = RealGameLog(dir);
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every wait ended in time";
    EXPECT_NE(log.find("GetFood - neues fruchtbares Land allokiert"), std::string::npos) << "the farm took the land up";
    std::string saved;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "land.sav").string(), saved)) << log;
    const size_t at3503 = saved.find("<m_GUID>3503</>");
    ASSERT_NE(at3503, std::string::npos) << "the land is in the game";
    // The land's food (value 24) as a share of its 25 in thousandths of a percent: at least the
    // full load of ten is gone.
    const size_t cur = saved.find("<m_Cur>", at3503);
    const size_t food = cur == std::string::npos ? cur : saved.find("<i0011>", cur);
    ASSERT_NE(food, std::string::npos);
    const long left = std::strtol(saved.c_str() + food + 7, nullptr, 10);
    EXPECT_LE(left, 60000) << "ten of the 25 taken";
    EXPECT_GT(left, 0) << "not all of it yet";
}
