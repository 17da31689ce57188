// The real program plays a random map: a new skirmish, the level type "Zufallskarte", a
// landscape and a seed on the random-map page, the second slot a computer player, Start; the
// options make a map of the demo scripts, behind the random map's loading screen, that the game
// plays as its level, with land, water, the players' camps and their resources, and the same map
// korvanth-randommap makes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "RandomMapMenuClicks.h"
#include "support/GameFolder.h"
#include "support/HeadlessModels.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "game/RandomMapStart.h"
#include "world/randommap/RandomMapLevel.h"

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

struct RandomMapShares {
    double water = 0, rock = 0;
};

// The demo scripts' rock ground.
constexpr int32_t kRockTexture = 7002;

// Shares of the map's vertices under water and of its cells of rock.
RandomMapShares MapShares(const CRandomMapTerrain& terrain)
{
    RandomMapShares m;
    size_t under = 0;
    for (float h : terrain.Heights())
        under += h < terrain.Water().level ? 1 : 0;
    size_t rock = 0;
    for (int32_t texture : terrain.Textures())
        rock += texture == kRockTexture ? 1 : 0;
    m.water = terrain.Heights().empty() ? 0 : double(under) / double(terrain.Heights().size());
    m.rock = terrain.Textures().empty() ? 0 : double(rock) / double(terrain.Textures().size());
    return m;
}

} // namespace

TEST(RandomMapEndToEnd, ANewSkirmishOnARandomMapIsPlayedAgainstTheComputer)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    struct Row {
        const char* name;
        int terrain;
        const char* seed;
        const char* option;
        // What the played map holds of its landscape: the river of the valley, the rock of the
        // highlands, the lakes; the start view shows the camp's meadow in every one (the fog
        // hides what lies beyond).
        double RandomMapShares::*feature;
        double least;
    } rows[] = {
        {"flusstal", 0, "11", "MAP_FLUSSTAL", &RandomMapShares::water, 0.03},
        {"hochland", 1, "22", "MAP_HOCHLAND", &RandomMapShares::rock, 0.3},
        {"seen", 2, "33", "MAP_SEEN", &RandomMapShares::water, 0.3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder folder(std::string("random_map_game_") + row.name);
        LinkDemoData(folder.Absolute());
        folder.Write("Engine.ini", "INITFILE V1.0\nLOG_FILE 1\nSCREEN_FORMAT 1\nSCREEN_XSIZE " +
                                       std::to_string(kRandomMapWidth) + "\nSCREEN_YSIZE " +
                                       std::to_string(kRandomMapHeight) + "\n");
        const int p = kRandomMapStartPage;
        MenuInputScript s(kRandomMapWidth, kRandomMapHeight);
        ChooseRandomMapAgainstTheComputer(s, p, "ZUF", row.terrain, row.seed, kRandomMapWidth, kRandomMapHeight);
        s.At(p + 344, "waitlog 240 Versuche, LevelScript");
        s.At(p + 424, "screenshot game.bmp");
        s.At(p + 430, "quit");
        const int rc = RunRealGameScript(folder.Absolute(), s.Text(),
                                         OnlyScreenshotsDrawn({{}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}}),
                                         std::chrono::seconds(300));
        KeepShotsForALook(folder.Absolute(), "KORVANTH_KEEP_SHOTS", std::string("randommap_") + row.name + "_");
        ASSERT_GE(rc, 0) << "the game hung";
        const std::string log = RealGameLog(folder.Absolute());
        ASSERT_FALSE(log.empty());
        const std::string options = std::string(row.option) + ",LAND_GREEN,DAY_NOON";
        // The seed is the seed text's codes, each times its place.
        const std::u16string seedText(row.seed, row.seed + std::char_traits<char>::length(row.seed));
        const int32_t seed = RandomMapSeedOfText(seedText.c_str(), seedText.size());
        EXPECT_NE(log.find("Seed f\xC3\xBCr RandomMap: " + std::to_string(seed)), std::string::npos) << log;
        EXPECT_NE(log.find("Defines f\xC3\xBCr RandomMapScripts: " + options), std::string::npos) << log;
        EXPECT_NE(log.find("Startwert " + std::to_string(seed) + ", Optionen " + options), std::string::npos) << log;
        const size_t made = log.find("Zufallskarte erzeugt: savegame/zufallskarte_");
        ASSERT_NE(made, std::string::npos) << log;
        const std::string level = log.substr(made + 22, std::string("savegame/zufallskarte_0123456789abcdef.lvl").size());
        EXPECT_NE(log.find("Loading Level " + level), std::string::npos) << log;
        EXPECT_NE(log.find("Starte Multiplayer KI f\xC3\xBCr Spieler 1"), std::string::npos) << log;
        // A generated map's players start with the resource configuration's amounts.
        EXPECT_NE(log.find("Startressourcen der Stufe 0 f\xC3\xBCr alle Spieler"), std::string::npos) << log;
        EXPECT_TRUE(std::filesystem::exists(folder.Absolute() / (level.substr(0, level.size() - 4) + ".hlm"))) << level;
        {
            // The map the headless generator makes from the same choices is the one played.
            GameFolder headless(std::string("random_map_headless_") + row.name);
            HeadlessModels models;
            RandomMapRequest request;
            request.size = 1;  // the page's first size, "Mittel"
            request.players = 2;
            request.seed = seed;
            request.defines = options;
            const RandomMapResult map = GenerateRandomMapLevel(request, &models.service);
            ASSERT_TRUE(map.ok);
            char hash[20];
            std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(map.hash));
            EXPECT_EQ(level, std::string("savegame/zufallskarte_") + hash + ".lvl");
            const RandomMapShares m = MapShares(*map.terrain);
            EXPECT_GT(m.*row.feature, row.least) << "water " << m.water << " rock " << m.rock;
        }
        const Picture shot = ReadBmp(folder.Absolute() / "game.bmp");
        ASSERT_GT(shot.width, 0);
        const RandomMapColours c = CountRandomMapColours(shot);
        EXPECT_GT(c.green, 0.2) << "green " << c.green << " grey " << c.grey << " blue " << c.blue;
    }
}
