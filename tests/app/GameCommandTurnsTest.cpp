// The network engine as the running game's network service: a posted player command waits for
// the game's next turn and reaches the main control then, in the order it was posted.
#include "net/NetComEngine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Delivered : public CNetComSink {
public:
    void HandleGameMessage(const int32_t* block) override { blocks.emplace_back(block, block + 2 + block[1]); }
    void HandleTurnCommand(const int32_t* block, int32_t) override { HandleGameMessage(block); }
    int32_t GetPlayerOfNetComId(int32_t) const override { return -1; }
    std::vector<std::vector<int32_t>> blocks;
};

TEST(GameCommandTurns, CommandsWaitForTheNextTurnAndKeepTheirOrder)
{
    Delivered sink;
    CNetComEngine net(&sink, nullptr);
    IGameNetwork& game = net;
    game.PostCommand({0x50000004, 2, 7, 8});
    game.PostCommand({0x50000011, 1, 9});
    EXPECT_TRUE(sink.blocks.empty());
    EXPECT_EQ(net.GetWaitingCount(), 2u);
    EXPECT_EQ(game.Tick(), 1);
    const std::vector<std::vector<int32_t>> expected{{0x50000004, 2, 7, 8}, {0x50000011, 1, 9}};
    EXPECT_EQ(sink.blocks, expected);
    // A turn without commands delivers nothing.
    EXPECT_EQ(game.Tick(), 1);
    EXPECT_EQ(sink.blocks.size(), 2u);
    EXPECT_FALSE(game.IsNetworkGame());
}

TEST(GameCommandTurns, BlocksShorterThanTheirCountAreRefused)
{
    Delivered sink;
    CNetComEngine net(&sink, nullptr);
    IGameNetwork& game = net;
    const std::vector<std::vector<int32_t>> bad{{}, {0x50000004}, {0x50000004, 3, 1}, {0x50000004, -1}};
    for (const std::vector<int32_t>& block : bad)
        game.PostCommand(block);
    EXPECT_EQ(net.GetWaitingCount(), 0u);
    // What waits when a game ends is dropped with it.
    game.PostCommand({0x50000004, 0});
    net.DropWaiting();
    game.Tick();
    EXPECT_TRUE(sink.blocks.empty());
}

}  // namespace
