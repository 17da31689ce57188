// Two real programs on one display play one game over 127.0.0.1, started as players start them
// from the command line: one with -host, the other with -client and the host's address. Both
// begin the demo level once both have loaded it; the host's player places a barracks site, and
// the client's game runs the same order; the client's chat line reaches the host; then the host
// quits and the client's game goes on as the new host.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "HudSlots.h"
#include "NetworkGames.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"

namespace fs = std::filesystem;

namespace network_flags_e2e {

// The host's start view (800 x 600) as in the single-player HUD tests: its worker in front of
// the house and open ground for a site.
constexpr const char* kWorker = "351 345";
constexpr const char* kSite = "520 440";
const std::string kBuildingTab = HudSlots::Click(Hud().Tab(2));
const std::string kBarracksButton = HudSlots::Click(Hud().BuildMenuButton(0, 0));
constexpr const char* kBegins = "das Spiel beginnt";

void PrepareFolder(const fs::path& dir, int port)
{
    LinkDemoData(dir);
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\nNET_PORT " << port << "\n" << kWindowedSettings;
}

// The game time of a log line, "[mm:ss:cc]" at its start, in hundredths; -1 without one.
int LineTime(const std::string& log, size_t at)
{
    const size_t start = log.rfind('\n', at);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    int m = 0, s = 0, c = 0;
    if (std::sscanf(log.c_str() + from, "[%d:%d:%d]", &m, &s, &c) != 3)
        return -1;
    return (m * 60 + s) * 100 + c;
}

// The share of grass in the rows top to bottom of a picture.
double GrassShare(const Picture& shot, int top, int bottom)
{
    size_t grass = 0, all = 0;
    for (int y = top; y < bottom; y += 2)
        for (int x = 0; x < shot.width; x += 2, ++all) {
            const uint8_t* p = shot.At(x, y);
            grass += p[1] > p[2] + 20 && p[1] > p[0] + 20 ? 1 : 0;
        }
    return all ? double(grass) / double(all) : 0.0;
}

// The share of black (ground no unit of the player has seen) in the rows top to bottom.
double BlackShare(const Picture& shot, int top, int bottom)
{
    size_t black = 0, all = 0;
    for (int y = top; y < bottom; y += 2)
        for (int x = 0; x < shot.width; x += 2, ++all) {
            const uint8_t* p = shot.At(x, y);
            black += std::max({p[0], p[1], p[2]}) < 24 ? 1 : 0;
        }
    return all ? double(black) / double(all) : 1.0;
}

// The time of the last timestamped line of the log.
int LastTime(const std::string& log)
{
    int last = -1;
    std::istringstream lines(log);
    size_t offset = 0;
    for (std::string l; std::getline(lines, l); offset += l.size() + 1) {
        const int t = LineTime(log, offset);
        if (t >= 0)
            last = t;
    }
    return last;
}

TEST(NetworkFlagsEndToEnd, AHostAndAClientOfTheCommandLinePlayOneGameThatOutlivesTheHost)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    const int port = FreeUdpPort();
    ASSERT_GT(port, 0);
    ScratchFolder hostFolder("net_flags_host");
    ScratchFolder clientFolder("net_flags_client");
    const fs::path host = hostFolder.Absolute(), client = clientFolder.Absolute();
    PrepareFolder(host, port);
    PrepareFolder(client, port);

    StepScript h;
    h.After(0, std::string("waitlog 300 ") + kBegins);
    // The fog lifts from the start view.
    h.After(150, "screenshot start.bmp");
    h.After(1, std::string("click left ") + kWorker);
    h.After(5, std::string("click left ") + kBuildingTab);
    h.After(5, std::string("click left ") + kBarracksButton);
    h.After(5, std::string("mousemove ") + kSite);
    h.After(5, std::string("click left ") + kSite);
    h.After(1, "waitlog 120 SetBuildingClick PlayerID 0");
    h.After(1, "waitlog 300 Bert: hallo");
    h.After(5, "screenshot host.bmp");
    h.After(1, "quit");
    std::ofstream(host / "input.txt") << h.Text();

