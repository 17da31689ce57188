// The game's count-downs: they lose each step's time, one at exactly 0 stays for a step, they
// answer their whole seconds left, a new one replaces the one whose id is its text id, and
// those shown with an info frame take it along when they end.
#include "game/GameEnd.h"
#include "game/GameEngine.h"
#include "objects/HandleManager.h"
#include "script/TriggerEngine.h"
#include "support/GameEngineProbe.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t kStepMs = 50;

TEST(CountDowns, TheFlagGamesRunCountDownZeroForWhoeverHoldsTheFlags)
{
    using Counts = int32_t[GAME_FLAG_OWNER_NOBODY + 1];
    // The counts are indexed by owner number, and the array is sized so that
    // GAME_FLAG_OWNER_NOBODY is its last valid index.
    struct Step {
        Counts counts;
        int32_t owner;
        bool running;
    };
    struct Game {
        const char* name;
        int32_t type;
        std::vector<Step> steps;
    };
    // In the first game a single flag is enough to be the holder. In the second the largest count
    // decides and a tie gives nobody: 3 against 3 has no owner, 4 against 2 makes it player 0, and
    // 2 against 2 takes the count-down away again. Any other game type ignores the counts.
    const Game games[] = {
        {"hold the flags",
         GAMETYPE_HOLD_FLAGS,
         {{{0, 0, 1, 0, 0, 0, 0, 0, 0}, 2, true},
          {{0, 0, 0, 0, 0, 1, 0, 0, 0}, 5, true},
          {{0, 0, 0, 0, 0, 0, 0, 0, 3}, GAME_FLAG_OWNER_NOBODY, false}}},
        {"hold most flags",
         GAMETYPE_HOLD_MOST_FLAGS,
         {{{3, 3, 0, 0, 0, 0, 0, 0, 0}, GAME_FLAG_OWNER_NOBODY, false},
          {{4, 2, 0, 0, 0, 0, 0, 0, 1}, 0, true},
          {{2, 2, 0, 0, 0, 0, 0, 0, 3}, GAME_FLAG_OWNER_NOBODY, false}}},
        {"no flag game", GAMETYPE_SKIRMISH, {{{0, 1, 0, 0, 0, 0, 0, 0, 0}, GAME_FLAG_OWNER_NOBODY, false}}},
    };
    for (const Game& g : games) {
        CGameEngine game;
        game.SetGameType(g.type);
        // The limit is in seconds while a count-down's timer is in milliseconds, hence the 120000
        // expected below.
        GameEngineProbe(game).m_TimeLimit = 120;
        for (size_t i = 0; i < g.steps.size(); ++i) {
            SCOPED_TRACE(std::string(g.name) + " step " + std::to_string(i));
            // A step's time passes first: a new holder starts the full time again.
            game.TickCountDowns(kStepMs);
            game.UpdateFlagCountDown(g.steps[i].counts);
            EXPECT_EQ(game.GetFlagOwner(), g.steps[i].owner);
            EXPECT_EQ(game.GetCountDowns().size(), g.steps[i].running ? 1u : 0u);
            if (g.steps[i].running) {
                // When the holder changes from 2 to 5, the tick has already brought the timer down
                // to 119950, so 120000 shows that it was started afresh.
                EXPECT_EQ(game.GetCountDowns().front().Timer, 120000);
                EXPECT_EQ(game.GetCountDowns().front().Flags, CGameEngine::COUNTDOWN_CLOCK);
            }
        }
    }
}

TEST(CountDowns, AFlagTakenTellsTheFlagGame)
{
    CGameEngine game;
    game.SetGameType(GAMETYPE_HOLD_FLAGS);
    GameEngineProbe(game).m_TimeLimit = 60;
    ASSERT_NE(game.GetHandleManager(), nullptr);
    // The test does not call UpdateFlagCountDown itself: the counter has to tell the game that a
    // flag was taken.
    game.GetHandleManager()->Guids().ChangeFlagsCounter(3, true);
    EXPECT_EQ(game.GetFlagOwner(), 3);
    EXPECT_EQ(game.GetCountDownTime(0), 60);
    // A flag lost only lowers the count; the next one taken decides again.
    game.GetHandleManager()->Guids().ChangeFlagsCounter(3, false);
    EXPECT_EQ(game.GetFlagOwner(), 3);
    // 99 is no player's number, but the taking still makes the game decide again. Player 3 has
    // lost the flag by now, so nobody is the holder and the count-down goes.
    game.GetHandleManager()->Guids().ChangeFlagsCounter(99, true);
    EXPECT_EQ(game.GetFlagOwner(), GAME_FLAG_OWNER_NOBODY);
    EXPECT_TRUE(game.GetCountDowns().empty());
}

