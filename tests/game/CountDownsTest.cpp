// The game's count-downs: they lose each step's time, one at exactly 0 stays for a step, they
// answer their whole seconds left, a new one replaces the one whose id is its text id, and
// those shown with an info frame take it along when they end.
#include "game/GameEngine.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t kStepMs = 50;

TEST(CountDowns, RunOutAfterTheirTimeAndAStep)
{
    CGameEngine game;
    game.AddCountDown(CGameEngine::COUNTDOWN_CLOCK, 1000, 7, 0, IntXY{10, 20});
    EXPECT_EQ(game.GetCountDownTime(7), 1);
    for (int step = 0; step < 20; ++step)
        game.TickCountDowns(kStepMs);
    ASSERT_EQ(game.GetCountDowns().size(), 1u) << "a count-down at exactly 0 stays";
    EXPECT_EQ(game.GetCountDownTime(7), 0);
    game.TickCountDowns(kStepMs);
    EXPECT_TRUE(game.GetCountDowns().empty());
}

TEST(CountDowns, AnswerWholeSecondsOfTheFirstWithTheId)
{
    CGameEngine game;
    struct Case {
        int32_t ms;
        int32_t seconds;
    };
    const Case cases[] = {{1999, 1}, {2000, 2}, {999, 0}, {180000, 180}};
    int32_t id = 100;
    for (const Case& c : cases) {
        game.AddCountDown(0, c.ms, id, 0, IntXY{});
        EXPECT_EQ(game.GetCountDownTime(id), c.seconds) << c.ms;
        ++id;
    }
    EXPECT_EQ(game.GetCountDownTime(99), 0) << "no such count-down";
    game.RemoveCountDown(101);
    EXPECT_EQ(game.GetCountDownTime(101), 0);
    EXPECT_EQ(game.GetCountDowns().size(), 3u);
    game.RemoveCountDown(555);
    EXPECT_EQ(game.GetCountDowns().size(), 3u) << "removing one that is not there changes nothing";
}

TEST(CountDowns, ANewOneReplacesTheOneNamedByItsTextIdAndFramesGoWithThem)
{
    CGameEngine game;
    // The flag game types start count-down 0 with text 0 again and again: one stays.
    game.AddCountDown(CGameEngine::COUNTDOWN_CLOCK, 60000, 0, 0, IntXY{0, 40});
    game.AddCountDown(CGameEngine::COUNTDOWN_CLOCK, 30000, 0, 0, IntXY{0, 40});
    ASSERT_EQ(game.GetCountDowns().size(), 1u);
    EXPECT_EQ(game.GetCountDownTime(0), 30);

    // Shown with an info frame of its text, which goes when the count-down runs out.
    game.AddCountDown(CGameEngine::COUNTDOWN_INFO_FRAME, 100, 1, 16000, IntXY{0, 40});
    EXPECT_EQ(game.GetInfoFrames().count(16000), 1u);
    for (int step = 0; step < 3; ++step)
        game.TickCountDowns(kStepMs);
    EXPECT_EQ(game.GetCountDownTime(1), 0);
    EXPECT_EQ(game.GetInfoFrames().count(16000), 0u);
    EXPECT_EQ(game.GetCountDowns().size(), 1u);
}

}  // namespace
