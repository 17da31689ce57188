// The list of open games: which answers are listed, renewed or removed, and joining a listed
// game on the loopback address.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "net/NetComEngine.h"

namespace {

// Builds one host's answer without any network. Two answers with the same id carry the same
// instance and so count as the same game, while another id makes another game. The build defaults
// to our own, so a row has to ask for a mismatch.
OpenGameRecord Game(uint8_t id, int32_t freeSlots, int32_t build = GAME_BUILD_NUMBER)
{
    OpenGameRecord g;
    g.sessionName = u"Burg";
    g.instance[0] = id;
    g.host = {"127.0.0.1", 9};
    g.maxPlayers = 4;
    g.freeSlots = freeSlots;
    g.descriptor.buildNumber = build;
    return g;
}

// Only the count leaves this function: the vector holds pointers to records it does not own, so
// they are not handed on.
size_t Listed(CNetComEngine& net)
{
    std::vector<const OpenGameRecord*> games;
    net.GetOpenGames(games);
    return games.size();
}

// Each row feeds its answers straight into the engine, in order, and then counts the list. In the
// row that filled up, the first answer lists the game and the second, with 0 free slots, takes it
// off again, so 0 remain. Answering with 2 and then 1 free slot leaves one entry, not two.
TEST(OpenGames, AnswersAreListedRenewedAndRemovedByTheirFreeSlots)
{
    struct Row {
        const char* name;
        std::vector<OpenGameRecord> answers;
        size_t listed;
    } rows[] = {
        {"a new game", {Game(1, 2)}, 1},
        {"a new game without a free slot", {Game(1, 0)}, 0},
        {"another build", {Game(1, 2, 276)}, 0},
        {"a known game that filled up", {Game(1, 2), Game(1, 0)}, 0},
        {"a known game answering again", {Game(1, 2), Game(1, 1)}, 1},
        {"two games", {Game(1, 2), Game(2, 1)}, 2},
    };
    for (const Row& r : rows) {
        // A new engine for each row, so that no game listed by an earlier row is counted in a
        // later one.
        CNetComEngine net(nullptr, nullptr);
        for (const OpenGameRecord& g : r.answers)
            net.OnOpenGameFound(g);
        EXPECT_EQ(Listed(net), r.listed) << r.name;
    }
}

TEST(OpenGames, OnlyListedGamesCanBeSelected)
{
    CNetComEngine net(nullptr, nullptr);
    net.OnOpenGameFound(Game(1, 2));
    net.OnOpenGameFound(Game(2, 3));
    // With two games listed the valid indices are 0 and 1, so -1 and 2 are the nearest wrong ones
    // on either side.
    EXPECT_FALSE(net.SelectOpenGame(-1));
    EXPECT_FALSE(net.SelectOpenGame(2));
    EXPECT_EQ(net.GetSelectedGame().instance, NetGuid{});
    // Index 1 is the game found second, the one with 3 free slots, so the list keeps the order in
    // which the games were found.
    EXPECT_TRUE(net.SelectOpenGame(1));
    EXPECT_EQ(net.GetSelectedGame().instance, Game(2, 3).instance);
    EXPECT_EQ(net.GetSelectedGame().freeSlots, 3);
}

TEST(OpenGames, AGameFoundAtALoopbackAddressIsJoined)
{
    NetPeerSettings settings;
    // Port 0 lets the system choose a free port. The real one is known only after InitHost, which
    // is why the client's target is set from GetPort further down.
    settings.port = 0;
    CNetComEngine host(nullptr, nullptr);
    host.SetPeerSettings(settings);
    GameDescriptor descriptor;
    descriptor.levelName = u"See";
    host.SetGameDescriptor(descriptor);
    ASSERT_TRUE(host.InitHost(1));
    CNetComEngine client(nullptr, nullptr);
    client.SetPeerSettings(settings);
    client.SetEnumTargets({{"127.0.0.1", host.GetPort()}});
    ASSERT_TRUE(client.StartEnumOpenGames());
    std::vector<const OpenGameRecord*> games;
    // Both loops below share this one limit: finding the game and joining it must fit into 20
    // seconds together.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (games.empty() && std::chrono::steady_clock::now() < until) {
        // Host and client live in the same thread, so each round has to serve both sides, or a
        // question would wait for its answer forever.
        host.ProcessIncomingMessage();
        client.ProcessIncomingMessage();
        client.GetOpenGames(games);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Stops here when the time ran out, before games[0] would read from an empty vector. No
    // message is processed between the last GetOpenGames and these checks, so the pointers are
    // still fresh.
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0]->descriptor.levelName, u"See");
    // InitHost(1) opened one slot for a client and nobody has joined yet.
    EXPECT_EQ(games[0]->freeSlots, 1);
    ASSERT_TRUE(client.SelectOpenGame(0));
    ASSERT_TRUE(client.ConnectToSelectedGame());
    while (!client.IsConnectedToHost() && std::chrono::steady_clock::now() < until) {
        host.ProcessIncomingMessage();
        client.ProcessIncomingMessage();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(client.IsConnectedToHost());
    EXPECT_EQ(client.GetNetComID(), 0);
    EXPECT_EQ(host.GetConnectedClientCount(), 1);
}

