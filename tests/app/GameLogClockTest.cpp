// The log's time prefix as read by the threads that log beside the game.
#include <gtest/gtest.h>

#include <thread>

#include "app/MainControl.h"
#include "game/GameEngine.h"
#include "objects/HandleManager.h"

namespace {

int32_t ReadOnAnotherThread(const CGameLogClock& clock)
{
    int32_t seen = -1;
    std::thread([&] { seen = clock.GetGameTickCounter(); }).join();
    return seen;
}

TEST(GameLogClock, OtherThreadsReadTheCountTheGameThreadLastSawAndNeverTheGame)
{
    CGameLogClock clock;
    {
        CGameEngine game;
        CHandleManager& hm = *game.GetHandleManager();
        clock.SetGame(&game);
        while (hm.Tick().GetGameTickCounter() < 3)
            hm.DoGameTick(50);
        EXPECT_EQ(ReadOnAnotherThread(clock), 0) << "nobody on the game's thread has looked since it stepped";
        clock.Refresh();
        EXPECT_EQ(ReadOnAnotherThread(clock), 3);
        EXPECT_EQ(clock.GetGameTickCounter(), 3);
        clock.SetGame(nullptr);
    }
    // The game is gone: another thread still gets an answer.
    EXPECT_EQ(ReadOnAnotherThread(clock), 0);
}

} // namespace
