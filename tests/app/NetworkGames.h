#pragma once
// What the two-process network tests share: a free port for the host, the machines' folders and
// runs, a wait for a line of a running game's log, and the checks that one game began on both
// machines.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/RealGame.h"

// A UDP port that no other test run holds now: the system's choice for a socket bound to 0.
inline int FreeUdpPort()
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    const bool ok = s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                    getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0;
    if (s >= 0)
        close(s);
    return ok ? ntohs(a.sin_port) : 0;
}

// A machine's folder: the demo data, and settings that log the session and take the port.
inline void PrepareNetworkFolder(const std::filesystem::path& dir, int port)
{
    LinkDemoData(dir);
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\nNET_PORT " << port << "\n" << kWindowedSettings;
}

// A machine's run on paced time, its input script the folder's input.txt, drawn only for the
// script's screenshots, silent.
inline RealGameRun NetworkRun(const std::filesystem::path& dir, std::vector<std::string> args)
{
    RealGameRun r = OnlyScreenshotsDrawn({std::move(args), kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    r.passMs = kPacedPassMs;
    r.env.emplace_back("KORVANTH_INPUT_SCRIPT", (dir / "input.txt").string());
    return r;
}

// Whether the game in dir has logged text within the bound of wall time.
inline bool WaitForLog(const std::filesystem::path& dir, const std::string& text, std::chrono::seconds bound)
{
    const auto until = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < until) {
        if (RealGameLog(dir).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Two machines' games: the host's started, the client's once the host has logged hostReady;
// both then run to their end within the bound, their screenshots kept under prefix
// (KORVANTH_NET_SHOTS) and their logs read.
struct HostAndClient {
    bool hostReady = false;
    int hostExit = -1, clientExit = -1;
    std::string hostLog, clientLog;
};
inline HostAndClient PlayHostAndClient(const std::filesystem::path& host, const RealGameRun& hostRun,
                                       const std::string& hostReady, const std::filesystem::path& client,
                                       const RealGameRun& clientRun, const std::string& prefix,
                                       std::chrono::seconds bound = std::chrono::seconds(600))
{
    HostAndClient game;
    const pid_t hostPid = StartRealGame(host, hostRun);
    game.hostReady = WaitForLog(host, hostReady, std::chrono::seconds(240));
    if (game.hostReady)
        game.clientExit = WaitForRealGame(StartRealGame(client, clientRun), bound);
    game.hostExit = WaitForRealGame(hostPid, game.hostReady ? bound : std::chrono::seconds(1));
    KeepShotsForALook(host, "KORVANTH_NET_SHOTS", prefix + "host_");
    KeepShotsForALook(client, "KORVANTH_NET_SHOTS", prefix + "client_");
    game.hostLog = RealGameLog(host);
    game.clientLog = RealGameLog(client);
    return game;
}

// No script wait ran out, and both machines began one game of two humans: the host's player
// at netcom id -1, the client's at 0.
inline void ExpectOneGameBeganOnBoth(const std::string& hostLog, const std::string& clientLog)
{
    EXPECT_EQ(hostLog.find("nicht mehr gewartet"), std::string::npos) << hostLog;
    EXPECT_EQ(clientLog.find("nicht mehr gewartet"), std::string::npos) << clientLog;
    for (const std::string* log : {&hostLog, &clientLog}) {
        EXPECT_NE(log->find("Spieler -1: Art 999, Team 0, Farbe 0"), std::string::npos) << *log;
        EXPECT_NE(log->find("Spieler 0: Art 999, Team 1, Farbe 1"), std::string::npos) << *log;
    }
    EXPECT_NE(hostLog.find("das Spiel beginnt f\xC3\xBCr NetComID -1"), std::string::npos) << hostLog;
    EXPECT_NE(clientLog.find("das Spiel beginnt f\xC3\xBCr NetComID 0"), std::string::npos) << clientLog;
}

// The demo level with a third player of the humans beside the two it has.
inline constexpr const char* kThirdPlayer = R"([PLAYER]
{
PLAYER_NAME "Suedhang"
PLAYER_PLAYER "2"
PLAYER_TYPE 0
PLAYER_COLOR 2
{
}
[CONFIGDATA]
{
}
[UPGRADES]
{
}
[PATTERNS]
{
}
}
// The computer player in the east)";

// The demo level of three humans: the third player's house and workers south of the first's.
inline bool WriteDemoLevelOfThreeHumans(const std::filesystem::path& dir)
{
    const std::string objects = LevelObject(5201, 2624, 4160, 0, 2) + LevelObject(5102, 3008, 4096, 0, 2) +
                                LevelObject(5102, 3008, 4224, 0, 2);
    return WriteDemoLevelWithConfig(dir, "// The computer player in the east", kThirdPlayer, objects);
}
