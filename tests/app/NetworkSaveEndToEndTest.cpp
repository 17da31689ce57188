// A network game saved by its host: the save is a command of the host's turn, so every machine
// writes its savegame at the same turn, and the game goes on afterwards on both.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "NetworkGames.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace network_save_e2e {

constexpr const char* kWritten = "geschrieben";
// The second quick save's name ends in "(previous)" (network saves carry no profile number).
constexpr const char* kSecond = ")\" geschrieben";

// The game time of the log line holding text, in hundredths; -1 without one.
int TimeOf(const std::string& log, const std::string& text, size_t from = 0)
{
    const size_t at = log.find(text, from);
    if (at == std::string::npos)
        return -1;
    const size_t start = log.rfind('\n', at);
    int m = 0, s = 0, c = 0;
    if (std::sscanf(log.c_str() + (start == std::string::npos ? 0 : start + 1), "[%d:%d:%d]", &m, &s, &c) != 3)
        return -1;
    return (m * 60 + s) * 100 + c;
}

TEST(NetworkSaveEndToEnd, TheHostsSaveIsWrittenOnEveryMachineAndTheGameGoesOn)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    const int port = FreeUdpPort();
    ASSERT_GT(port, 0);
    ScratchFolder hostFolder("net_save_host");
    ScratchFolder clientFolder("net_save_client");
    const fs::path host = hostFolder.Absolute(), client = clientFolder.Absolute();
    for (const fs::path& dir : {host, client})
        PrepareNetworkFolder(dir, port);
    // Two saves a few seconds apart: the second is a command of a later turn, so the game ran on
    // after the first on every machine.
    StepScript h;
    h.After(0, "waitlog 300 das Spiel beginnt");
    h.After(100, "key F12");
    h.Typed(5, "game/quicksave()");
    h.After(1, std::string("waitlog 120 ") + kWritten);
    h.Typed(100, "game/quicksave()");
    h.After(1, std::string("waitlog 120 ") + kSecond);
    h.After(30, "quit");
    std::ofstream(host / "input.txt") << h.Text();
    StepScript c;
    c.After(0, "waitlog 300 das Spiel beginnt");
    c.After(1, std::string("waitlog 300 ") + kSecond);
    c.After(30, "quit");
    std::ofstream(client / "input.txt") << c.Text();

    const HostAndClient played = PlayHostAndClient(
        host, NetworkRun(host, {"-host", "2", "-level", "multiplayer/riverford", "-name", "Alma"}), "Host wartet", client,
        NetworkRun(client, {"-client", "-hostname", "127.0.0.1:" + std::to_string(port), "-name", "Bert"}), "net_save_");
    ASSERT_TRUE(played.hostReady) << played.hostLog;
    ASSERT_EQ(played.clientExit, 0) << played.clientLog;
    ASSERT_EQ(played.hostExit, 0) << played.hostLog;
    const std::string& hostLog = played.hostLog;
    const std::string& clientLog = played.clientLog;
    ExpectOneGameBeganOnBoth(hostLog, clientLog);
    // Both saves on both machines, each at the same game time there as here.
    for (const char* save : {kWritten, kSecond}) {
        const int hostSaved = TimeOf(hostLog, save), clientSaved = TimeOf(clientLog, save);
        ASSERT_GE(hostSaved, 0) << hostLog;
        ASSERT_GE(clientSaved, 0) << clientLog;
        EXPECT_EQ(hostSaved, clientSaved) << save;
    }
    EXPECT_GT(TimeOf(clientLog, kSecond), TimeOf(clientLog, kWritten));
    EXPECT_EQ(hostLog.find("nicht mehr gewartet"), std::string::npos) << hostLog;
    for (const fs::path& dir : {host, client}) {
        size_t saves = 0;
        std::error_code error;
        for (const auto& e : fs::recursive_directory_iterator(dir / "savegame", error))
            saves += e.is_regular_file() && e.path().extension() != ".chk" ? 1 : 0;
        EXPECT_EQ(saves, 2u) << dir;
    }
}

}  // namespace network_save_e2e
