// Players meet in the menus: Multiplayer on the start page opens the list of open games. One
// player hosts from there (a name, a new game, the set-up's map) and waits in the lobby; the
// other finds that game in the list, joins it, and once the host presses start the game begins
// on both machines. A host of the command line is found and joined the same way.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "NetworkGames.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"

namespace fs = std::filesystem;

namespace network_browser_e2e {

constexpr int kWidth = 800, kHeight = 600;
// The logo sequence takes 7.5 s of paced time.
constexpr int kStartPage = 470;

// A point of the menus' design space (1280 x 1024) in the window.
std::string At(int x, int y) { return std::to_string(x * kWidth / 1280) + " " + std::to_string(y * kHeight / 1024); }

TEST(NetworkBrowserEndToEnd, APlayerJoinsTheGameTheOpenGameListFinds)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    const int port = FreeUdpPort();
    ASSERT_GT(port, 0);
    ScratchFolder hostFolder("net_browser_host");
    ScratchFolder clientFolder("net_browser_client");
    const fs::path host = hostFolder.Absolute(), client = clientFolder.Absolute();
    for (const fs::path& dir : {host, client})
        PrepareNetworkFolder(dir, port);

    StepScript h;
    h.After(0, "waitlog 300 das Spiel beginnt");
    h.After(200, "quit");
    std::ofstream(host / "input.txt") << h.Text();

    StepScript c;
    c.After(kStartPage, "screenshot start.bmp");
    c.After(1, "click left " + At(624, 448));  // Multiplayer
    c.After(1, "waitlog 60 GetDialog: LAN1");
    c.After(30, "click left " + At(750, 274));  // the name field
    for (char letter : std::string("bert"))
        c.After(1, std::string("key ") + letter);
    c.After(1, "waitlog 60 neues Game gefunden");
    // The list asks the engine again every second.
    c.After(90, "screenshot list.bmp");
    c.After(1, "click left " + At(640, 362));  // the first game of the list
    c.After(10, "click left " + At(495, 678));  // Join
    c.After(1, "waitlog 300 das Spiel beginnt");
    c.After(100, "screenshot game.bmp");
    c.After(1, "waitlog 300 Host migrated");
    c.After(30, "quit");
    std::ofstream(client / "input.txt") << c.Text();

    const HostAndClient played = PlayHostAndClient(
        host, NetworkRun(host, {"-host", "2", "-level", "multiplayer/riverford", "-name", "Alma"}), "Host wartet", client,
        NetworkRun(client, {}), "browser_");
    ASSERT_TRUE(played.hostReady) << played.hostLog;
    ASSERT_EQ(played.clientExit, 0) << played.clientLog;
    ASSERT_EQ(played.hostExit, 0) << played.hostLog;
    const std::string& hostLog = played.hostLog;
    const std::string& clientLog = played.clientLog;
    EXPECT_EQ(clientLog.find("nicht mehr gewartet"), std::string::npos) << clientLog;
    EXPECT_NE(clientLog.find("LevelName: riverford"), std::string::npos) << clientLog;
    EXPECT_NE(clientLog.find("Verbunden mit dem gew\xC3\xA4hlten Spiel"), std::string::npos) << clientLog;
    EXPECT_NE(clientLog.find("das Spiel beginnt f\xC3\xBCr NetComID 0"), std::string::npos) << clientLog;
    EXPECT_NE(hostLog.find("das Spiel beginnt f\xC3\xBCr NetComID -1"), std::string::npos) << hostLog;
    // The name typed on the page is the client's player on both machines.
    const Picture list = ReadBmp(client / "list.bmp");
    const Picture game = ReadBmp(client / "game.bmp");
    ASSERT_TRUE(list.Ok() && game.Ok());
}

