// The real program ends a skirmish by its defeat rules: a game folder whose rules see the local
// player holding none of its units makes the game open the defeat page one second of game
// time after the start, as the last unit's death would.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "SkirmishMenuClicks.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSkirmishWidth = 640;
constexpr int kSkirmishHeight = 480;
// The logo sequence takes 7.5 s; a pass lasts at least 1/60 s.
constexpr int kSkirmishStartPage = 470;

} // namespace

TEST(SkirmishEndToEnd, TheDefeatRulesEndTheLocalPlayersGameOnTheDefeatPage)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("skirmish_end");
    WriteQuickDefeatFolder(folder);
    folder.Write("Engine.ini", "INITFILE V1.0\nLOG_FILE 1\nSCREEN_FORMAT 1\nSCREEN_XSIZE " + std::to_string(kSkirmishWidth) +
                                   "\nSCREEN_YSIZE " + std::to_string(kSkirmishHeight) + "\n");
    const int p = kSkirmishStartPage;
    MenuInputScript s(kSkirmishWidth, kSkirmishHeight);
    ChooseSkirmishAgainstTheComputer(s, p, "BEA");
    s.Click(p + 206, 790, 498);                        // its colour list: the level's colours
    s.Click(p + 212, 790, 584);                        // but the first player's: 1, 2, 3
    s.Click(p + 222, 220, 834);                        // start
    s.At(p + 346, "screenshot defeat.bmp");
    const int rc = RunRealGameScript(folder.Absolute(), s.Text(),
                                     OnlyScreenshotsDrawn({{}, p + 366, {{"KORVANTH_AUDIO", "null"}}}),
                                     std::chrono::seconds(300));
    ASSERT_GE(rc, 0) << "the game hung";
    const std::string log = RealGameLog(folder.Absolute());
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.find("Starte Multiplayer KI f\xC3\xBCr Spieler 1"), std::string::npos) << log;
    // The slots are the level's two player sections: the player in the first (team 0, colour
    // 0), the computer in the second (team 1) with the colour chosen for it.
    EXPECT_NE(log.find("Spieler -1: Art 999, Team 0, Farbe 0"), std::string::npos) << log;
    EXPECT_NE(log.find("Spieler 0: Art 4, Team 1, Farbe 3"), std::string::npos) << log;
    // A skirmish runs at the speed of the gameplay options (the settings' default here).
    EXPECT_NE(log.find("Spielgeschwindigkeit 14"), std::string::npos) << log;
    // The start lists every page; "GetDialog" is the page being opened.
    EXPECT_NE(log.find("GetDialog: GAMEEND_DEFEAT"), std::string::npos) << log;
    EXPECT_EQ(log.find("GetDialog: GAMEEND_VICTORY"), std::string::npos) << log;
    const Picture shot = ReadBmp(folder.Absolute() / "defeat.bmp");
    ASSERT_GT(shot.width, 0);
    // The page's frame (dark brown) stands around its button row.
    size_t frame = 0, all = 0;
    for (int y = 660 * shot.height / 1024; y < 700 * shot.height / 1024; ++y)
        for (int x = 460 * shot.width / 1280; x < 820 * shot.width / 1280; ++x, ++all) {
            const uint8_t* c = shot.At(x, y);
            frame += c[0] > c[2] + 8 && c[0] < 110 && c[1] < 90 && c[2] < 70 ? 1 : 0;
        }
    EXPECT_GT(all ? double(frame) / double(all) : 0.0, 0.5);
}
