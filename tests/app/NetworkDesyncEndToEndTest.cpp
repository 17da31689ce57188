// Two real programs play one game over 127.0.0.1, and the test makes the client's game differ
// from the host's in one member of one object at a tick it names. The client sees its turn's
// checksum differ from the host's; every machine writes its checksum dump at one turn, and both
// screens and logs name the turn, the object and the member that differs. The console's
// handle-list check then finds the same object.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "NetworkGames.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"

namespace fs = std::filesystem;

namespace network_desync_e2e {

constexpr const char* kReport = "Asynchron: Runde";

// The object and member the log line names, "-" where it names none.
struct Named {
    int turn = -1;
    std::string object, member;
};

Named ReportOf(const std::string& log)
{
    Named named;
    const size_t at = log.find(kReport);
    if (at == std::string::npos)
        return named;
    char object[32] = {}, member[128] = {};
    if (std::sscanf(log.c_str() + at, "Asynchron: Runde %d Objekt %31s Element %127s", &named.turn, object, member) == 3) {
        named.object = object;
        named.member = member;
    }
    return named;
}

TEST(NetworkDesyncEndToEnd, AGameThatDriftsApartIsReportedOnBothMachinesWithTurnObjectAndMember)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    const int port = FreeUdpPort();
    ASSERT_GT(port, 0);
    ScratchFolder hostFolder("net_desync_host");
    ScratchFolder clientFolder("net_desync_client");
    const fs::path host = hostFolder.Absolute(), client = clientFolder.Absolute();
    for (const fs::path& dir : {host, client})
        PrepareNetworkFolder(dir, port);
    for (const fs::path& dir : {host, client}) {
        StepScript s;
        s.After(0, "waitlog 300 das Spiel beginnt");
        s.After(1, std::string("waitlog 300 ") + kReport);
        s.After(30, "screenshot report.bmp");
        if (dir == host) {
            // The games stand at the dump's turn: the console's handle-list check walks them.
            s.After(5, "key F12");
            s.Typed(5, "check(0)");
            s.After(1, "waitlog 120 Checking HandleList 10");
        } else {
            s.After(1, "waitlog 120 Checking HandleList 10");
        }
        s.After(10, "quit");
        std::ofstream(dir / "input.txt") << s.Text();
    }
    RealGameRun clientRun =
        NetworkRun(client, {"-client", "-hostname", "127.0.0.1:" + std::to_string(port), "-name", "Bert"});
    // Ten seconds into the game the client's game drifts.
    clientRun.env.emplace_back("KORVANTH_TEST_DESYNC", "200");
    const HostAndClient played = PlayHostAndClient(
        host, NetworkRun(host, {"-host", "2", "-level", "multiplayer/riverford", "-name", "Alma"}), "Host wartet", client,
        clientRun, "desync_");
    ASSERT_TRUE(played.hostReady) << played.hostLog;
    ASSERT_EQ(played.clientExit, 0) << played.clientLog;
    ASSERT_EQ(played.hostExit, 0) << played.hostLog;
    const std::string& hostLog = played.hostLog;
    const std::string& clientLog = played.clientLog;
    ExpectOneGameBeganOnBoth(hostLog, clientLog);

    // The object the test changed, as the client's log names it.
    const size_t changed = clientLog.find("Test: Objekt ");
    ASSERT_NE(changed, std::string::npos) << clientLog;
    char object[32] = {};
    ASSERT_EQ(std::sscanf(clientLog.c_str() + changed, "Test: Objekt %31s", object), 1);
    // Both machines wrote their dump at one turn and name the same turn, that object and the
    // member the test changed.
    EXPECT_NE(hostLog.find("alle schreiben ihren Dump"), std::string::npos) << hostLog;
    const Named onHost = ReportOf(hostLog), onClient = ReportOf(clientLog);
    EXPECT_EQ(onHost.object, object) << hostLog;
    EXPECT_EQ(onHost.member, "m_IsInvulnerable") << hostLog;
    EXPECT_EQ(onClient.object, onHost.object) << clientLog;
    EXPECT_EQ(onClient.member, onHost.member) << clientLog;
    EXPECT_EQ(onClient.turn, onHost.turn);
    // The turn is the one whose checksums first differed, after the change.
    EXPECT_GE(onHost.turn, 200 - 8);
    EXPECT_LE(onHost.turn, 200 + 16);
    // The check found the list and the object that differ, and went on to the last list.
    EXPECT_NE(hostLog.find("Starte CheckProcedure f\xC3\xBCr Client 0"), std::string::npos) << hostLog;
    EXPECT_NE(clientLog.find("fehler ist in handlelist " + std::to_string(std::stoul(object, nullptr, 16) >> 11 & 0x1F)),
              std::string::npos)
        << clientLog;
    char differs[64];
    std::snprintf(differs, sizeof differs, "Checksumerror bei Handle %lX", std::stoul(object, nullptr, 16));
    EXPECT_NE(hostLog.find(differs), std::string::npos) << hostLog;
    EXPECT_EQ(hostLog.find("nicht mehr gewartet"), std::string::npos) << hostLog;
    for (const fs::path& dir : {host, client}) {
        bool dumped = false;
        std::error_code error;
        for (const auto& e : fs::recursive_directory_iterator(dir / "savegame", error))
            dumped = dumped || e.path().extension() == ".chk";
        EXPECT_TRUE(dumped) << dir;
        EXPECT_TRUE(ReadBmp(dir / "report.bmp").Ok()) << dir;
    }
}

}  // namespace network_desync_e2e
