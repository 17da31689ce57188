// A saved network game played on: two machines save it together, then the host loads it from
// the set-up's saved games and waits; the other machine joins, loads its own copy of the same
// save, the host presses start and both go on from the saved turn in step.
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

namespace network_saved_game_e2e {

constexpr int kWidth = 800, kHeight = 600;
// The logo sequence takes 7.5 s of paced time.
constexpr int kStartPage = 470;
constexpr const char* kWritten = "geschrieben";

// A point of the menus' design space (1280 x 1024) in the window.
std::string At(int x, int y) { return std::to_string(x * kWidth / 1280) + " " + std::to_string(y * kHeight / 1024); }

// The game time of the log line holding text (from `from` on), in hundredths; -1 without one.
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

// The machine's log, taken away so that the next run writes its own.
std::string TakeLog(const fs::path& dir)
{
    const std::string log = RealGameLog(dir);
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".log")
            fs::remove(e.path());
    return log;
}

// A first session's scripts: the host quick-saves once the game has begun and quits quitAfter
// passes after the save is written; a client quits once it has written the save too.
std::string HostSavesAndQuits(int quitAfter)
{
    StepScript h;
    h.After(0, "waitlog 300 das Spiel beginnt");
    h.After(150, "key F12");
    h.Typed(5, "game/quicksave()");
    h.After(1, std::string("waitlog 120 ") + kWritten);
    h.After(quitAfter, "quit");
    return h.Text();
}

std::string ClientQuitsOnceSaved()
{
    StepScript c;
    c.After(0, "waitlog 300 das Spiel beginnt");
    c.After(1, std::string("waitlog 300 ") + kWritten);
    c.After(10, "quit");
    return c.Text();
}

size_t SavegameCount(const fs::path& dir)
{
    size_t saves = 0;
    std::error_code error;
    for (const auto& e : fs::directory_iterator(dir / "savegame" / "multiplayer", error))
        saves += e.is_regular_file() && e.path().extension() != ".chk" ? 1 : 0;
    return saves;
}

