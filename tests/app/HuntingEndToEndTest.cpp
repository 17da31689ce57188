// The real program on the demo level with a hunter beside the west camp and a deer in front of
// it. A click selects the hunter, a right click on the deer sends him hunting: the order goes the
// whole way to the hunting behaviour, which sets the hunter's attack on the deer, and the hunter
// strikes until the deer falls; then he cuts the carcass and carries the meat to the keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSettledPass = 150;
// The start view (800 x 600).
constexpr const char* kHunter = "494 395";
constexpr const char* kDeer = "614 380";
constexpr int kHunterX = 2880, kHunterZ = 7488;
constexpr int kDeerX = 3264, kDeerZ = 7232;
// The accounting lines of a death in nobody's list (8) and of a kill for the west camp (0).
constexpr const char* kDeerDied = "Accounting Event for 8: 6 ";
constexpr const char* kWestKilled = "Accounting Event for 0: 4 ";
// The west camp's food delivered (accounting kind 8): the deer's meat less what rotted before
// the knife reached it (the deer holds 10, the hunter carries 10).
constexpr const char* kWestFood = "Accounting Event for 0: 8 ";
constexpr int kDeerMeat = 10;

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The demo level with the hunter and the deer; the deer keeps its place (it roams every few
// seconds otherwise, and the click must find it where the start view shows it).
bool WriteHuntLevel(const fs::path& folder)
{
    char deer[128];
    std::snprintf(deer, sizeof deer, "[OBJECT]\n{\nOBJ_GUID 5501\nOBJ_POSITION %d.0 560.0 %d.0\nOBJ_YROT 90.0\n}\n",
                  kDeerX, kDeerZ);
    WriteDemoLevelWithObjects(folder, LevelObject(5106, kHunterX, kHunterZ, 0, 0) + deer);
    if (!WriteDemoTypesReplacing(folder, "", "VALUEID 210001 0 0 8192", "VALUEID 210001 0 0 0"))
        return false;
    // A deer two blows fell (one leaves it standing) and a hunter who cuts 300 a minute: a short run.
    const fs::path levels = folder / "data" / "levels" / "multiplayer";
    std::string lvl = ReadText(levels / "riverford.lvl");
    const std::string neutral = "[CONFIGDATA]\n{\nOBJECT_GUID 5301";
    const std::string west = "PLAYER_COLOR 0\n{\n}\n[CONFIGDATA]\n{\n";
    const size_t n = lvl.find(neutral), w = lvl.find(west);
    if (n == std::string::npos || w == std::string::npos || w < n)
        return false;
    lvl.insert(w + west.size(), "OBJECT_GUID 5106\n{\nCONFIG_GUID 31\n{\nCONFIG_VALUE \"300\"\n}\n}\n");
    lvl.insert(n + std::string("[CONFIGDATA]\n{\n").size(),
               "OBJECT_GUID 5501\n{\nCONFIG_GUID 14\n{\nCONFIG_VALUE \"8\"\n}\n}\n");
    fs::remove(levels / "riverford.lvl");
    std::ofstream(levels / "riverford.lvl", std::ios::binary) << lvl;
    return true;
}

}  // namespace

TEST(HuntingEndToEnd, AHunterRightClickedAtADeerGoesForIt)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("hunting");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    ASSERT_TRUE(WriteHuntLevel(dir)) << "the deer's type lost its roaming bits, or the level its config blocks";
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    int p = kSettledPass;
    std::string script = kWaitForLevelStart;
    auto at = [&](int pass, const std::string& command) { script += std::to_string(pass) + " " + command + "\n"; };
    at(p, "screenshot start.bmp");
    at(p + 1, std::string("click left ") + kHunter);
    at(p + 3, std::string("mousemove ") + kDeer);
    at(p + 5, std::string("click right ") + kDeer);
    // The hunter's attack behaviour takes the deer as its target.
    at(p + 6, "waitlog 120 Attacking ");
    at(p + 30, "screenshot hunt.bmp");
    // Nobody's list loses its deer: the hunter struck again after the first blow.
    at(p + 31, "waitlog 120 " + std::string(kDeerDied));
    at(p + 60, "screenshot felled.bmp");
    // The hunter cuts the carcass and brings the meat to the keep.
    at(p + 61, "waitlog 150 " + std::string(kWestFood));
    at(p + 90, "screenshot delivered.bmp");
    at(p + 91, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(dir, script, run, std::chrono::seconds(900)), 0);

    // KORVANTH_HUNT_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_HUNT_SHOTS", "hunt_");

    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    // The right click went the whole way (window, HUD, hunt command, hunting behaviour) and the
    // hunter went for the deer: its log line names the deer's HID, the attack's the same one.
    const size_t hunt = log.find("Jage Tier ");
    ASSERT_NE(hunt, std::string::npos) << "the right click reached the hunter";
    // The hunt writes the HID in upper-case hex, the attack in lower case.
    std::string deer = log.substr(hunt + 10, log.find('\n', hunt) - hunt - 10);
    std::transform(deer.begin(), deer.end(), deer.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    EXPECT_NE(log.find("Attacking " + deer, hunt), std::string::npos) << "the hunter attacks the deer " << deer;
    EXPECT_EQ(log.find("Eingabeskript: nach 120 s"), std::string::npos) << "the attack came in time, the deer fell";
    // The deer died after the attack began, and the kill is the hunter's camp's.
    const size_t died = log.find(kDeerDied, hunt);
    ASSERT_NE(died, std::string::npos) << "the deer fell";
    const size_t killed = log.find(kWestKilled, hunt);
    ASSERT_NE(killed, std::string::npos) << "the west camp killed it";
    std::string line = log.substr(killed, log.find('\n', killed) - killed);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    EXPECT_EQ(line.substr(line.size() - 5), " 5501") << "the killed one is a deer: " << line;
    // Then the meat reached the keep, booked as the camp's food.
    const size_t food = log.find(kWestFood, died);
    ASSERT_NE(food, std::string::npos) << "the meat reached the keep";
    std::string delivery = log.substr(food, log.find('\n', food) - food);
    if (!delivery.empty() && delivery.back() == '\r')
        delivery.pop_back();
    const int meat = std::atoi(delivery.substr(delivery.rfind(' ') + 1).c_str());
    EXPECT_GT(meat, 0) << delivery;
    EXPECT_LE(meat, kDeerMeat) << delivery;
    EXPECT_NE(log.find("Liefere Ladung ab", died), std::string::npos) << "the hunter delivered at the keep";
    EXPECT_TRUE(ReadBmp(dir / "start.bmp").Ok());
    EXPECT_TRUE(ReadBmp(dir / "felled.bmp").Ok());
    EXPECT_TRUE(ReadBmp(dir / "delivered.bmp").Ok());
}
