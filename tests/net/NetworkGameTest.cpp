// Whole network games on the loopback address: a host and clients, each running its own small
// simulation from the turns' commands, must agree tick by tick; the host may leave mid-game and
// the rest go on; peers that forge or flood are refused.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "net/NetComEngine.h"
#include "support/ScratchFolder.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kCommand = 0x50000004;
constexpr int32_t kGameEnd = 0x50000056;

// A machine: the engine and a simulation whose state depends on every command, its turn and
// its sender, as a game's does.
struct Machine final : CNetComSink {
    explicit Machine(uint32_t seed) : random(seed) { net = std::make_unique<CNetComEngine>(this, nullptr); }
    std::unique_ptr<CNetComEngine> net;
    int32_t state = 1;
    uint32_t random;
    std::map<int32_t, int32_t> stateAtTick;
    std::set<int32_t> senders;
    std::vector<int32_t> values;
    std::vector<std::array<int32_t, 4>> gameEnds;  // tick, sender, player, status
    bool reported = false;

    // The word of the game's state each turn's checksum holds, from driftFrom on (-1 never).
    int32_t driftFrom = -1;
    std::vector<int32_t> errorTurns;
    int32_t GetStateChecksum() override { return driftFrom >= 0 && net->GetTickCount() >= driftFrom ? 1 : 0; }
    void OnChecksumError(int32_t turn) override { errorTurns.push_back(turn); }