TEST(NetworkSavedGameEndToEnd, TheHostLoadsASavedGameTheClientRejoinsAndBothGoOnInStep)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    const int port = FreeUdpPort();
    ASSERT_GT(port, 0);
    ScratchFolder hostFolder("net_saved_host");
    ScratchFolder clientFolder("net_saved_client");
    const fs::path host = hostFolder.Absolute(), client = clientFolder.Absolute();
    for (const fs::path& dir : {host, client})
        PrepareNetworkFolder(dir, port);
    const std::string clientArgs[] = {"-client", "-hostname", "127.0.0.1:" + std::to_string(port), "-name", "Bert"};

    // The first session: a game of the command line, saved by the host on both machines.
    int firstSave = -1;
    {
        std::ofstream(host / "input.txt") << HostSavesAndQuits(30);
        std::ofstream(client / "input.txt") << ClientQuitsOnceSaved();
        const pid_t hostPid =
            StartRealGame(host, NetworkRun(host, {"-host", "2", "-level", "multiplayer/riverford", "-name", "Alma"}));
        ASSERT_TRUE(WaitForLog(host, "Host wartet", std::chrono::seconds(120))) << RealGameLog(host);
        const pid_t clientPid = StartRealGame(
            client, NetworkRun(client, {clientArgs[0], clientArgs[1], clientArgs[2], clientArgs[3], clientArgs[4]}));
        ASSERT_EQ(WaitForRealGame(clientPid, std::chrono::seconds(300)), 0) << RealGameLog(client);
        ASSERT_EQ(WaitForRealGame(hostPid, std::chrono::seconds(120)), 0) << RealGameLog(host);
        ASSERT_EQ(SavegameCount(host), 1u) << RealGameLog(host);
        ASSERT_EQ(SavegameCount(client), 1u) << RealGameLog(client);
        firstSave = TimeOf(TakeLog(host), kWritten);
        ASSERT_EQ(TimeOf(TakeLog(client), kWritten), firstSave);
        ASSERT_GT(firstSave, 0);
    }

    // The second: the host picks the save in the set-up and waits; the client of the command
    // line finds it, loads its copy and waits too until the host starts.
    StepScript h;
    h.After(kStartPage, "click left " + At(624, 448));  // Multiplayer
    h.After(1, "waitlog 60 GetDialog: LAN1");
    h.After(30, "click left " + At(750, 274));  // the name field
    for (char letter : std::string("alma"))
        h.After(1, std::string("key ") + letter);
    h.After(5, "click left " + At(495, 748));  // a new game
    h.After(1, "waitlog 60 GetDialog: LAN3");
    h.After(30, "click left " + At(442, 216));  // the kind of level
    h.After(20, "screenshot kinds.bmp");
    h.After(1, "click left " + At(442, 326));  // its last row: a saved game
    h.After(1, "waitlog 60 GetDialog: LOADSAVEDNETWORKGAME");
    h.After(40, "screenshot saves.bmp");
    h.After(1, "click left " + At(199, 818));  // the set-up's create
    h.After(1, "waitlog 120 Host wartet mit dem Spielstand");
    h.After(1, "waitlog 300 AddClientPlayer - client");
    h.After(1, "waitlog 300 Lobby: Spieler 0");
    h.After(60, "screenshot wait.bmp");
    h.After(1, "click left " + At(484, 708));  // start
    h.After(1, "waitlog 300 das Spiel beginnt");
    // A save after the load: written on both machines at one game time, so both went on in step.
    h.After(150, "key F12");
    h.Typed(5, "game/quicksave()");
    h.After(1, std::string("waitlog 120 ") + kWritten);
    // Some hundred turns more, for the checksums of the logs below.
    h.After(1, "waitlog 300 Runde 504:");
    h.After(200, "quit");
    std::ofstream(host / "input.txt") << h.Text();
    StepScript c;
    c.After(0, "waitlog 300 warte auf den Start des Hosts");
    c.After(30, "screenshot wait.bmp");
    c.After(1, "waitlog 300 das Spiel beginnt");
    c.After(1, std::string("waitlog 300 ") + kWritten);
    c.After(30, "screenshot game.bmp");
    c.After(1, "waitlog 300 Runde 504:");
    c.After(1, "waitlog 300 Host migrated");
    c.After(10, "quit");
    std::ofstream(client / "input.txt") << c.Text();

    const HostAndClient played = PlayHostAndClient(
        host, NetworkRun(host, {}), "Host wartet mit dem Spielstand", client,
        NetworkRun(client, {clientArgs[0], clientArgs[1], clientArgs[2], clientArgs[3], clientArgs[4]}), "saved_");
    ASSERT_TRUE(played.hostReady) << played.hostLog;
    ASSERT_EQ(played.clientExit, 0) << played.clientLog;
    ASSERT_EQ(played.hostExit, 0) << played.hostLog;
    const std::string& hostLog = played.hostLog;
    const std::string& clientLog = played.clientLog;
    EXPECT_EQ(hostLog.find("nicht mehr gewartet"), std::string::npos) << hostLog;
    EXPECT_EQ(clientLog.find("nicht mehr gewartet"), std::string::npos) << clientLog;
    // The client found the host's saved game and loaded its own copy of it.
    EXPECT_NE(clientLog.find("LevelName: "), std::string::npos) << clientLog;
    EXPECT_NE(clientLog.find("geladen, warte auf den Start des Hosts"), std::string::npos) << clientLog;
    // Each machine plays its own player of the saved game: the host's at -1, the client's at 0.
    EXPECT_NE(hostLog.find("das Spiel beginnt f\xC3\xBCr NetComID -1"), std::string::npos) << hostLog;
    EXPECT_NE(clientLog.find("das Spiel beginnt f\xC3\xBCr NetComID 0"), std::string::npos) << clientLog;
    // ... the very players they played when the game was saved.
    EXPECT_NE(hostLog.find("(Alma) spielt weiter"), std::string::npos) << hostLog;
    EXPECT_NE(clientLog.find("(Bert) spielt weiter"), std::string::npos) << clientLog;
    // No new level started on either machine: the game went on from the save.
    for (const std::string* log : {&hostLog, &clientLog}) {
        EXPECT_NE(log->find("Spielstand geladen, warte auf die anderen Spieler"), std::string::npos) << *log;
        EXPECT_EQ(log->find("Level geladen, warte auf die anderen Spieler"), std::string::npos) << *log;
    }
    // The save after the load at one game time on both, later than the saved one.
    const int hostSaved = TimeOf(hostLog, kWritten), clientSaved = TimeOf(clientLog, kWritten);
    ASSERT_GE(hostSaved, 0) << hostLog;
    ASSERT_GE(clientSaved, 0) << clientLog;
    EXPECT_EQ(hostSaved, clientSaved);
    EXPECT_GT(hostSaved, firstSave);
    for (const std::string* log : {&hostLog, &clientLog}) {
        EXPECT_EQ(log->find("Asynchron"), std::string::npos) << *log;
        EXPECT_EQ(log->find("checksumerror"), std::string::npos) << *log;
    }
    // Turn by turn after the start, the same game on both: the checksums the logs show agree.
    int compared = 0;
    for (size_t at = hostLog.find("Runde "); at != std::string::npos; at = hostLog.find("Runde ", at + 1)) {
        const std::string line = hostLog.substr(at, hostLog.find('\n', at) - at);
        compared += clientLog.find(line) != std::string::npos ? 1 : 0;
        EXPECT_NE(clientLog.find(line.substr(0, line.find(':') + 1)), std::string::npos) << line;
        EXPECT_NE(clientLog.find(line), std::string::npos) << line;
    }
    EXPECT_GE(compared, 2) << hostLog;
    const Picture wait = ReadBmp(host / "wait.bmp");
    const Picture game = ReadBmp(client / "game.bmp");
    ASSERT_TRUE(wait.Ok() && game.Ok());
}


