// The diplomacy page as a player reaches it in a running game: ESCAPE, the in-game options'
// diplomacy button, the relation to the other player changed from enemy to friend and the page
// closed; opened again, the page shows the new relation, which the game took as a command.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"

namespace diplomacy_e2e {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
// The relation box of the second player's row, in window pixels.
constexpr int kRelationBox[4] = {432, 170, 530, 192};

void OpenDiplomacy(StepScript& s)
{
    s.After(20, "key Escape");
    s.After(1, "waitlog 30 GetDialog: INGAMEOPTIONS");
    s.After(40, "click left 390 507");            // "Diplomatie" on the in-game options
}

TEST(DiplomacyEndToEnd, ThePlayerMakesTheOtherPlayerAFriendOnThePageOverTheGame)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("diplomacy");
    LinkDemoData(folder.Absolute());
    folder.Write("Engine.ini", "INITFILE V1.0\nLOG_FILE 3\n" + std::string(kWindowedSettings));
    StepScript s;
    s.After(20, "waitlog 180 Versuche, LevelScript");
    OpenDiplomacy(s);
    s.After(1, "waitlog 30 GetDialog: DIPLOMATIE");
    s.After(40, "screenshot enemy.bmp");
    s.After(1, "click left 489 180");             // the relation to player 1 opens its list
    s.After(5, "click left 470 204");             // "Verbündet", the list's first row
    s.After(20, "click left 400 485");            // OK: back to the game
    s.After(40, "screenshot game.bmp");
    OpenDiplomacy(s);
    s.After(40, "screenshot friend.bmp");
    s.After(1, "quit");
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    const int rc = RunRealGameScript(folder.Absolute(), s.Text(), run, std::chrono::seconds(300));
    KeepShotsForALook(folder.Absolute(), "KORVANTH_DIPLOMACY_SHOTS");
    ASSERT_EQ(rc, 0) << "the game hung";
    const std::string log = RealGameLog(folder.Absolute());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every wait ended in time\n" << log;

    const Picture enemy = ReadBmp(folder.Absolute() / "enemy.bmp");
    const Picture game = ReadBmp(folder.Absolute() / "game.bmp");
    const Picture friendly = ReadBmp(folder.Absolute() / "friend.bmp");
    ASSERT_TRUE(enemy.Ok() && game.Ok() && friendly.Ok());
    ASSERT_EQ(enemy.width, kWidth);
    ASSERT_EQ(enemy.height, kHeight);
    // The page over the game, gone again with OK, and back with the friend's relation in the box.
    EXPECT_GT(ChangedShare(enemy, game, 100, 60, 700, 500), 0.3) << "the page closed";
    EXPECT_LT(ChangedShare(enemy, friendly, 100, 60, 700, 160), 0.05) << "the same page again";
    EXPECT_GT(ChangedShare(enemy, friendly, kRelationBox), 0.05) << "another relation in the box";
}

} // namespace diplomacy_e2e