    void HandleGameMessage(const int32_t*) override {}
    // Players 0 to 3 sit at the host and the slots 0 to 2.
    int32_t GetPlayerOfNetComId(int32_t netComId) const override { return netComId + 1; }
    void HandleTurnCommand(const int32_t* block, int32_t sender) override
    {
        if (block[0] == kGameEnd && block[1] == 2) {
            gameEnds.push_back({net->GetTickCount(), sender, block[2], block[3]});
            return;
        }
        if (block[0] != kCommand || block[1] != 1)
            return;
        state = state * 31 + block[2] + sender * 7;
        senders.insert(sender);
        values.push_back(block[2]);
    }
    uint32_t Next()
    {
        random = random * 214013u + 2531011u;
        return (random >> 16) & 0x7FFF;
    }
    // One frame: what arrived, then one game tick.
    void Frame()
    {
        for (int i = 0; i < 8; ++i)
            net->ProcessIncomingMessage();
        if (net->Tick() != NETTICK_RUN)
            return;
        const int32_t tick = net->GetTickCount() - 1;
        if (net->IsLevelStarted() && Next() % 4 == 0)
            net->PostCommand(std::vector<int32_t>{kCommand, 1, int32_t(Next())});
        state = state * 3 + 1;
        net->AddToChecksum(state);
        stateAtTick[tick] = state;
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

bool RunUntil(const std::function<void()>& frame, const std::function<bool()>& done, int boundMs = 30000)
{
    const auto until = Clock::now() + std::chrono::milliseconds(boundMs);
    while (Clock::now() < until && !done()) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// A host and clients joined, all loaded and started.
std::vector<std::unique_ptr<Machine>> StartGame(int32_t clients)
{
    std::vector<std::unique_ptr<Machine>> m;
    for (int32_t i = 0; i <= clients; ++i) {
        m.push_back(std::make_unique<Machine>(uint32_t(100 + i)));
        m.back()->net->SetPeerSettings(Loopback());
    }
    EXPECT_TRUE(m[0]->net->InitHost(clients));
    for (int32_t i = 1; i <= clients; ++i) {
        m[size_t(i)]->net->SetHostName("127.0.0.1:" + std::to_string(m[0]->net->GetPort()));
        m[size_t(i)]->net->SetAutoStartMode(2);
        EXPECT_TRUE(m[size_t(i)]->net->ConnectDirect());
    }
    auto pump = [&] {
        for (auto& x : m)
            x->net->ProcessIncomingMessage();
    };
    EXPECT_TRUE(RunUntil(pump, [&] {
        for (size_t i = 1; i < m.size(); ++i)
            if (!m[i]->net->IsConnectedToHost())
                return false;
        return m[0]->net->GetConnectedClientCount() == clients;
    })) << "the clients did not join";
    m[0]->net->StopAcceptingPlayers();
    for (auto& x : m)
        x->net->ReportReady();
    EXPECT_TRUE(RunUntil(pump, [&] {
        for (auto& x : m)
            if (!x->net->IsLevelStarted())
                return false;
        return true;
    })) << "the level did not start everywhere";
    return m;
}

// Every tick two machines both ran saw the same state.
void ExpectSameStates(const Machine& a, const Machine& b, int32_t upTo)
{
    int32_t compared = 0;
    for (const auto& [tick, state] : a.stateAtTick) {
        auto it = b.stateAtTick.find(tick);
        if (tick > upTo || it == b.stateAtTick.end())
            continue;
        ASSERT_EQ(state, it->second) << "at tick " << tick;
        ++compared;
    }
    EXPECT_GT(compared, upTo / 2);
}

TEST(NetworkGame, FourMachinesRunTheSameTurnsWithTheSameChecksums)
{
    auto m = StartGame(3);
    ASSERT_FALSE(HasFailure());
    std::set<int32_t> slots;
    for (size_t i = 1; i < m.size(); ++i)
        slots.insert(m[i]->net->GetNetComID());
    EXPECT_EQ(slots, (std::set<int32_t>{0, 1, 2}));
    constexpr int32_t kTicks = 300;
    ASSERT_TRUE(RunUntil(
        [&] {
            for (auto& x : m)
                x->Frame();
        },
        [&] {
            for (auto& x : m)
                if (x->net->GetTickCount() < kTicks)
                    return false;
            return true;
        }));
    for (size_t i = 1; i < m.size(); ++i) {
        ExpectSameStates(*m[0], *m[i], kTicks - 20);
        EXPECT_EQ(m[i]->net->GetChecksumErrorCount(), 0);
        EXPECT_FALSE(m[i]->net->HasChecksumError());
    }
    // Every machine's commands ran everywhere, under its own sender.
    EXPECT_EQ(m[0]->senders, (std::set<int32_t>{-1, 0, 1, 2}));
    EXPECT_EQ(m[1]->values, m[0]->values);
}

TEST(NetworkGame, EightMachinesPlayOnTogetherAfterTheirHostLeaves)
{
    auto m = StartGame(7);
    ASSERT_FALSE(HasFailure());
    auto frame = [&] {
        for (auto& x : m)
            if (x->net)
                x->Frame();
    };
    ASSERT_TRUE(RunUntil(frame, [&] { return m[0]->net->GetTickCount() >= 200; }));
    m[0]->net.reset();
    const int32_t leftAt = m[1]->net->GetTickCount();
    ASSERT_TRUE(RunUntil(frame, [&] {
        for (size_t i = 1; i < m.size(); ++i)
            if (m[i]->net->GetTickCount() < leftAt + 400)
                return false;
        return true;
    })) << "the game stood still after the host left";
    std::set<int32_t> senders;
    for (size_t i = 1; i < m.size(); ++i) {
        ExpectSameStates(*m[1], *m[i], leftAt + 380);
        EXPECT_EQ(m[i]->net->GetChecksumErrorCount(), 0) << "machine " << i;
        senders.insert(m[i]->senders.begin(), m[i]->senders.end());
    }
    // All eight machines' commands ran.
    EXPECT_EQ(senders, (std::set<int32_t>{-1, 0, 1, 2, 3, 4, 5, 6}));
}

TEST(NetworkGame, AMachineThatDriftsIsToldByTheChecksumAndStops)
{
    auto m = StartGame(1);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(RunUntil(
        [&] {
            for (auto& x : m)
                x->Frame();
            // The client's world goes its own way from tick 40 on.
            if (m[1]->net->GetTickCount() > 40)
                m[1]->state += 1;
        },
        [&] { return m[0]->net->IsStopped() && m[1]->net->IsStopped(); }));
    EXPECT_TRUE(m[1]->net->HasChecksumError());
    EXPECT_GT(m[1]->net->GetChecksumErrorCount(), 10);
    // Stopped is final: neither runs another tick.
    const int32_t host = m[0]->net->GetTickCount();
    const int32_t client = m[1]->net->GetTickCount();
    for (int i = 0; i < 50; ++i)
        for (auto& x : m)
            x->Frame();
    EXPECT_EQ(m[0]->net->GetTickCount(), host);
    EXPECT_EQ(m[1]->net->GetTickCount(), client);
}

TEST(NetworkGame, TheGamesStateCountsInTheTurnsChecksumAndTheFirstDriftIsReportedOnce)
{
    auto m = StartGame(1);
    ASSERT_FALSE(HasFailure());
    // Only the state word differs: the ticks' own sums stay equal.
    m[1]->driftFrom = 60;
    ASSERT_TRUE(RunUntil(
        [&] {
            for (auto& x : m)
                x->Frame();
        },
        [&] { return m[1]->net->GetChecksumErrorCount() >= 3; }));
    ASSERT_EQ(m[1]->errorTurns.size(), 1u) << "the report is asked for once, not per turn";
    // The turn is one latched after the drift began, and the first such.
    EXPECT_GE(m[1]->errorTurns[0], 60 - 4);
    EXPECT_LE(m[1]->errorTurns[0], 60 + 8);
    EXPECT_TRUE(m[0]->errorTurns.empty()) << "the host hears of a drift from its client";
}

TEST(NetworkGame, WhenTheHostLeavesMidGameTheOthersGoOnTogether)
{
    auto m = StartGame(3);
    ASSERT_FALSE(HasFailure());
    auto frame = [&] {
        for (auto& x : m)
            if (x->net)
                x->Frame();
    };
    ASSERT_TRUE(RunUntil(frame, [&] { return m[0]->net->GetTickCount() >= 100; }));
    m[0]->net.reset();
    const int32_t leftAt = m[1]->net->GetTickCount();
    ASSERT_TRUE(RunUntil(frame, [&] {
        for (size_t i = 1; i < m.size(); ++i)
            if (m[i]->net->GetTickCount() < leftAt + 200)
                return false;
        return true;
    })) << "the game stood still after the host left";
    int32_t hosts = 0;
    for (size_t i = 1; i < m.size(); ++i)
        hosts += m[i]->net->IsHost() ? 1 : 0;
    EXPECT_EQ(hosts, 1);
    for (size_t i = 2; i < m.size(); ++i) {
        ExpectSameStates(*m[1], *m[i], leftAt + 180);
        EXPECT_EQ(m[i]->net->GetChecksumErrorCount(), 0);
    }
    // The old host's player (player 0) left the game at one turn on every machine that stayed,
    // as its own command.
    for (size_t i = 1; i < m.size(); ++i) {
        ASSERT_EQ(m[i]->gameEnds.size(), 1u) << "machine " << i;
        EXPECT_EQ(m[i]->gameEnds[0][1], -1);
        EXPECT_EQ(m[i]->gameEnds[0][2], 0);
        EXPECT_EQ(m[i]->gameEnds[0][3], 1);
        EXPECT_EQ(m[i]->gameEnds[0][0], m[1]->gameEnds[0][0]);
    }
}

}  // namespace

namespace {

// A peer that joins a host's session by hand and sends what no machine of the game would.
struct Intruder {
    std::unique_ptr<CNetPeer> peer = CNetPeer::Create(Loopback());
    // False once the host has dropped it: a flood can outlast the connection.
    bool Send(NetPlayerId to, const std::vector<int32_t>& words, size_t bytes)
    {
        std::vector<uint8_t> data;
        for (int32_t w : words)
            for (int b = 0; b < 4; ++b)
                data.push_back(uint8_t(uint32_t(w) >> (8 * b)));
        data.resize(bytes);
        return peer->Send(to, data.data(), data.size(), true);
    }
};

TEST(NetworkGame, PeersThatForgeOrFloodAreDroppedAndNothingOfTheirsRuns)
{
    struct Row {
        const char* name;
        std::vector<int32_t> block;
        size_t bytes;  // 0: the whole block
        int repeat;
    } rows[] = {
        {"a game command outside a turn", {kCommand, 1, 77}, 0, 16},
        {"a turn for a slot it does not hold", {NETMSG_CLIENT_SYNC, 5, 1, 0, 0, 1, 0}, 0, 16},
        {"a notice only the host makes", {NETMSG_PLAYER_JOINED, 1, 99}, 0, 16},
        {"a block longer than its count", {kCommand, 0, 77, 77}, 0, 16},
        {"bytes that are no words", {kCommand, 1, 77}, 9, 16},
        {"a flood", {0x20000001, 0}, 0, 5000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Machine host(1);
        host.net->SetPeerSettings(Loopback());
        ASSERT_TRUE(host.net->InitHost(2));
        Intruder intruder;
        ASSERT_TRUE(intruder.peer->StartEnumeration(kKorvanthApplication, {{"127.0.0.1", host.net->GetPort()}}, false,
                                                    0, 0, 50));
        NetSessionDesc session;
        auto until = Clock::now() + std::chrono::seconds(20);
        for (NetEvent e; Clock::now() < until && session.maxPlayers == 0;) {
            host.net->ProcessIncomingMessage();
            while (intruder.peer->Poll(e))
                if (e.kind == NetEventKind::SessionFound)
                    session = e.session;
        }
        ASSERT_TRUE(intruder.peer->Connect(session.host, kKorvanthApplication, session.instance));
        ASSERT_TRUE(RunUntil([&] { host.Frame(); }, [&] { return host.net->GetConnectedClientCount() == 1; }));
        const NetPlayerId hostId = intruder.peer->GetHostId();
        // Its own peer learns of the host a moment after the host counts it in.
        ASSERT_TRUE(RunUntil([&] { host.Frame(); },
                             [&] { return intruder.Send(hostId, r.block, r.bytes ? r.bytes : r.block.size() * 4); }));
        for (int i = 1; i < r.repeat; ++i)
            if (!intruder.Send(hostId, r.block, r.bytes ? r.bytes : r.block.size() * 4))
                break;
        EXPECT_TRUE(RunUntil([&] { host.Frame(); }, [&] { return host.net->GetConnectedClientCount() == 0; }));
        for (int i = 0; i < 20; ++i)
            host.Frame();
        EXPECT_EQ(std::count(host.values.begin(), host.values.end(), 77), 0);
        EXPECT_EQ(host.senders.count(0), 0u);
    }
}

}  // namespace

namespace {

TEST(NetworkGame, AClientThatLeavesIsOutOfTheGameOnEveryMachineAtTheSameTurn)
{
    auto m = StartGame(2);
    ASSERT_FALSE(HasFailure());
    auto frame = [&] {
        for (auto& x : m)
            if (x->net)
                x->Frame();
    };
    ASSERT_TRUE(RunUntil(frame, [&] { return m[0]->net->GetTickCount() >= 60; }));
    const int32_t slot = m[2]->net->GetNetComID();
    m[2]->net.reset();
    ASSERT_TRUE(RunUntil(frame, [&] { return !m[0]->gameEnds.empty() && !m[1]->gameEnds.empty(); }));
    const std::array<int32_t, 4> end = m[0]->gameEnds[0];
    EXPECT_EQ(end[1], -1);        // given by the host
    EXPECT_EQ(end[2], slot + 1);  // for the player of the slot that left
    EXPECT_EQ(end[3], 1);
    EXPECT_EQ(m[1]->gameEnds, m[0]->gameEnds);
    EXPECT_EQ(m[0]->net->GetConnectedClientCount(), 1);
    // The two go on without waiting for the one that left.
    const int32_t at = m[0]->net->GetTickCount();
    ASSERT_TRUE(RunUntil(frame, [&] { return m[1]->net->GetTickCount() >= at + 100; }));
    ExpectSameStates(*m[0], *m[1], at + 80);
}

}  // namespace

namespace {

constexpr const char* kPortFileVariable = "KORVANTH_NET_PORT_FILE";

// Runs in a child process only (the test below starts it): hosts two clients and plays until
// it is killed, or a minute has passed should nobody kill it.
TEST(KilledHost, DISABLED_HostProcess)
{
    const char* portFile = std::getenv(kPortFileVariable);
    ASSERT_NE(portFile, nullptr);
    Machine host(1);
    host.net->SetPeerSettings(Loopback());
    ASSERT_TRUE(host.net->InitHost(2));
    const std::string temporary = std::string(portFile) + ".tmp";
    {
        std::ofstream out(temporary);
        out << host.net->GetPort() << "\n";
    }
    std::rename(temporary.c_str(), portFile);
    bool started = false;
    RunUntil(
        [&] {
            if (!started && host.net->GetConnectedClientCount() == 2) {
                host.net->StopAcceptingPlayers();
                host.net->ReportReady();
                started = true;
            }
            if (started)
                host.Frame();
            else
                host.net->ProcessIncomingMessage();
        },
        [] { return false; }, 60000);
}

// A host killed, not closed: its process ends without a word, and the others must notice
// within the drop timeout, agree on a new host and go on together.
TEST(KilledHost, TheClientsNoticeAgreeOnANewHostAndGoOn)
{
    ScratchFolder folder("killed_host");
    const std::string portFile = (folder.Absolute() / "port").string();
    const std::string variable = std::string(kPortFileVariable) + "=" + portFile;
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    env.push_back(const_cast<char*>(variable.c_str()));
    env.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=KilledHost.DISABLED_HostProcess";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, env.data()), 0);
    struct Reap {
        pid_t pid;
        ~Reap()
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } reap{child};

    uint16_t port = 0;
    RunUntil([] {}, [&] {
        std::ifstream in(portFile);
        int value = 0;
        if (in >> value)
            port = uint16_t(value);
        return port != 0;
    });
    ASSERT_NE(port, 0) << "the host process did not start";

    std::vector<std::unique_ptr<Machine>> m;
    for (uint32_t i = 0; i < 2; ++i) {
        m.push_back(std::make_unique<Machine>(200 + i));
        m.back()->net->SetPeerSettings(Loopback());
        m.back()->net->SetHostName("127.0.0.1:" + std::to_string(port));
        m.back()->net->SetAutoStartMode(2);
        ASSERT_TRUE(m.back()->net->ConnectDirect());
    }
    ASSERT_TRUE(RunUntil(
        [&] {
            for (auto& x : m) {
                x->net->ProcessIncomingMessage();
                if (x->net->IsConnectedToHost() && !x->net->IsLevelStarted() && !x->reported)
                    x->reported = x->net->ReportReady();
            }
        },
        [&] { return m[0]->net->IsLevelStarted() && m[1]->net->IsLevelStarted(); }))
        << "the game did not start";
    auto frame = [&] {
        for (auto& x : m)
            x->Frame();
    };
    ASSERT_TRUE(RunUntil(frame, [&] { return m[0]->net->GetTickCount() >= 100 && m[1]->net->GetTickCount() >= 100; }));

    kill(child, SIGKILL);
    const int32_t killedAt = std::max(m[0]->net->GetTickCount(), m[1]->net->GetTickCount());
    ASSERT_TRUE(RunUntil(frame, [&] {
        return m[0]->net->GetTickCount() >= killedAt + 200 && m[1]->net->GetTickCount() >= killedAt + 200;
    })) << "the game stood still after the host was killed";
    EXPECT_NE(m[0]->net->IsHost(), m[1]->net->IsHost());
    ExpectSameStates(*m[0], *m[1], killedAt + 180);
    EXPECT_EQ(m[0]->net->GetChecksumErrorCount(), 0);
    EXPECT_EQ(m[1]->net->GetChecksumErrorCount(), 0);
}

}  // namespace