// Three humans: the save of a game in which Bert joined before Cora; the host loads it and Cora
// joins first this time. The host gives client slots in the order the machines join, and slot
// by slot the saved humans after the host's own: Cora's machine plays on as the saved player
// that was Bert's, Bert's as Cora's, and the game goes on in step on all three.
TEST(NetworkSavedGameEndToEnd, WithThreeHumansTheClientsTakeTheSavedPlayersInTheOrderTheyJoin)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    const int port = FreeUdpPort();
    ASSERT_GT(port, 0);
    ScratchFolder hostFolder("net_saved3_host");
    ScratchFolder bertFolder("net_saved3_bert");
    ScratchFolder coraFolder("net_saved3_cora");
    const fs::path host = hostFolder.Absolute(), bert = bertFolder.Absolute(), cora = coraFolder.Absolute();
    for (const fs::path& dir : {host, bert, cora}) {
        PrepareNetworkFolder(dir, port);
        ASSERT_TRUE(WriteDemoLevelOfThreeHumans(dir));
    }
    const std::string hostAddress = "127.0.0.1:" + std::to_string(port);
    auto clientRun = [&](const fs::path& dir, const char* name) {
        return NetworkRun(dir, {"-client", "-hostname", hostAddress, "-name", name});
    };
    // The second client starts once the host has taken the first in.
    auto joinInOrder = [&](const fs::path& first, const char* firstName, const fs::path& second,
                           const char* secondName) {
        const pid_t a = StartRealGame(first, clientRun(first, firstName));
        EXPECT_TRUE(WaitForLog(host, "AddClientPlayer - client", std::chrono::seconds(240))) << RealGameLog(host);
        const pid_t b = StartRealGame(second, clientRun(second, secondName));
        return std::make_pair(a, b);
    };

    // The first session, of the command line: Bert joins first, the host saves on all three.
    {
        std::ofstream(host / "input.txt") << HostSavesAndQuits(60);
        for (const fs::path& dir : {bert, cora})
            std::ofstream(dir / "input.txt") << ClientQuitsOnceSaved();
        const pid_t hostPid =
            StartRealGame(host, NetworkRun(host, {"-host", "3", "-level", "multiplayer/riverford", "-name", "Alma"}));
        ASSERT_TRUE(WaitForLog(host, "Host wartet", std::chrono::seconds(120))) << RealGameLog(host);
        const auto [bertPid, coraPid] = joinInOrder(bert, "Bert", cora, "Cora");
        ASSERT_EQ(WaitForRealGame(bertPid, std::chrono::seconds(300)), 0) << RealGameLog(bert);
        ASSERT_EQ(WaitForRealGame(coraPid, std::chrono::seconds(120)), 0) << RealGameLog(cora);
        ASSERT_EQ(WaitForRealGame(hostPid, std::chrono::seconds(120)), 0) << RealGameLog(host);
        for (const fs::path& dir : {host, bert, cora})
            ASSERT_EQ(SavegameCount(dir), 1u) << RealGameLog(dir);
        EXPECT_NE(TakeLog(bert).find("das Spiel beginnt f\xC3\xBCr NetComID 0"), std::string::npos);
        EXPECT_NE(TakeLog(cora).find("das Spiel beginnt f\xC3\xBCr NetComID 1"), std::string::npos);
        TakeLog(host);
    }

    // The second: the host loads the save from the set-up; Cora joins first.
    StepScript h;
    h.After(kStartPage, "click left " + At(624, 448));  // Multiplayer
    h.After(1, "waitlog 60 GetDialog: LAN1");
    h.After(30, "click left " + At(750, 274));  // the name field
    for (char letter : std::string("alma"))
        h.After(1, std::string("key ") + letter);
    h.After(5, "click left " + At(495, 748));  // a new game
    h.After(1, "waitlog 60 GetDialog: LAN3");
    h.After(30, "click left " + At(442, 216));  // the kind of level
    h.After(20, "click left " + At(442, 326));  // a saved game
    h.After(1, "waitlog 60 GetDialog: LOADSAVEDNETWORKGAME");
    h.After(40, "click left " + At(199, 818));  // create
    h.After(1, "waitlog 120 Host wartet mit dem Spielstand");
    h.After(1, "waitlog 300 Lobby: Spieler 1");
    h.After(60, "screenshot wait.bmp");
    h.After(1, "click left " + At(484, 708));  // start
    h.After(1, "waitlog 300 das Spiel beginnt");
    h.After(400, "quit");
    std::ofstream(host / "input.txt") << h.Text();
    StepScript c;
    c.After(0, "waitlog 300 warte auf den Start des Hosts");
    c.After(1, "waitlog 300 das Spiel beginnt");
    c.After(150, "screenshot game.bmp");
    c.After(50, "quit");
    for (const fs::path& dir : {bert, cora})
        std::ofstream(dir / "input.txt") << c.Text();
    const pid_t hostPid = StartRealGame(host, NetworkRun(host, {}));
    ASSERT_TRUE(WaitForLog(host, "Host wartet mit dem Spielstand", std::chrono::seconds(240))) << RealGameLog(host);
    const auto [coraPid, bertPid] = joinInOrder(cora, "Cora", bert, "Bert");
    const int coraExit = WaitForRealGame(coraPid, std::chrono::seconds(600));
    const int bertExit = WaitForRealGame(bertPid, std::chrono::seconds(120));
    const int hostExit = WaitForRealGame(hostPid, std::chrono::seconds(120));
    KeepShotsForALook(host, "KORVANTH_NET_SHOTS", "saved3_host_");
    KeepShotsForALook(bert, "KORVANTH_NET_SHOTS", "saved3_bert_");
    KeepShotsForALook(cora, "KORVANTH_NET_SHOTS", "saved3_cora_");
    const std::string hostLog = RealGameLog(host), bertLog = RealGameLog(bert), coraLog = RealGameLog(cora);
    ASSERT_EQ(coraExit, 0) << coraLog;
    ASSERT_EQ(bertExit, 0) << bertLog;
    ASSERT_EQ(hostExit, 0) << hostLog;
    for (const std::string* log : {&hostLog, &bertLog, &coraLog}) {
        EXPECT_EQ(log->find("nicht mehr gewartet"), std::string::npos) << *log;
        EXPECT_EQ(log->find("Asynchron"), std::string::npos) << *log;
        EXPECT_EQ(log->find("checksumerror"), std::string::npos) << *log;
        EXPECT_NE(log->find("Spielstand geladen, warte auf die anderen Spieler"), std::string::npos) << *log;
    }
    EXPECT_NE(hostLog.find("das Spiel beginnt f\xC3\xBCr NetComID -1"), std::string::npos) << hostLog;
    EXPECT_NE(hostLog.find("(Alma) spielt weiter"), std::string::npos) << hostLog;
    EXPECT_NE(coraLog.find("das Spiel beginnt f\xC3\xBCr NetComID 0"), std::string::npos) << coraLog;
    EXPECT_NE(coraLog.find("Spieler 1 (Bert) spielt weiter"), std::string::npos) << coraLog;
    EXPECT_NE(bertLog.find("das Spiel beginnt f\xC3\xBCr NetComID 1"), std::string::npos) << bertLog;
    EXPECT_NE(bertLog.find("Spieler 2 (Cora) spielt weiter"), std::string::npos) << bertLog;
    for (const fs::path& dir : {bert, cora})
        EXPECT_TRUE(ReadBmp(dir / "game.bmp").Ok()) << dir;
}

}  // namespace network_saved_game_e2e
