// The lockstep turns of one engine without peers: when commands run, how the turn length
// changes the rhythm, and what a packed turn may hold.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "net/NetComEngine.h"

namespace {

// Drives a CNetComEngine with no other machine attached and records at which tick, and for which
// sender, it hands each command to its sink. Tests post commands, call Tick and compare the
// recorded ticks. The engine takes the sink in its constructor while Recorder reads the tick count
// from the engine, so net must be set between construction and the first command that runs.
struct Recorder : CNetComSink {
    CNetComEngine* net = nullptr;
    std::vector<int32_t> executedAt;
    std::vector<int32_t> senders;
    void HandleGameMessage(const int32_t*) override {}
    int32_t GetPlayerOfNetComId(int32_t) const override { return -1; }
    void HandleTurnCommand(const int32_t*, int32_t sender) override
    {
        executedAt.push_back(net->GetTickCount());
        senders.push_back(sender);
    }
};

TEST(NetComTurns, ALonelyHostRunsItsCommandsAtItsExecutionPointsAndNeverWaits)
{
    struct Row {
        const char* name;
        int32_t turnLengthAtTick1;  // 0: left at 2
        // With length 2 the points lie 2 + 2 ticks apart. After the change to 4 the gaps are 4,
        // then 2 + 4 = 6, then 4 + 4 = 8, giving 2, 6, 12 and 20, so the new length takes hold
        // step by step.
        std::set<int32_t> executions;
    } rows[] = {
        {"turn length 2", 0, {2, 6, 10, 14, 18}},
        {"turn length 4 from tick 1", 4, {2, 6, 12, 20}},
    };
    for (const Row& r : rows) {
        Recorder sink;
        CNetComEngine net(&sink, nullptr);
        sink.net = &net;
        net.Reset(true, true);
        for (int32_t tick = 0; tick < 21; ++tick) {
            if (tick == 1 && r.turnLengthAtTick1) {
                ASSERT_TRUE(net.SetTurnLength(r.turnLengthAtTick1));
            }
            // A block is its id, the number of parameters and the parameters. One is posted every
            // tick, so no execution point passes without a command to record.
            net.PostCommand(std::vector<int32_t>{0x50000004, 1, tick});
            ASSERT_EQ(net.Tick(), NETTICK_RUN) << r.name << " at " << tick;
        }
        // Several commands run at one point, so the set folds their equal ticks into one.
        EXPECT_EQ(std::set<int32_t>(sink.executedAt.begin(), sink.executedAt.end()), r.executions) << r.name;
        for (int32_t sender : sink.senders)
            EXPECT_EQ(sender, -1) << r.name;
    }
}

TEST(NetComTurns, OnlyGameCommandsEnterATurn)
{
    Recorder sink;
    CNetComEngine net(&sink, nullptr);
    sink.net = &net;
    net.Reset(true, true);
    // The leading hex digits 0, 6, 7 and F lie outside the 4 and 5 of the two accepted commands
    // below. The last id is negative as an int32_t, which a signed comparison has to cope with.
    const std::vector<std::vector<int32_t>> dropped = {
        {0x00000001, 0}, {0x60000001, 1, 5}, {0x7FFFFFFF, 0}, {static_cast<int32_t>(0xF0000001), 0}};
    for (const std::vector<int32_t>& block : dropped)
        net.PostCommand(block);
    net.PostCommand(std::vector<int32_t>{0x40000001, 0});
    net.PostCommand(std::vector<int32_t>{0x50000004, 1, 1});
    for (int32_t tick = 0; tick < 8; ++tick)
        net.Tick();
    // Eight ticks pass the points 2 and 6, so a dropped block that ran late would add an entry.
    EXPECT_EQ(sink.executedAt, (std::vector<int32_t>{2, 2}));
}

TEST(NetComTurns, OnlyTheHostSetsTheTurnLength)
{
    CNetComEngine net(nullptr, nullptr);
    net.Reset(false, true);
    EXPECT_FALSE(net.SetTurnLength(4));
    // The same engine becomes a host through Reset, after which the length must still be at least
    // 1.
    net.Reset(true, true);
    EXPECT_FALSE(net.SetTurnLength(0));
    EXPECT_TRUE(net.SetTurnLength(1));
}

TEST(NetComTurns, AClientWaitsAtItsBoundaryUntilTheHostsTurnArrives)
{
    Recorder sink;
    CNetComEngine net(&sink, nullptr);
    sink.net = &net;
    net.Reset(false, true);
    // Without a session the client's first boundary is tick 0: nothing came from a host.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(net.Tick(), NETTICK_WAIT);
    // A waiting Tick must not advance the count, or the client would run past turns it has not
    // received.
    EXPECT_EQ(net.GetTickCount(), 0);
    EXPECT_TRUE(sink.executedAt.empty());
}

}  // namespace
