// The lobby of a network game on the loopback address: the host's welcome carries its records,
// the joining client's own record goes back to the host, and a client may speak only for its
// own slot, as the human at its machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "core/MessageBlock.h"
#include "net/NetComEngine.h"

namespace network_lobby {

using Clock = std::chrono::steady_clock;

// A machine's main control as far as the lobby needs one: it answers the engine's request to
// send the own record and keeps what reaches it.
struct LobbyMachine final : CNetComSink {
    LobbyMachine() { net = std::make_unique<CNetComEngine>(this, nullptr); }
    std::unique_ptr<CNetComEngine> net;
    std::vector<MessageBlock> delivered;
    std::vector<int32_t> events;

    void HandleGameMessage(const int32_t* block) override
    {
        MessageBlock copy;
        if (CopyMessageBlock(block, copy))
            delivered.push_back(copy);
    }
    void HandleTurnCommand(const int32_t*, int32_t) override {}
    int32_t GetPlayerOfNetComId(int32_t netComId) const override { return netComId + 1; }
    void PostSessionEvent(const int32_t* block) override
    {
        events.push_back(block[0]);
        LobbyPlayerRecord own;
        if (block[0] == 53 && net->GetLobbyPlayer(block[2], own))
            net->SendLobbyPlayer(block[3], own);
    }
    // The lobby records that reached the main control from the client.
    std::vector<LobbyPlayerRecord> RecordsFromClients() const
    {
        std::vector<LobbyPlayerRecord> out;
        for (const MessageBlock& b : delivered) {
            LobbyPlayerRecord r;
            if (b[0] == NETMSG_LOBBY_RECORD_TO_HOST && ReadLobbyRecord(&b[3], r))
                out.push_back(r);
        }
        return out;
    }
};

NetPeerSettings Loopback()
{
    NetPeerSettings s;
    s.bindAddress = "127.0.0.1";
    s.port = 0;
    s.dropTimeoutMs = 1000;
    return s;
}

bool RunUntil(const std::function<void()>& frame, const std::function<bool()>& done)
{
    const auto until = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < until && !done()) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

LobbyPlayerRecord Slot(int32_t id, int32_t kind, const std::u16string& name)
{
    LobbyPlayerRecord r;
    r.netcomId = id;
    r.kind = kind;
    r.name = name;
    r.team = id + 1;
    r.colour = id + 1;
    return r;
}

TEST(NetworkLobby, TheWelcomeCarriesTheHostsRecordsAndTheClientsOwnRecordComesBack)
{
    LobbyMachine host, client;
    host.net->SetPeerSettings(Loopback());
    client.net->SetPeerSettings(Loopback());
    host.net->SetLobbyPlayer(Slot(-1, LOBBY_HUMAN, u"Alma"));
    host.net->SetLobbyPlayer(Slot(0, LOBBY_FREE, u""));
    ASSERT_TRUE(host.net->InitHost(1));
    client.net->SetOwnPlayer(u"Bert", 2);
    client.net->SetHostName("127.0.0.1:" + std::to_string(host.net->GetPort()));
    client.net->SetAutoStartMode(2);
    ASSERT_TRUE(client.net->ConnectDirect());
    auto pump = [&] {
        host.net->ProcessIncomingMessage();
        client.net->ProcessIncomingMessage();
    };
    ASSERT_TRUE(RunUntil(pump, [&] { return !host.RecordsFromClients().empty(); }));

    // The client holds the host's records from the welcome, and its own slot as its player.
    LobbyPlayerRecord r;
    ASSERT_TRUE(client.net->GetLobbyPlayer(-1, r));
    EXPECT_EQ(r.name, u"Alma");
    ASSERT_TRUE(client.net->GetLobbyPlayer(0, r));
    EXPECT_EQ(r.name, u"Bert");
    EXPECT_EQ(r.kind, LOBBY_HUMAN);
    EXPECT_EQ(r.nation, 2);
    EXPECT_EQ(r.team, 1) << "the slot's team as the host made it";
    // What came back to the host is that record.
    const LobbyPlayerRecord back = host.RecordsFromClients().front();
    EXPECT_EQ(back.netcomId, 0);
    EXPECT_EQ(back.name, u"Bert");

    // A client that speaks for another slot, or claims a computer player, is not heard.
    struct Row {
        const char* what;
        LobbyPlayerRecord record;
    } rows[] = {
        {"another slot", Slot(1, LOBBY_HUMAN, u"Mallory")},
        {"the host's slot", Slot(-1, LOBBY_HUMAN, u"Mallory")},
        {"a computer player", Slot(0, 4, u"Mallory")},
    };
    for (const Row& row : rows)
        EXPECT_TRUE(client.net->SendLobbyPlayer(-1, row.record)) << row.what;
    // A last honest record shows that every forged one before it has been handled.
    EXPECT_TRUE(client.net->SendLobbyPlayer(-1, Slot(0, LOBBY_HUMAN, u"Bert2")));
    ASSERT_TRUE(RunUntil(pump, [&] { return host.RecordsFromClients().back().name == u"Bert2"; }));
    for (const LobbyPlayerRecord& heard : host.RecordsFromClients())
        EXPECT_NE(heard.name, u"Mallory");

    // The host's whole lobby reaches the client as it is.
    host.net->SetLobbyPlayer(Slot(0, LOBBY_HUMAN, u"Bert2"));
    host.net->BroadcastLobbyPlayers();
    ASSERT_TRUE(RunUntil(pump, [&] {
        for (const MessageBlock& b : client.delivered)
            if (b[0] == NETMSG_LOBBY_RECORDS)
                return true;
        return false;
    }));
    std::vector<LobbyPlayerRecord> lobby;
    for (const MessageBlock& b : client.delivered) {
        if (b[0] == NETMSG_LOBBY_RECORDS) {
            ASSERT_TRUE(ReadLobbyBlock(b.data(), lobby));
        }
    }
    ASSERT_EQ(lobby.size(), 2u);
    EXPECT_EQ(lobby[1].name, u"Bert2");
}

TEST(NetworkLobby, AClientWhoseSlotTheHostGaveAwayNoLongerSpeaksForIt)
{
    LobbyMachine host, client;
    host.net->SetPeerSettings(Loopback());
    client.net->SetPeerSettings(Loopback());
    host.net->SetLobbyPlayer(Slot(-1, LOBBY_HUMAN, u"Alma"));
    host.net->SetLobbyPlayer(Slot(0, LOBBY_FREE, u""));
    ASSERT_TRUE(host.net->InitHost(1));
    client.net->SetOwnPlayer(u"Bert", 0);
    client.net->SetHostName("127.0.0.1:" + std::to_string(host.net->GetPort()));
    client.net->SetAutoStartMode(2);
    ASSERT_TRUE(client.net->ConnectDirect());
    auto pump = [&] {
        host.net->ProcessIncomingMessage();
        client.net->ProcessIncomingMessage();
    };
    ASSERT_TRUE(RunUntil(pump, [&] { return !host.RecordsFromClients().empty(); }));
    host.net->EvictLobbySlot(0);
    EXPECT_TRUE(client.net->SendLobbyPlayer(-1, Slot(0, LOBBY_HUMAN, u"Bert again")));
    // A chat line after it shows the record has been handled.
    const MessageBlock line = MakeLobbyChatBlock(0, u"noch da");
    EXPECT_TRUE(client.net->SendToHost(line.data(), int32_t(line.size()), true));
    ASSERT_TRUE(RunUntil(pump, [&] {
        return std::any_of(host.delivered.begin(), host.delivered.end(),
                           [](const MessageBlock& b) { return b[0] == NETMSG_LOBBY_CHAT; });
    }));
    EXPECT_EQ(host.RecordsFromClients().size(), 1u);
    EXPECT_EQ(host.RecordsFromClients().back().name, u"Bert");
}

TEST(NetworkLobby, TheHostStartsByItselfOnceEverySlotHasItsPlayer)
{
    LobbyMachine host, client;
    host.net->SetPeerSettings(Loopback());
    client.net->SetPeerSettings(Loopback());
    host.net->SetLobbyPlayer(Slot(-1, LOBBY_HUMAN, u"Alma"));
    host.net->SetLobbyPlayer(Slot(0, LOBBY_FREE, u""));
    ASSERT_TRUE(host.net->InitHost(1));
    host.net->SetAutoStartMode(1);
    // Nobody there yet: no start.
    host.net->CheckAutoStart();
    EXPECT_TRUE(host.events.empty());
    client.net->SetOwnPlayer(u"Bert", 0);
    client.net->SetHostName("127.0.0.1:" + std::to_string(host.net->GetPort()));
    client.net->SetAutoStartMode(2);
    ASSERT_TRUE(client.net->ConnectDirect());
    auto pump = [&] {
        host.net->ProcessIncomingMessage();
        client.net->ProcessIncomingMessage();
    };
    ASSERT_TRUE(RunUntil(pump, [&] { return host.net->GetConnectedClientCount() == 1; }));
    // Connected, but the slot's record is still the free one the host made.
    host.net->CheckAutoStart();
    EXPECT_TRUE(host.events.empty());
    ASSERT_TRUE(RunUntil(pump, [&] { return !host.RecordsFromClients().empty(); }));
    host.net->SetLobbyPlayer(host.RecordsFromClients().front());
    host.net->CheckAutoStart();
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events.front(), 13) << "the application event that starts the game";
}

