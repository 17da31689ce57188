// Four machines without a picture, each player giving orders at random from its own start
// view. At a moment of its own choosing the test kills the host's process without a word; the
// other three agree on a new host and play on, and every machine's checksum agrees at every
// turn to the end.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "NetworkGames.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/TestLabels.h"

namespace fs = std::filesystem;

namespace network_killed_host_e2e {

constexpr int kMachines = 4;
// The checksum marks fall on the first turn boundary from each 500th tick on.
constexpr int kKillAfterTurn = 504;
constexpr int kLastTurn = 1504;
constexpr const char* kBegins = "das Spiel beginnt";

// Players 2 and 3 beside the demo level's two, each with a house and two workers.
std::string MorePlayers(std::string& objects)
{
    const int camps[][2] = {{2624, 4160}, {13600, 12800}};
    std::string players;
    for (int p = 2; p < 2 + kMachines - 2; ++p) {
        players += "[PLAYER]\n{\nPLAYER_NAME \"Spieler" + std::to_string(p) + "\"\nPLAYER_PLAYER \"" + std::to_string(p) +
                   "\"\nPLAYER_TYPE 0\nPLAYER_COLOR " + std::to_string(p) +
                   "\n{\n}\n[CONFIGDATA]\n{\n}\n[UPGRADES]\n{\n}\n[PATTERNS]\n{\n}\n}\n";
        const int x = camps[p - 2][0], z = camps[p - 2][1];
        objects += LevelObject(5201, x, z, 0, p) + LevelObject(5102, x + 384, z - 64, 0, p) +
                   LevelObject(5102, x + 384, z + 64, 0, p);
    }
    return players + "// The computer player in the east";
}

// The log's "Runde N: Prüfsumme X" lines as turn -> checksum.
std::map<int, std::string> Checksums(const std::string& log)
{
    std::map<int, std::string> sums;
    std::istringstream lines(log);
    const std::string mark = "Runde ";
    for (std::string l; std::getline(lines, l);) {
        const size_t at = l.find(mark);
        const size_t colon = at == std::string::npos ? at : l.find(": Pr", at);
        if (colon == std::string::npos)
            continue;
        sums[std::stoi(l.substr(at + mark.size(), colon - at - mark.size()))] = l.substr(l.rfind(' ') + 1);
    }
    return sums;
}

// The game time of the log line at `at`, "[mm:ss:cc]" at its start, in hundredths; -1 without.
int LineTime(const std::string& log, size_t at)
{
    if (at == std::string::npos)
        return -1;
    const size_t start = log.rfind('\n', at);
    int m = 0, sec = 0, c = 0;
    if (std::sscanf(log.c_str() + (start == std::string::npos ? 0 : start + 1), "[%d:%d:%d]", &m, &sec, &c) != 3)
        return -1;
    return (m * 60 + sec) * 100 + c;
}

// Orders at random from the start view, which shows the machine's own camp: a click where a
// worker stands in the start view of some player, a right click somewhere sends it there.
// Which player a machine gets depends on the order the clients join, so each tries them all.
std::string RandomOrders(std::mt19937& random, int orders)
{
    // A worker of the first player's, of the second's and of the added players' start view.
    const char* const workers[] = {"351 345", "318 300", "512 300"};
    std::uniform_int_distribution<int> x(60, 740), y(60, 470), pause(20, 90);
    StepScript s;
    s.After(0, std::string("waitlog 300 ") + kBegins);
    // The fog lifts from the start view.
    s.After(120, "mousemove 400 300");
    for (int i = 0; i < orders; ++i) {
        s.After(pause(random), std::string("click left ") + workers[i % 3]);
        s.After(3, "click right " + std::to_string(x(random)) + " " + std::to_string(y(random)));
    }
    s.After(1, "waitlog 900 Runde " + std::to_string(kLastTurn) + ":");
    s.After(1, "quit");
    return s.Text();
}

KORVANTH_LONG_TEST(NetworkKilledHostEndToEnd, FourMachinesPlayOnInStepAfterTheHostsProcessIsKilled);
TEST(NetworkKilledHostEndToEnd, FourMachinesPlayOnInStepAfterTheHostsProcessIsKilled)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    // Without a display of its own each game runs under a display wrapper, which a kill would
    // hit instead of the host's game.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "the host's game is killed only as a process of its own, under a display";
    const int port = FreeUdpPort();
    ASSERT_GT(port, 0);
    std::vector<std::unique_ptr<ScratchFolder>> folders;
    std::vector<fs::path> dirs;
    std::mt19937 random(std::random_device{}());
    const unsigned seed = random();
    SCOPED_TRACE("seed " + std::to_string(seed));
    random.seed(seed);
    for (int i = 0; i < kMachines; ++i) {
        folders.push_back(std::make_unique<ScratchFolder>("net_killed_" + std::to_string(i)));
        dirs.push_back(folders.back()->Absolute());
        PrepareNetworkFolder(dirs.back(), port);
        std::string objects;
        const std::string players = MorePlayers(objects);
        ASSERT_TRUE(WriteDemoLevelWithConfig(dirs.back(), "// The computer player in the east", players, objects));
        std::ofstream(dirs.back() / "input.txt") << RandomOrders(random, 12);
    }
    auto run = [&](const fs::path& dir, std::vector<std::string> args) {
        RealGameRun r = Undrawn({std::move(args), kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
        r.env.emplace_back("KORVANTH_INPUT_SCRIPT", (dir / "input.txt").string());
        return StartRealGame(dir, r);
    };
    const pid_t hostPid = run(dirs[0], {"-host", std::to_string(kMachines), "-level", "multiplayer/riverford", "-name", "Host"});
    ASSERT_TRUE(WaitForLog(dirs[0], "Host wartet", std::chrono::seconds(120))) << RealGameLog(dirs[0]);
    std::vector<pid_t> clients;
    for (int i = 1; i < kMachines; ++i)
        clients.push_back(run(dirs[size_t(i)], {"-client", "-hostname", "127.0.0.1:" + std::to_string(port), "-name",
                                                "Client" + std::to_string(i)}));
    // The host dies somewhen after the first checksum mark.
    const bool killed = WaitForLog(dirs[0], "Runde " + std::to_string(kKillAfterTurn) + ":", std::chrono::seconds(600));
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
    kill(hostPid, SIGKILL);
    WaitForRealGame(hostPid, std::chrono::seconds(10));
    ASSERT_TRUE(killed) << RealGameLog(dirs[0]);
    std::vector<int> exits;
    for (pid_t c : clients)
        exits.push_back(WaitForRealGame(c, std::chrono::seconds(900)));
    std::vector<std::string> logs;
    for (int i = 0; i < kMachines; ++i) {
        KeepShotsForALook(dirs[size_t(i)], "KORVANTH_NET_SHOTS", "killed" + std::to_string(i) + "_");
        logs.push_back(RealGameLog(dirs[size_t(i)]));
    }
    for (int i = 1; i < kMachines; ++i)
        ASSERT_EQ(exits[size_t(i - 1)], 0) << logs[size_t(i)];
    // One of them took over first, before the end (the machines that leave at the end hand the
    // session on once more).
    const std::string lastMark = "Runde " + std::to_string(kLastTurn) + ":";
    std::vector<int> takeovers;
    for (int i = 1; i < kMachines; ++i) {
        const std::string& log = logs[size_t(i)];
        EXPECT_EQ(log.find("nicht mehr gewartet"), std::string::npos) << log;
        EXPECT_EQ(log.find("checksumerror"), std::string::npos) << log;
        EXPECT_EQ(log.find("Asynchron"), std::string::npos) << log;
        // Every machine's orders ran as its own player's.
        EXPECT_EQ(log.find("abgewiesen"), std::string::npos) << log;
        EXPECT_NE(log.find("Host migrated"), std::string::npos) << log;
        const int tookOver = LineTime(log, log.find("Ki auf neuen Host gestartet"));
        if (tookOver >= 0)
            takeovers.push_back(tookOver);
    }
    ASSERT_FALSE(takeovers.empty());
    const int first = *std::min_element(takeovers.begin(), takeovers.end());
    EXPECT_EQ(std::count(takeovers.begin(), takeovers.end(), first), 1);
    EXPECT_LT(first, LineTime(logs[1], logs[1].find(lastMark)));
    // Every turn's checksum agrees on every machine that logged it: the host's up to its death,
    // the others' to the end.
    const std::map<int, std::string> marks = Checksums(logs[1]);
    ASSERT_TRUE(marks.count(kLastTurn)) << logs[1];
    for (int i = 0; i < kMachines; ++i) {
        const std::map<int, std::string> sums = Checksums(logs[size_t(i)]);
        for (const auto& [turn, sum] : sums) {
            if (turn <= kLastTurn && marks.count(turn)) {
                EXPECT_EQ(sum, marks.at(turn)) << "turn " << turn << " on machine " << i;
            }
        }
        if (i > 0) {
            EXPECT_GE(sums.size(), size_t(kLastTurn / 500 + 1)) << logs[size_t(i)];
        }
    }
    EXPECT_EQ(Checksums(logs[0]).count(kLastTurn), 0u) << "the host lived to the end";
}

}  // namespace network_killed_host_e2e