    StepScript c;
    c.After(0, std::string("waitlog 300 ") + kBegins);
    c.After(150, "screenshot start.bmp");
    // The host's order runs here too, at the turn the host gave it.
    c.After(1, "waitlog 300 SetBuildingClick PlayerID 0");
    c.After(5, "key F12");
    c.Typed(5, "game/showchatwindow(1)");
    c.After(1, "keydown Left Ctrl");
    c.After(1, "key F12");
    c.After(1, "keyup Left Ctrl");
    c.After(73, "key h");
    for (char letter : std::string("allo"))
        c.After(1, std::string("key ") + letter);
    c.After(10, "key Return");
    c.After(1, "waitlog 60 Bert: hallo");
    c.After(1, "waitlog 300 Host migrated");
    // Five seconds of game time as the session's only machine.
    c.After(300, "screenshot client.bmp");
    c.After(2, "quit");
    std::ofstream(client / "input.txt") << c.Text();

    const HostAndClient played = PlayHostAndClient(
        host, NetworkRun(host, {"-host", "2", "-level", "multiplayer/riverford", "-name", "Alma"}), "Host wartet", client,
        NetworkRun(client, {"-client", "-hostname", "127.0.0.1:" + std::to_string(port), "-name", "Bert"}), "");
    ASSERT_TRUE(played.hostReady) << played.hostLog;
    ASSERT_EQ(played.clientExit, 0) << played.clientLog;
    ASSERT_EQ(played.hostExit, 0) << played.hostLog;
    const std::string& hostLog = played.hostLog;
    const std::string& clientLog = played.clientLog;
    ExpectOneGameBeganOnBoth(hostLog, clientLog);
    EXPECT_NE(clientLog.find("SetBuildingClick PlayerID 0"), std::string::npos) << clientLog;
    // The chat line came from the client's player, named as its command line named it.
    EXPECT_NE(hostLog.find("Bert: hallo"), std::string::npos) << hostLog;

    // The client's game went on after the host left: its clock ran on by seconds.
    const size_t migrated = clientLog.find("Host migrated");
    ASSERT_NE(migrated, std::string::npos) << clientLog;
    // The computer players' side of the game moved to the new host with the session.
    EXPECT_NE(clientLog.find("Ki auf neuen Host gestartet", migrated), std::string::npos) << clientLog.substr(migrated);
    const int at = LineTime(clientLog, migrated);
    EXPECT_GE(at, 0);
    EXPECT_GE(LastTime(clientLog) - at, 300) << clientLog.substr(migrated);
    // The machines agreed on every turn they both played.
    EXPECT_EQ(clientLog.find("checksumerror"), std::string::npos) << clientLog;
    EXPECT_EQ(hostLog.find("Checksumerror"), std::string::npos) << hostLog;
    // Both screens still show their world: grass of the level lies in the upper half of each.
    for (const fs::path& shotFile : {host / "host.bmp", client / "client.bmp"}) {
        const Picture shot = ReadBmp(shotFile);
        ASSERT_TRUE(shot.Ok()) << shotFile;
        EXPECT_GT(GrassShare(shot, shot.height / 6, shot.height / 2), 0.01) << shotFile;
    }
    // Each machine begins at its own camp: the client's view is no black unexplored ground
    // around the host's camp (whether the fog has lifted from the camp yet or not).
    for (const fs::path& shotFile : {host / "start.bmp", client / "start.bmp"}) {
        const Picture shot = ReadBmp(shotFile);
        ASSERT_TRUE(shot.Ok()) << shotFile;
        EXPECT_LT(BlackShare(shot, shot.height / 10, shot.height * 8 / 10), 0.5) << shotFile;
    }
}

}  // namespace network_flags_e2e
