// Three machines without a picture (the program on null graphics) play the demo level together:
// the host of the command line and two clients, an order and chat lines given; every machine's
// log shows the same checksum at the same turns, to the end.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "HudSlots.h"
#include "NetworkGames.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace network_headless_e2e {

constexpr const char* kBegins = "das Spiel beginnt";
// The turn whose checksum every machine waits for before it leaves.
constexpr int kLastTurn = 2000;
// The host's start view (800 x 600): its worker in front of the house and open ground.
constexpr const char* kWorker = "351 345";
constexpr const char* kSite = "520 440";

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
        const size_t sum = l.rfind(' ');
        sums[std::stoi(l.substr(at + mark.size(), colon - at - mark.size()))] = l.substr(sum + 1);
    }
    return sums;
}

TEST(NetworkHeadlessEndToEnd, ThreeMachinesPlayTheDemoLevelInStepToTheSameChecksums)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    const int port = FreeUdpPort();
    ASSERT_GT(port, 0);
    ScratchFolder hostFolder("net_headless_host");
    ScratchFolder client1Folder("net_headless_client1");
    ScratchFolder client2Folder("net_headless_client2");
    std::vector<fs::path> dirs;
    for (ScratchFolder* f : {&hostFolder, &client1Folder, &client2Folder}) {
        dirs.push_back(f->Absolute());
        PrepareNetworkFolder(dirs.back(), port);
        ASSERT_TRUE(WriteDemoLevelOfThreeHumans(dirs.back()));
    }
    const std::string waitLast = "waitlog 900 Runde " + std::to_string(kLastTurn) + ":";

    StepScript h;
    h.After(0, std::string("waitlog 300 ") + kBegins);
    // The host's worker lays out a barracks.
    h.After(150, std::string("click left ") + kWorker);
    h.After(5, "click left " + HudSlots::Click(Hud().Tab(2)));
    h.After(5, "click left " + HudSlots::Click(Hud().BuildMenuButton(0, 0)));
    h.After(5, std::string("mousemove ") + kSite);
    h.After(5, std::string("click left ") + kSite);
    h.After(1, waitLast);
    // The host leaves last: the others have their last checksum by then.
    h.After(120, "quit");
    std::ofstream(dirs[0] / "input.txt") << h.Text();
    for (size_t i = 1; i < dirs.size(); ++i) {
        StepScript c;
        c.After(0, std::string("waitlog 300 ") + kBegins);
        // A line of chat: a command of the machine's own player, run in its turn everywhere.
        c.After(60 * int(i), "key F12");
        c.Typed(5, "game/showchatwindow(1)");
        c.After(1, "keydown Left Ctrl");
        c.After(1, "key F12");
        c.After(1, "keyup Left Ctrl");
        c.After(70, "key h");
        c.After(1, "key i");
        c.After(1, "key Return");
        c.After(1, waitLast);
        c.After(1, "quit");
        std::ofstream(dirs[i] / "input.txt") << c.Text();
    }

    auto run = [&](const fs::path& dir, std::vector<std::string> args) {
        RealGameRun r = Undrawn({std::move(args), kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
        r.env.emplace_back("KORVANTH_INPUT_SCRIPT", (dir / "input.txt").string());
        return StartRealGame(dir, r);
    };
    const pid_t hostPid = run(dirs[0], {"-host", "3", "-level", "multiplayer/riverford", "-name", "Alma"});
    ASSERT_TRUE(WaitForLog(dirs[0], "Host wartet", std::chrono::seconds(120))) << RealGameLog(dirs[0]);
    const std::string hostAddress = "127.0.0.1:" + std::to_string(port);
    const pid_t client1 = run(dirs[1], {"-client", "-hostname", hostAddress, "-name", "Bert"});
    const pid_t client2 = run(dirs[2], {"-client", "-hostname", hostAddress, "-name", "Cora"});
    const int exit1 = WaitForRealGame(client1, std::chrono::seconds(900));
    const int exit2 = WaitForRealGame(client2, std::chrono::seconds(120));
    const int hostExit = WaitForRealGame(hostPid, std::chrono::seconds(120));
    std::vector<std::string> logs;
    for (size_t i = 0; i < dirs.size(); ++i) {
        KeepShotsForALook(dirs[i], "KORVANTH_NET_SHOTS", "headless" + std::to_string(i) + "_");
        logs.push_back(RealGameLog(dirs[i]));
    }
    ASSERT_EQ(hostExit, 0) << logs[0];
    ASSERT_EQ(exit1, 0) << logs[1];
    ASSERT_EQ(exit2, 0) << logs[2];
    for (const std::string& log : logs) {
        EXPECT_EQ(log.find("nicht mehr gewartet"), std::string::npos) << log;
        EXPECT_EQ(log.find("checksumerror"), std::string::npos) << log;
        EXPECT_EQ(log.find("Asynchron"), std::string::npos) << log;
        // The host's order and both chat lines ran on every machine.
        EXPECT_NE(log.find("SetBuildingClick PlayerID 0"), std::string::npos) << log;
        EXPECT_NE(log.find("Bert: hi"), std::string::npos) << log;
        EXPECT_NE(log.find("Cora: hi"), std::string::npos) << log;
    }
    EXPECT_NE(logs[0].find(std::string(kBegins) + " f\xC3\xBCr NetComID -1"), std::string::npos) << logs[0];
    EXPECT_NE(logs[1].find(std::string(kBegins) + " f\xC3\xBCr NetComID"), std::string::npos) << logs[1];
    EXPECT_NE(logs[2].find(std::string(kBegins) + " f\xC3\xBCr NetComID"), std::string::npos) << logs[2];
    // Every turn's checksum the three logs have, from the start to the last turn, agrees.
    const std::map<int, std::string> host = Checksums(logs[0]);
    ASSERT_TRUE(host.count(kLastTurn)) << logs[0];
    for (size_t i = 1; i < logs.size(); ++i) {
        const std::map<int, std::string> client = Checksums(logs[i]);
        ASSERT_TRUE(client.count(kLastTurn)) << logs[i];
        int compared = 0;
        for (const auto& [turn, sum] : client) {
            if (turn > kLastTurn)
                continue;
            ASSERT_TRUE(host.count(turn)) << "turn " << turn;
            EXPECT_EQ(sum, host.at(turn)) << "turn " << turn << " on machine " << i;
            ++compared;
        }
        EXPECT_EQ(compared, kLastTurn / 500 + 1) << logs[i];
    }
    // The checksums change as the game goes on: they hold the game's state, not a constant.
    std::set<std::string> distinct;
    for (const auto& [turn, sum] : host)
        distinct.insert(sum);
    EXPECT_GT(distinct.size(), host.size() / 2);
}

}  // namespace network_headless_e2e