TEST(OpenGames, AHostedGameIsListedWithTheLevelItPlaysNow)
{
    NetPeerSettings settings;
    settings.port = 0;
    CNetComEngine host(nullptr, nullptr);
    host.SetPeerSettings(settings);
    GameDescriptor descriptor;
    descriptor.levelName = u"See";
    host.SetGameDescriptor(descriptor);
    ASSERT_TRUE(host.InitHost(2));
    CNetComEngine client(nullptr, nullptr);
    client.SetPeerSettings(settings);
    client.SetEnumTargets({{"127.0.0.1", host.GetPort()}});
    ASSERT_TRUE(client.StartEnumOpenGames());
    // Waits until exactly one game is listed and it plays the given level, for at most 20 seconds
    // a call. The size check guards games[0] and also demands that a changed answer renews the
    // entry instead of adding a second one.
    auto listedLevel = [&](const std::u16string& level) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            host.ProcessIncomingMessage();
            client.ProcessIncomingMessage();
            std::vector<const OpenGameRecord*> games;
            client.GetOpenGames(games);
            if (games.size() == 1 && games[0]->descriptor.levelName == level)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    };
    ASSERT_TRUE(listedLevel(u"See"));
    // The host's lobby changes the level: the list follows with the next answer.
    descriptor.levelName = u"Furt";
    // The search is not started again after this, so the new level has to reach the client through
    // the enumeration already running.
    host.SetGameDescriptor(descriptor);
    EXPECT_TRUE(listedLevel(u"Furt"));
}

}  // namespace

namespace {
// A machine that has only the levels it names.
struct LevelShelf final : CNetComSink {
    std::vector<std::string> levels;
    void HandleGameMessage(const int32_t*) override {}
    void HandleTurnCommand(const int32_t*, int32_t) override {}
    int32_t GetPlayerOfNetComId(int32_t) const override { return -1; }
    bool IsLevelAvailable(const GameDescriptor& d) override
    {
        // The whole path has to be equal, character by character; a file name alone does not
        // match.
        return std::find(levels.begin(), levels.end(), d.levelFile) != levels.end();
    }
};
}  // namespace

TEST(OpenGames, AGameWhoseLevelIsMissingHereIsNotListed)
{
    // Declared before the engine that holds its address, so it is destroyed after it.
    LevelShelf shelf;
    shelf.levels = {"data/levels/multiplayer/riverford.lvl"};
    CNetComEngine net(&shelf, nullptr);
    // Same build and same free slots: the level file is the only thing that can decide between the
    // two.
    OpenGameRecord here = Game(1, 2), missing = Game(2, 2);
    here.descriptor.levelFile = "data/levels/multiplayer/riverford.lvl";
    missing.descriptor.levelFile = "data/levels/multiplayer/elsewhere.lvl";
    net.OnOpenGameFound(missing);
    net.OnOpenGameFound(here);
    // It stays away when its host answers again.
    net.OnOpenGameFound(missing);
    std::vector<const OpenGameRecord*> games;
    net.GetOpenGames(games);
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0]->descriptor.levelFile, here.descriptor.levelFile);
}
