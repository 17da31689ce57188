// The host changes the game in the lobby: a player joined from the open-game list is ready, the
// host presses "change game", picks another level on the set-up page and comes back to the
// lobby; the client is told the new level, and once the host starts, both machines play it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "NetworkGames.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"

namespace fs = std::filesystem;

namespace network_change_game_e2e {

constexpr int kWidth = 800, kHeight = 600;
// The logo sequence takes 7.5 s of paced time.
constexpr int kStartPage = 470;
constexpr const char* kOtherLevel = "data/levels/multiplayer/burgtal.lvl";

// A point of the menus' design space (1280 x 1024) in the window.
std::string At(int x, int y) { return std::to_string(x * kWidth / 1280) + " " + std::to_string(y * kHeight / 1024); }

TEST(NetworkChangeGameEndToEnd, TheHostChangesTheLevelInTheLobbyAndBothMachinesPlayTheNewOne)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    const int port = FreeUdpPort();
    ASSERT_GT(port, 0);
    ScratchFolder hostFolder("net_change_host");
    ScratchFolder clientFolder("net_change_client");
    const fs::path host = hostFolder.Absolute(), client = clientFolder.Absolute();
    for (const fs::path& dir : {host, client})
        PrepareNetworkFolder(dir, port);

    StepScript h;
    h.After(kStartPage, "click left " + At(624, 448));  // Multiplayer
    h.After(1, "waitlog 60 GetDialog: LAN1");
    h.After(30, "click left " + At(750, 274));  // the name field
    for (char letter : std::string("alma"))
        h.After(1, std::string("key ") + letter);
    h.After(5, "click left " + At(495, 748));  // a new game
    h.After(1, "waitlog 60 hlt: data/levels/multiplayer/riverford.lvl");
    h.After(30, "click left " + At(199, 818));  // the set-up's create
    h.After(1, "waitlog 60 Host wartet an Port");
    h.After(1, "waitlog 300 Nation 0 Team 1 Farbe 1 Handicap 0 bereit 1");
    h.After(30, "click left " + At(1130, 362));  // the host's own ready
    h.After(30, "click left " + At(464, 716));   // change game
    h.After(1, "waitlog 60 GetDialog: LAN31");
    h.After(40, "screenshot setup.bmp");
    h.After(1, "click left " + At(940, 245));  // the second level of the list
    h.After(1, std::string("waitlog 60 hlt: ") + kOtherLevel);
    h.After(10, "click left " + At(199, 818));  // the set-up's change
    h.After(1, std::string("waitlog 60 ndert: ") + kOtherLevel);
    h.After(90, "screenshot lobby.bmp");
    h.After(1, "click left " + At(204, 716));  // start
    h.After(1, "waitlog 300 das Spiel beginnt");
    h.After(200, "quit");
    std::ofstream(host / "input.txt") << h.Text();

    StepScript c;
    c.After(kStartPage, "click left " + At(624, 448));
    c.After(1, "waitlog 60 GetDialog: LAN1");
    c.After(30, "click left " + At(750, 274));
    for (char letter : std::string("bert"))
        c.After(1, std::string("key ") + letter);
    c.After(1, "waitlog 300 neues Game gefunden");
    c.After(90, "click left " + At(640, 362));
    c.After(10, "click left " + At(495, 678));  // Join
    c.After(1, "waitlog 300 Verbunden mit dem");
    c.After(90, "click left " + At(1130, 404));  // ready
    c.After(1, std::string("waitlog 300 Spiel des Hosts: ") + kOtherLevel);
    c.After(1, "waitlog 300 das Spiel beginnt");
    c.After(100, "screenshot game.bmp");
    c.After(1, "waitlog 300 Host migrated");
    c.After(30, "quit");
    std::ofstream(client / "input.txt") << c.Text();

    const HostAndClient run =
        PlayHostAndClient(host, NetworkRun(host, {}), "Host wartet", client, NetworkRun(client, {}), "change_");
    const std::string& hostLog = run.hostLog;
    const std::string& clientLog = run.clientLog;
    ASSERT_TRUE(run.hostReady) << hostLog;
    ASSERT_EQ(run.clientExit, 0) << clientLog;
    ASSERT_EQ(run.hostExit, 0) << hostLog;
    ExpectOneGameBeganOnBoth(hostLog, clientLog);
    // The client joined the listed level and plays the one the host changed to.
    EXPECT_NE(clientLog.find("LevelName: riverford"), std::string::npos) << clientLog;
    for (const std::string* log : {&hostLog, &clientLog}) {
        EXPECT_NE(log->find(std::string("Loading Level ") + kOtherLevel), std::string::npos) << *log;
        EXPECT_EQ(log->find("Loading Level data/levels/multiplayer/riverford.lvl"), std::string::npos) << *log;
        EXPECT_EQ(log->find("Asynchron"), std::string::npos) << *log;
    }
    const Picture game = ReadBmp(client / "game.bmp");
    ASSERT_TRUE(game.Ok());
}

}  // namespace network_change_game_e2e