TEST(NetworkLobby, AClientsChatLineIsHeardOnlyInItsOwnName)
{
    LobbyMachine host, client;
    host.net->SetPeerSettings(Loopback());
    client.net->SetPeerSettings(Loopback());
    host.net->SetLobbyPlayer(Slot(-1, LOBBY_HUMAN, u"Alma"));
    host.net->SetLobbyPlayer(Slot(0, LOBBY_FREE, u""));
    ASSERT_TRUE(host.net->InitHost(1));
    client.net->SetOwnPlayer(u"Bert", 0);
    client.net->SetHostName("127.0.0.1:" + std::to_string(host.net->GetPort()));
    client.net->SetAutoStartMode(2);
    ASSERT_TRUE(client.net->ConnectDirect());
    auto pump = [&] {
        host.net->ProcessIncomingMessage();
        client.net->ProcessIncomingMessage();
    };
    ASSERT_TRUE(RunUntil(pump, [&] { return !host.RecordsFromClients().empty(); }));
    auto chatLines = [](const LobbyMachine& m) {
        std::vector<std::u16string> lines;
        for (const MessageBlock& b : m.delivered) {
            int32_t who = 0;
            std::u16string text;
            if (b[0] == NETMSG_LOBBY_CHAT && ReadLobbyChatBlock(b.data(), who, text))
                lines.push_back(text);
        }
        return lines;
    };
    for (const MessageBlock& forged : {MakeLobbyChatBlock(-1, u"as the host"), MakeLobbyChatBlock(1, u"as slot 1")})
        EXPECT_TRUE(client.net->SendToHost(forged.data(), int32_t(forged.size()), true));
    const MessageBlock own = MakeLobbyChatBlock(0, u"hallo");
    EXPECT_TRUE(client.net->SendToHost(own.data(), int32_t(own.size()), true));
    ASSERT_TRUE(RunUntil(pump, [&] { return !chatLines(host).empty(); }));
    EXPECT_EQ(chatLines(host), std::vector<std::u16string>{u"hallo"});

    // The host's lines, its own and those it passes on, reach the client.
    const MessageBlock fromHost = MakeLobbyChatBlock(-1, u"willkommen");
    EXPECT_TRUE(host.net->SendToClient(-1, fromHost.data(), int32_t(fromHost.size()), true));
    ASSERT_TRUE(RunUntil(pump, [&] { return !chatLines(client).empty(); }));
    EXPECT_EQ(chatLines(client), std::vector<std::u16string>{u"willkommen"});

    // The answers of a drift report name their client: a client answers only for itself, and
    // the host's questions come only from the host.
    auto seen = [](const LobbyMachine& m) {
        std::vector<int32_t> who;
        for (const MessageBlock& b : m.delivered)
            if (b[0] == NETMSG_DESYNC_SEEN)
                who.push_back(b[2]);
        return who;
    };
    for (int32_t who : {1, -1, 0}) {
        const MessageBlock report = MakeMessage(NETMSG_DESYNC_SEEN, {who, 40});
        EXPECT_TRUE(client.net->SendToHost(report.data(), int32_t(report.size()), true));
    }
    ASSERT_TRUE(RunUntil(pump, [&] { return !seen(host).empty(); }));
    EXPECT_EQ(seen(host), std::vector<int32_t>{0});
    const MessageBlock query = MakeMessage(NETMSG_DESYNC_LIST_QUERY, {0});
    EXPECT_TRUE(client.net->SendToHost(query.data(), int32_t(query.size()), true));
    EXPECT_TRUE(host.net->SendToClient(0, query.data(), int32_t(query.size()), true));
    ASSERT_TRUE(RunUntil(pump, [&] {
        return std::any_of(client.delivered.begin(), client.delivered.end(),
                           [](const MessageBlock& b) { return b[0] == NETMSG_DESYNC_LIST_QUERY; });
    }));
    EXPECT_FALSE(std::any_of(host.delivered.begin(), host.delivered.end(),
                             [](const MessageBlock& b) { return b[0] == NETMSG_DESYNC_LIST_QUERY; }));
}