TEST(CountDowns, RunOutAfterTheirTimeAndAStep)
{
    CGameEngine game;
    game.AddCountDown(CGameEngine::COUNTDOWN_CLOCK, 1000, 7, 0, IntXY{10, 20});
    EXPECT_EQ(game.GetCountDownTime(7), 1);
    // Twenty steps of 50 ms use up the 1000 ms exactly; the next step takes the timer below 0, and
    // that removes the count-down.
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
    // The milliseconds are divided by 1000 and the rest dropped, so 999 answers 0. A running
    // count-down in its last second and a missing one therefore give the same answer.
    const Case cases[] = {{1999, 1}, {2000, 2}, {999, 0}, {180000, 180}};
    // The ids start far from 0 because the text id passed below is 0: a count-down with id 0 would
    // be replaced by the next one, while these four stay side by side.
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
    // The second start wins: 30 seconds, not the 60 of the first.
    EXPECT_EQ(game.GetCountDownTime(0), 30);

    // Shown with an info frame of its text, which goes when the count-down runs out.
    game.AddCountDown(CGameEngine::COUNTDOWN_INFO_FRAME, 100, 1, 16000, IntXY{0, 40});
    EXPECT_EQ(game.GetInfoFrames().count(16000), 1u);
    // The timer goes from 100 to 50, 0 and -50, so the third step ends it and takes the frame with
    // it. The flag count-down has lost just 150 ms and is the one that remains.
    for (int step = 0; step < 3; ++step)
        game.TickCountDowns(kStepMs);
    EXPECT_EQ(game.GetCountDownTime(1), 0);
    EXPECT_EQ(game.GetInfoFrames().count(16000), 0u);
    EXPECT_EQ(game.GetCountDowns().size(), 1u);
}

TEST(CountDowns, ClocksShowMinutesAndSecondsAtTheirScaledPlaceRedBelowTenSeconds)
{
    CGameEngine game;
    // Flag 2 alone is a frame without a clock; positions are in the 1280 x 1024 design space.
    game.AddCountDown(CGameEngine::COUNTDOWN_CLOCK, 10000, 1, 101, IntXY{640, 512});
    game.AddCountDown(CGameEngine::COUNTDOWN_CLOCK, 9999, 2, 102, IntXY{0, 40});
    // This one has no clock flag. It is left out of the list, and the clocks after it move up a
    // place.
    game.AddCountDown(0, 50000, 3, 103, IntXY{5, 5});
    game.AddCountDown(CGameEngine::COUNTDOWN_CLOCK, 3725000, 4, 104, IntXY{1280, 1024});
    game.AddCountDown(CGameEngine::COUNTDOWN_CLOCK, 0, 5, 105, IntXY{2000000000, -2000000000});
    struct Row {
        const char* text;
        uint32_t colour;
        int32_t x, y;
    };
    // Places are multiplied by the screen size and divided by the design size: 640 * 800 / 1280 =
    // 400, and 40 * 600 / 1024 = 23.4, cut to 23. For the last row the product is 1.6e12, beyond
    // 32 bits, so the multiplication needs a wider type. The third text comes from 3725 seconds,
    // which are 62 minutes and 5 seconds.
    const Row rows[] = {
        {"0:10", 0xC8FFFFFF, 400, 300},      // ten whole seconds: still white
        {"0:09", 0xC8FF0000, 0, 23},         // 9.999 s: red
        {"62:05", 0xC8FFFFFF, 800, 600},     // an hour and more counts on in minutes
        {"0:00", 0xC8FF0000, 1250000000, -1171875000}, // far positions scale without overflow
    };
    const auto clocks = game.GetCountDownClocks(800, 600);
    ASSERT_EQ(clocks.size(), std::size(rows)) << "no level clock, and no clock for flag 0";
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].text);
        EXPECT_EQ(clocks[i].text, rows[i].text);
        EXPECT_EQ(clocks[i].colour, rows[i].colour);
        EXPECT_EQ(clocks[i].x, rows[i].x);
        EXPECT_EQ(clocks[i].y, rows[i].y);
        EXPECT_FALSE(clocks[i].centred);
    }
}

TEST(CountDowns, TheShownScriptCountDownComesFirstCentredNearTheTop)
{
    CGameEngine game;
    game.GetTriggerEngineMap()[1] = std::make_unique<CTriggerEngine>(&game, 1);
    CTriggerEngine& script = *game.GetTriggerEngineMap()[1];
    game.AddCountDown(CGameEngine::COUNTDOWN_CLOCK, 70000, 1, 0, IntXY{0, 40});
    // Setting a script's count-down does not show it; the game must also be told which trigger
    // engine's count-down to display.
    script.SetCountdown(75500);
    game.TickTriggerEngines(0);
    EXPECT_EQ(game.GetCountDownClocks(1280, 1024).size(), 1u) << "no script count-down is shown yet";

    game.SetCountDownTriggerEngine(1);
    // The colour follows the whole seconds: 10999 ms still counts as ten and stays white, 9999 ms
    // as nine and turns red.
    const struct {
        int32_t ms;
        const char* text;
        uint32_t colour;
    } rows[] = {{75500, "1:15", 0xC8FFFFFF}, {10999, "0:10", 0xC8FFFFFF}, {9999, "0:09", 0xC8FF0000}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        script.SetCountdown(r.ms);
        // The tick passes 0 ms, so the count-down is still at the value just set when the clocks
        // are read.
        game.TickTriggerEngines(0);
        const auto clocks = game.GetCountDownClocks(1920, 1080);
        ASSERT_EQ(clocks.size(), 2u);
        EXPECT_EQ(clocks[0].text, r.text);
        EXPECT_EQ(clocks[0].colour, r.colour);
        EXPECT_TRUE(clocks[0].centred);
        // 50 * 1080 / 1024 is 52.7, cut to 52.
        EXPECT_EQ(clocks[0].y, 52) << "50 of 1024";
        // The game's own clock moves to second place and keeps its 70 seconds, since
        // TickCountDowns is not called in this test.
        EXPECT_EQ(clocks[1].text, "1:10");
    }
}

}  // namespace
