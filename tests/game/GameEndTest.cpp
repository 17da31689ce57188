// The end of a player's game: a winner's non-friends lose with it, a finished player keeps its
// outcome, others' ends are announced, the local player's end sets the menu state of its page.
#include "objects/CommandTestWorld.h"
#include "objects/HandleManagerEconomy.h"
#include "support/LogCapture.h"

#include "game/GameEnd.h"
#include "game/GameEngine.h"
#include "game/Player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A skirmish with players 0 to 3 playing and the remaining slots not playing. The recorder is
// declared before the engine, so it is destroyed after it; the destructor also takes the pointer
// to it back out of the economy.
class GameEndWorld {
public:
    GameEndWorld()
    {
        engine.GetHandleManager()->GetEconomy().SetFeedback(&feedback);
        engine.SetGameType(GAMETYPE_SKIRMISH);
        for (int32_t p = 0; p < MAX_PLAYERS; ++p)
            engine.GetPlayer(p)->SetGameEndStatus(p < 4 ? GAMEEND_PLAYING : GAMEEND_NOT_PLAYING);
    }
    ~GameEndWorld() { engine.GetHandleManager()->GetEconomy().SetFeedback(nullptr); }
    // Friend and enemy are separate flags with a direction, so an alliance takes four calls:
    // friend set and enemy cleared, both ways.
    void Ally(int32_t a, int32_t b)
    {
        CHandleManager& hm = *engine.GetHandleManager();
        hm.GetFog().SetFriend(a, b, true);
        hm.GetFog().SetFriend(b, a, true);
        hm.GetFog().SetEnemy(a, b, false);
        hm.GetFog().SetEnemy(b, a, false);
    }
    // Just the four playing slots, in player order, so that a test can compare the whole outcome
    // in a single expectation.
    std::vector<int32_t> Statuses() const
    {
        std::vector<int32_t> out;
        for (int32_t p = 0; p < 4; ++p)
            out.push_back(engine.GetPlayer(p)->GetGameEndStatus());
        return out;
    }

    FeedbackRecorder feedback;
    CGameEngine engine;
};

} // namespace

TEST(GameEndStatus, AWinnersNonFriendsLoseAndAlliesPlayOn)
{
    GameEndWorld w;
    w.Ally(1, 2);
    w.engine.SetGameEndStatus(2, GAMEEND_WON);
    // Player 2 wins. Its friend 1 plays on, while 0 and 3 are no friends of the winner and lose.
    EXPECT_EQ(w.Statuses(), (std::vector<int32_t>{GAMEEND_LOST, GAMEEND_PLAYING, GAMEEND_WON, GAMEEND_LOST}));
    // Player 0 is the local player: its defeat is the defeat page's, the others are announced.
    EXPECT_EQ(w.engine.GetMenuState(), MENUSTATE_DEFEAT);
    // Two info calls for the two other players whose game ended, 2 and 3. Player 1 is still
    // playing and player 0 is the local one.
    EXPECT_EQ(w.feedback.calls, (std::vector<std::string>{"info 203 -1 67174400", "info 212 -1 67174400"}));
}

TEST(GameEndStatus, AFinishedPlayerKeepsItsOutcome)
{
    GameEndWorld w;
    w.engine.SetGameEndStatus(3, GAMEEND_LOST);
    // The capture starts after the first, valid defeat, so it counts only what the three refused
    // calls below log.
    LogCapture log;
    w.engine.SetGameEndStatus(3, GAMEEND_WON);
    w.engine.SetGameEndStatus(5, GAMEEND_LOST);
    w.engine.SetGameEndStatus(9, GAMEEND_LOST);
    EXPECT_EQ(w.Statuses(), (std::vector<int32_t>{GAMEEND_PLAYING, GAMEEND_PLAYING, GAMEEND_PLAYING, GAMEEND_LOST}));
    // A slot that was not playing cannot be given an outcome either.
    EXPECT_EQ(w.engine.GetPlayer(5)->GetGameEndStatus(), GAMEEND_NOT_PLAYING);
    // Three calls are refused, but together they leave two warnings, not three.
    EXPECT_EQ(log.Count(LOG_WARNING), 2u) << log.All();
}

TEST(GameEndStatus, TheLocalPlayersEndIsItsPagesMenuStateWithoutAnAnnouncement)
{
    struct Case {
        const char* name;
        int32_t gameType;
        int32_t status;
        int32_t menuState;
        size_t infos;
    };
    // No one is allied here, so a victory of player 0 makes 1, 2 and 3 lose, which are the three
    // announcements. A defeat of player 0 ends nobody else's game.
    const std::vector<Case> cases = {
        {"defeat in a skirmish", GAMETYPE_SKIRMISH, GAMEEND_LOST, MENUSTATE_DEFEAT, 0},
        {"victory in a skirmish (the others lose)", GAMETYPE_SKIRMISH, GAMEEND_WON, MENUSTATE_VICTORY, 3},
        {"defeat in a single-player level", GAMETYPE_SINGLE_LEVEL, GAMEEND_LOST, MENUSTATE_DEFEAT, 0},
    };
    // A new world for each case, because a player that has finished keeps its outcome and would
    // refuse the next one.
    for (const Case& c : cases) {
        GameEndWorld w;
        w.engine.SetGameType(c.gameType);
        w.engine.SetGameEndStatus(0, c.status);
        EXPECT_EQ(w.engine.GetMenuState(), c.menuState) << c.name;
        EXPECT_EQ(w.feedback.CountPrefix("info"), c.infos) << c.name;
    }
    GameEndWorld w;
    w.engine.SetGameType(GAMETYPE_SINGLE_LEVEL);
    w.engine.SetGameEndStatus(2, GAMEEND_LOST);
    EXPECT_EQ(w.feedback.CountPrefix("info"), 0u) << "another's defeat is announced only in skirmish and multiplayer";
    EXPECT_EQ(w.engine.GetMenuState(), MENUSTATE_NONE);
}