// The start of a loaded game comes only from the host; a game chat line only in the sender's
// own player's name (the test's sink gives slot s the player s + 1) or, passed on, from the host.
TEST(NetworkLobby, OnlyTheHostStartsALoadedGameAndAChatLineSpeaksOnlyForItsSender)
{
    LobbyMachine host, client;
    host.net->SetPeerSettings(Loopback());
    client.net->SetPeerSettings(Loopback());
    host.net->SetLobbyPlayer(Slot(-1, LOBBY_HUMAN, u"Alma"));
    host.net->SetLobbyPlayer(Slot(0, LOBBY_FREE, u""));
    ASSERT_TRUE(host.net->InitHost(1));
    client.net->SetOwnPlayer(u"Bert", 0);
    client.net->SetHostName("127.0.0.1:" + std::to_string(host.net->GetPort()));
    client.net->SetAutoStartMode(2);
    ASSERT_TRUE(client.net->ConnectDirect());
    auto pump = [&] {
        host.net->ProcessIncomingMessage();
        client.net->ProcessIncomingMessage();
    };
    ASSERT_TRUE(RunUntil(pump, [&] { return !host.RecordsFromClients().empty(); }));
    auto count = [](const LobbyMachine& m, int32_t id) {
        return std::count_if(m.delivered.begin(), m.delivered.end(), [id](const MessageBlock& b) { return b[0] == id; });
    };
    auto chat = [](int32_t player, int32_t length, std::vector<int32_t> units) {
        MessageBlock b{NETMSG_GAME_CHAT, int32_t(2 + units.size()), player, length};
        b.insert(b.end(), units.begin(), units.end());
        return b;
    };
    const MessageBlock start = MakeMessage(NETMSG_CLOSE_WAIT_DIALOG);
    // Which game the session plays: the descriptor's 103 words.
    MessageBlock game(size_t(2 + GAME_DESCRIPTOR_SIZE / 4), 0);
    game[0] = NETMSG_GAME_DESCRIPTION;
    game[1] = int32_t(GAME_DESCRIPTOR_SIZE / 4);
    struct Row {
        const char* what;
        MessageBlock block;
    };
    const Row refused[] = {
        {"a client starting the game", start},
        {"a client naming the session's game", game},
        {"a line as the host's player", chat(0, 1, {'a'})},
        {"a line as another client's player", chat(2, 1, {'a'})},
        {"a length beyond the block", chat(1, 5, {'a', 'b'})},
        {"a negative length", chat(1, -1, {'a'})},
    };
    for (const Row& r : refused)
        EXPECT_TRUE(client.net->SendToHost(r.block.data(), int32_t(r.block.size()), true)) << r.what;
    const MessageBlock own = chat(1, 2, {'h', 'i'});
    EXPECT_TRUE(client.net->SendToHost(own.data(), int32_t(own.size()), true));
    ASSERT_TRUE(RunUntil(pump, [&] { return count(host, NETMSG_GAME_CHAT) > 0; }));
    EXPECT_EQ(count(host, NETMSG_CLOSE_WAIT_DIALOG), 0);
    EXPECT_EQ(count(host, NETMSG_GAME_DESCRIPTION), 0);
    ASSERT_EQ(count(host, NETMSG_GAME_CHAT), 1);
    EXPECT_EQ(host.delivered.back(), own);

    // From the host both reach the client, a line in any player's name (the host passes on).
    EXPECT_TRUE(host.net->SendToClient(-1, start.data(), int32_t(start.size()), true));
    EXPECT_TRUE(host.net->SendToClient(-1, game.data(), int32_t(game.size()), true));
    const MessageBlock passedOn = chat(0, 1, {'x'});
    EXPECT_TRUE(host.net->SendToClient(-1, passedOn.data(), int32_t(passedOn.size()), true));
    ASSERT_TRUE(RunUntil(pump, [&] { return count(client, NETMSG_GAME_CHAT) > 0; }));
    EXPECT_EQ(count(client, NETMSG_CLOSE_WAIT_DIALOG), 1);
    EXPECT_EQ(count(client, NETMSG_GAME_DESCRIPTION), 1);
}

}  // namespace network_lobby
