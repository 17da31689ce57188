// The diplomacy page as a player reaches it in a running game: ESCAPE, the in-game options'
// diplomacy button, the relation to the other player changed from enemy to friend and the page
// closed; opened again, the page shows the new relation, which the game took as a command.
// A level script's change of the relations changes who fights whom in the running game.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

// The game time, in seconds, of the log line at `at` ("[mm:ss:cc]"); -1 when it has none.
double GameSecondsAt(const std::string& log, size_t at)
{
    const size_t start = log.rfind('\n', at);
    int minutes = 0, seconds = 0, hundredths = 0;
    if (std::sscanf(log.c_str() + (start == std::string::npos ? 0 : start + 1), "[%d:%d:%d]", &minutes, &seconds,
                    &hundredths) != 3)
        return -1.0;
    return minutes * 60.0 + seconds + hundredths / 100.0;
}

// The first soldier of either side to fall from `from` on (the accounting's loss event).
size_t FirstFallAfter(const std::string& log, size_t from)
{
    const size_t ours = log.find("Accounting Event for 0: 6 ", from);
    const size_t theirs = log.find("Accounting Event for 1: 6 ", from);
    return std::min(ours, theirs);
}

// Two troops of five, the player's and the computer's, two cells apart on the meadow east of
// the western camp. The level's script makes the two players friends both ways at once, and
// after twenty seconds enemies again for twenty-five: nobody falls while they are friends, soldiers fall soon
// after the script declared war.
TEST(DiplomacyEndToEnd, TheLevelScriptsPeaceKeepsTwoTroopsApartAndItsWarSetsThemOnEachOther)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("diplomacy_script");
    LinkDemoData(folder.Absolute());
    std::string troops;
    for (int z = 8000; z <= 8512; z += 128) {
        troops += LevelObject(5101, 4032, z, 90, 0);
        troops += LevelObject(5101, 4288, z, 270, 1);
    }
    WriteDemoLevelWithObjects(folder.Absolute(), troops);
    const std::filesystem::path level = folder.Absolute() / "data" / "levels" / "multiplayer";
    std::ofstream(level / "riverford.abl") << "{\n[BESCHREIBUNG]=Frieden und Krieg\n"
                                              "[AKTION=x30;0;1:wir Freunde]\n[AKTION=x30;1;0:sie Freunde]\n"
                                              "[AKTION=x360;frieden;1:melden]\n"
                                              "[AKTION=x40;20000:zwanzig Sekunden]\n"
                                              "[AKTION=x31;0;1:wir Feinde]\n[AKTION=x31;1;0:sie Feinde]\n"
                                              "[AKTION=x360;krieg;1:melden]\n"
                                              "[AKTION=x40;25000:fuenfundzwanzig Sekunden]\n"
                                              "[AKTION=x360;ende;1:melden]\n}\n";
    folder.Write("Engine.ini", "INITFILE V1.0\nLOG_FILE 3\n" + std::string(kWindowedSettings));
    StepScript s;
    s.After(1, "waitlog 180 Set Var frieden mit 1");
    s.After(1, "waitlog 300 Set Var krieg mit 1");
    s.After(1, "waitlog 300 Set Var ende mit 1");
    s.After(1, "quit");
    RealGameRun run = Undrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), s.Text(), run, std::chrono::seconds(600)), 0) << "the game hung";
    const std::string log = RealGameLog(folder.Absolute());
    const size_t peace = log.find("Set Var frieden mit 1");
    const size_t war = log.find("Set Var krieg mit 1");
    ASSERT_NE(peace, std::string::npos) << log;
    ASSERT_NE(war, std::string::npos) << log;
    EXPECT_GE(GameSecondsAt(log, war) - GameSecondsAt(log, peace), 19.5) << "twenty seconds of peace";
    EXPECT_EQ(FirstFallAfter(log, 0), FirstFallAfter(log, war)) << "nobody fell while they were friends\n" << log;
    const size_t fall = FirstFallAfter(log, war);
    ASSERT_NE(fall, std::string::npos) << log;
    EXPECT_LT(GameSecondsAt(log, fall) - GameSecondsAt(log, war), 20.0) << "the troops went for each other";
}

} // namespace diplomacy_e2e
