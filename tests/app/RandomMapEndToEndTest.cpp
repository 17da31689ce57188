// The real program plays a random map: a new skirmish, the level type "Zufallskarte", the
// second slot a computer player, Start; the set-up's options make a map of the demo scripts
// that the game starts as its level, with land, water, the players' camps and their resources.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"

namespace {

constexpr int kRandomMapWidth = 640;
constexpr int kRandomMapHeight = 480;
// The logo sequence takes 7.5 s; a pass lasts at least 1/60 s.
constexpr int kRandomMapStartPage = 470;

struct RandomMapColours {
    double green = 0, blue = 0, grey = 0;
};

// Shares of grass-like, water-like and rock-like pixels in the middle of the view.
RandomMapColours CountRandomMapColours(const Picture& shot)
{
    RandomMapColours c;
    size_t all = 0;
    for (int y = shot.height / 6; y < shot.height * 4 / 6; ++y)
        for (int x = shot.width / 8; x < shot.width * 7 / 8; ++x, ++all) {
            const uint8_t* p = shot.At(x, y);
            const int r = p[0], g = p[1], b = p[2];
            c.green += g > r + 10 && g > b + 10 ? 1 : 0;
            c.blue += b > r + 20 && b >= g ? 1 : 0;
            c.grey += std::abs(r - g) < 12 && std::abs(g - b) < 12 && r > 60 ? 1 : 0;
        }
    if (all) {
        c.green /= double(all);
        c.blue /= double(all);
        c.grey /= double(all);
    }
    return c;
}

} // namespace

TEST(RandomMapEndToEnd, ANewSkirmishOnARandomMapIsPlayedAgainstTheComputer)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("random_map_game");
    LinkDemoData(folder.Absolute());
    folder.Write("Engine.ini", "INITFILE V1.0\nLOG_FILE 1\nSCREEN_FORMAT 1\nSCREEN_XSIZE " + std::to_string(kRandomMapWidth) +
                                   "\nSCREEN_YSIZE " + std::to_string(kRandomMapHeight) + "\n");
    const int p = kRandomMapStartPage;
    MenuInputScript s(kRandomMapWidth, kRandomMapHeight);
    s.Click(p + 5, 640, 384);                      // single player: no profile yet
    s.Type(p + 40, "ZUF").Click(p + 46, 640, 326);  // name, create
    s.Click(p + 62, 533, 664);                     // ok
    s.Click(p + 102, 640, 364);                    // new skirmish
    s.Click(p + 142, 440, 216);                    // the level type's list
    s.At(p + 150, "screenshot leveltypes.bmp");
    s.Click(p + 156, 440, 290);                    // "Zufallskarte"
    s.At(p + 170, "screenshot setup.bmp");
    s.Click(p + 176, 215, 834);                    // next
    s.Click(p + 218, 218, 498);                    // the second slot's list
    s.Click(p + 230, 218, 562);                    // a computer player
    s.At(p + 240, "screenshot slots.bmp");
    s.Click(p + 244, 220, 834);                    // start
    s.At(p + 250, "waitlog 240 Versuche, LevelScript");
    s.At(p + 330, "screenshot game.bmp");
    s.At(p + 336, "quit");
    const int rc = RunRealGameScript(folder.Absolute(), s.Text(),
                                     OnlyScreenshotsDrawn({{}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}}),
                                     std::chrono::seconds(300));
    KeepShotsForALook(folder.Absolute(), "KORVANTH_KEEP_SHOTS", "randommap_");
    ASSERT_GE(rc, 0) << "the game hung";
    const std::string log = RealGameLog(folder.Absolute());
    ASSERT_FALSE(log.empty());
    const size_t made = log.find("Zufallskarte erzeugt: savegame/zufallskarte_");
    ASSERT_NE(made, std::string::npos) << log;
    const std::string level = log.substr(made + 22, std::string("savegame/zufallskarte_0123456789abcdef.lvl").size());
    EXPECT_NE(log.find("Optionen MAP_FLUSSTAL,LAND_GREEN,DAY_NOON"), std::string::npos) << log;
    EXPECT_NE(log.find("Loading Level " + level), std::string::npos) << log;
    EXPECT_NE(log.find("Starte Multiplayer KI f\xC3\xBCr Spieler 1"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(folder.Absolute() / (level.substr(0, level.size() - 4) + ".hlm"))) << level;
    const Picture shot = ReadBmp(folder.Absolute() / "game.bmp");
    ASSERT_GT(shot.width, 0);
    const RandomMapColours c = CountRandomMapColours(shot);
    EXPECT_GT(c.green, 0.2) << "the start view shows the player's land";
}