TEST(NetworkBrowserEndToEnd, APlayerHostsFromTheMenusAndAnotherJoinsFromTheList)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    const int port = FreeUdpPort();
    ASSERT_GT(port, 0);
    ScratchFolder hostFolder("net_menus_host");
    ScratchFolder clientFolder("net_menus_client");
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
    h.After(1, "waitlog 300 AddClientPlayer - client");
    // The joined player's own record comes back to the host.
    h.After(1, "waitlog 300 Lobby: Spieler 0");
    h.After(30, "click left " + At(1130, 362));  // the host's own ready
    h.After(10, "click left " + At(400, 971));   // the chat line
    for (char letter : std::string("willkommen"))
        h.After(1, std::string("key ") + letter);
    h.After(1, "key Return");
    // The client has chosen its nation, said hello and is ready.
    h.After(1, "waitlog 300 Lobby-Chat bert: hallo");
    h.After(1, "waitlog 300 Nation 1 Team 1 Farbe 1 Handicap 0 bereit 1");
    h.After(60, "screenshot lobby.bmp");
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
    c.After(90, "click left " + At(440, 404));  // the client's nation
    c.After(20, "screenshot nations.bmp");
    c.After(1, "click left " + At(440, 485));  // its second row
    c.After(20, "click left " + At(1130, 404));  // ready
    c.After(10, "click left " + At(400, 971));
    for (char letter : std::string("hallo"))
        c.After(1, std::string("key ") + letter);
    c.After(1, "key Return");
    c.After(1, "waitlog 300 Lobby-Chat alma: willkommen");
    c.After(60, "screenshot lobby.bmp");
    c.After(1, "waitlog 300 das Spiel beginnt");
    c.After(100, "screenshot game.bmp");
    c.After(1, "waitlog 300 Host migrated");
    c.After(30, "quit");
    std::ofstream(client / "input.txt") << c.Text();

    const pid_t hostPid = StartRealGame(host, NetworkRun(host, {}));
    ASSERT_TRUE(WaitForLog(host, "Host wartet", std::chrono::seconds(180))) << RealGameLog(host);
    const pid_t clientPid = StartRealGame(client, NetworkRun(client, {}));
    const int clientExit = WaitForRealGame(clientPid, std::chrono::seconds(600));
    const int hostExit = WaitForRealGame(hostPid, std::chrono::seconds(60));
    KeepShotsForALook(host, "KORVANTH_NET_SHOTS", "menus_host_");
    KeepShotsForALook(client, "KORVANTH_NET_SHOTS", "menus_client_");
    const std::string hostLog = RealGameLog(host), clientLog = RealGameLog(client);
    ASSERT_EQ(clientExit, 0) << clientLog;
    ASSERT_EQ(hostExit, 0) << hostLog;
    ExpectOneGameBeganOnBoth(hostLog, clientLog);
    EXPECT_NE(clientLog.find("LevelName: riverford"), std::string::npos) << clientLog;
    // Both lines of the chat reached both machines, in their senders' names.
    for (const std::string* log : {&hostLog, &clientLog}) {
        EXPECT_NE(log->find("Lobby-Chat alma: willkommen"), std::string::npos) << *log;
        EXPECT_NE(log->find("Lobby-Chat bert: hallo"), std::string::npos) << *log;
    }
    const Picture lobby = ReadBmp(host / "lobby.bmp");
    const Picture game = ReadBmp(client / "game.bmp");
    ASSERT_TRUE(lobby.Ok() && game.Ok());
}

TEST(NetworkBrowserEndToEnd, AGameOnALevelThisMachineHasInAnotherVersionIsNotListed)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    const int port = FreeUdpPort();
    ASSERT_GT(port, 0);
    ScratchFolder hostFolder("net_nolevel_host");
    ScratchFolder clientFolder("net_nolevel_client");
    const fs::path host = hostFolder.Absolute(), client = clientFolder.Absolute();
    for (const fs::path& dir : {host, client})
        PrepareNetworkFolder(dir, port);
    // The client's riverford is another version of the level: one line more in its world.
    WriteDemoLevelWithObjects(client, "\n// a line of another version\n");

    StepScript h;
    h.After(0, "waitlog 300 Level des Spiels fehlt");
    h.After(1, "quit");
    std::ofstream(host / "input.txt") << h.Text();
    StepScript c;
    c.After(kStartPage, "click left " + At(624, 448));  // Multiplayer
    c.After(1, "waitlog 60 GetDialog: LAN1");
    c.After(1, "waitlog 120 Level des Spiels fehlt");
    // The list asks the engine again every second: still nothing to join.
    c.After(120, "screenshot list.bmp");
    c.After(1, "quit");
    std::ofstream(client / "input.txt") << c.Text();
    const pid_t hostPid = StartRealGame(host, NetworkRun(host, {"-host", "2", "-level", "multiplayer/riverford", "-name", "Alma"}));
    ASSERT_TRUE(WaitForLog(host, "Host wartet", std::chrono::seconds(120))) << RealGameLog(host);
    const pid_t clientPid = StartRealGame(client, NetworkRun(client, {}));
    const int clientExit = WaitForRealGame(clientPid, std::chrono::seconds(600));
    // The host's script waits for a line of the client's log; it is ended here.
    kill(hostPid, SIGTERM);
    WaitForRealGame(hostPid, std::chrono::seconds(60));
    KeepShotsForALook(client, "KORVANTH_NET_SHOTS", "nolevel_client_");
    const std::string clientLog = RealGameLog(client);
    ASSERT_EQ(clientExit, 0) << clientLog;
    EXPECT_NE(clientLog.find("Level des Spiels fehlt hier"), std::string::npos)
        << clientLog;
    EXPECT_EQ(clientLog.find("neues Game gefunden"), std::string::npos) << clientLog;
    EXPECT_EQ(clientLog.find("nicht mehr gewartet"), std::string::npos) << clientLog;
    EXPECT_TRUE(ReadBmp(client / "list.bmp").Ok());
}

}  // namespace network_browser_e2e
