// Games on random maps without the program: the seed a seed text gives, the tool's options for
// a random map, and a game on one saved, loaded and recorded. The savegame and the record carry
// only the map's description, so each makes the map again.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "DemoDataFolder.h"
#include "SimRun.h"
#include "ai/KIControl.h"
#include "ai/KIEngine.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "game/GameSavegame.h"
#include "game/LevelInfo.h"
#include "game/RandomMapStart.h"
#include "support/SimRunTool.h"
#include "support/TestLabels.h"

namespace {

// Gives the names, without their folder, of the files in "savegame" that begin with the prefix;
// rfind from position 0 is a starts-with test. The folder is looked for in the current directory,
// and a missing one gives an empty list instead of the exception directory_iterator would throw.
std::vector<std::string> GeneratedLevelFiles()
{
    std::vector<std::string> files;
    if (std::filesystem::is_directory("savegame"))
        for (const auto& entry : std::filesystem::directory_iterator("savegame"))
            if (entry.path().filename().string().rfind("zufallskarte_", 0) == 0)
                files.push_back(entry.path().filename().string());
    return files;
}

} // namespace

// Places count from 1, so "ab" gives 97 + 196 = 293, and "abc" cut to two characters gives the
// same. "11" and "21" give 147 and 148. The 0xFFFF case gives 196605, which holds only if codes
// are taken as unsigned 16-bit numbers.
TEST(RandomMapGames, TheSeedIsEachCodeOfTheSeedTextTimesItsPlace)
{
    struct Case {
        std::u16string text;
        size_t length;
        int32_t seed;
    } cases[] = {
        {u"", 40, 0},
        {u"ab", 40, 97 * 1 + 98 * 2},
        {u"11", 40, 49 + 49 * 2},
        {u"21", 40, 50 + 49 * 2},
        // The name's array ends the text even without a zero.
        {u"abc", 2, 97 * 1 + 98 * 2},
        {u"\xFFFF\xFFFF", 40, 0xFFFF * 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        EXPECT_EQ(RandomMapSeedOfText(c.text.c_str(), c.length), c.seed);
    }
    // A null text counts like an empty one, whatever length comes with it.
    EXPECT_EQ(RandomMapSeedOfText(nullptr, 40), 0);
}

TEST(RandomMapGames, TheToolsRandomMapIsASeedTextASizePlayersAndThreeOptionRows)
{
    // Each refused case breaks one rule: the size goes from 0 to 2, the players from 2 to 8, there
    // are exactly three rows and none is negative, and a seed text of 40 characters is too long.
    // An empty seed text is allowed.
    struct Case {
        std::vector<std::string> args;
        bool ok;
    } cases[] = {
        {{"--random-map", "44", "0", "2", "0,1,0"}, true},
        {{"--random-map", "", "2", "8", "2,0,0"}, true},
        {{"--random-map", "44", "3", "2", "0,0,0"}, false},
        {{"--random-map", "44", "0", "1", "0,0,0"}, false},
        {{"--random-map", "44", "0", "9", "0,0,0"}, false},
        {{"--random-map", "44", "0", "2", "0,0"}, false},
        {{"--random-map", "44", "0", "2", "0,0,-1"}, false},
        {{"--random-map", "44", "0", "2"}, false},
        {{"--random-map", std::string(40, '7'), "0", "2", "0,0,0"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<std::string> args = c.args;
        // The steps are added to all cases alike, so a refusal comes from the map's own arguments.
        // In the case without rows, "--steps" lands where the rows should stand.
        args.insert(args.end(), {"--steps", "10"});
        SimRunOptions options;
        std::string error;
        EXPECT_EQ(ParseSimRunOptions(args, options, error), c.ok) << error;
    }
    SimRunOptions options;
    std::string error;
    ASSERT_TRUE(ParseSimRunOptions({"--random-map", "44", "1", "3", "2,1,0", "--steps", "1"}, options, error)) << error;
    ASSERT_TRUE(options.randomMap);
    // The seed text travels as the level's name. The rows "2,1,0" fill terrain, landscape and
    // daytime in that order, and being three different numbers they would show a mix-up.
    const LevelInfo& level = options.randomLevel;
    EXPECT_EQ(level.LevelType, LEVELTYPE_RANDOM);
    EXPECT_EQ(std::u16string(level.LevelName), u"44");
    EXPECT_EQ(level.MapSize, 1);
    EXPECT_EQ(level.SpielerCount, 3);
    EXPECT_EQ(level.RandomTerrain, 2);
    EXPECT_EQ(level.RandomLandscape, 1);
    EXPECT_EQ(level.RandomDaytime, 0);
}

TEST(RandomMapGames, ASavedGameOnARandomMapLoadsOnTheSameMapAndGoesOnAlike)
{
    DemoDataFolder folder("random_map_compare_load");
    SimRunOptions options;
    std::string error;
    // The game is saved at step 400 and compared up to step 700, so the loaded game has 300 steps
    // in which to drift away from the other one.
    ASSERT_TRUE(ParseSimRunOptions({"--random-map", "31", "0", "2", "1,0,0", "--ai", "0,1", "--seed", "5", "--steps",
                                    "700", "--compare-load", "400"},
                                   options, error))
        << error;
    std::ostringstream out;
    // This call also leaves compare.sav behind, which the rest of the test reads and loads.
    EXPECT_EQ(CSimRun::RunCompareLoad(options, "compare.sav", out), 0) << out.str();
    EXPECT_EQ(out.str(), "same to step 700\n");
    std::string text;
    ASSERT_TRUE(CGameSavegame::ReadText("compare.sav", text));
    // The description, not the files: the seed text "31" and the level type of a random map.
    EXPECT_NE(text.find("<LevelType>1</>"), std::string::npos) << text.substr(0, 2000);

    // With the generated files gone the savegame still loads: it makes them again.
    const std::vector<std::string> made = GeneratedLevelFiles();
    // The list must hold something, or the removal below would remove nothing. It is also the list
    // expected after the load.
    ASSERT_FALSE(made.empty());
    for (const std::string& file : made)
        std::filesystem::remove(std::filesystem::path("savegame") / file);
    SimRunOptions loadOptions;
    // No map is named here, so the description can come from the savegame alone. The run ends ten
    // steps past the saved one.
    ASSERT_TRUE(ParseSimRunOptions({"--load", "compare.sav", "--steps", "410"}, loadOptions, error)) << error;
    CSimRun loaded;
    ASSERT_TRUE(loaded.Start(loadOptions));
    // Checked before the first step: the files must be back as soon as Start returns.
    EXPECT_EQ(GeneratedLevelFiles(), made);
    std::ostringstream steps;
    EXPECT_TRUE(loaded.Run(steps));
    EXPECT_EQ(loaded.GetStep(), 410);
}

TEST(RandomMapGames, ARecordOfARandomMapGamePlaysBackOnTheMapItsHeaderDescribes)
{
    DemoDataFolder folder("random_map_record");
    SimRunOptions options;
    std::string error;
    // The seed text may be a word: by the rule of the first test "record" gives 2227. The random
    // commands have a seed of their own, 9, and are written to game.rec.
    ASSERT_TRUE(ParseSimRunOptions({"--random-map", "record", "0", "3", "2,0,0", "--random-commands", "9", "game.rec",
                                    "--steps", "300"},
                                   options, error))
        << error;
    std::ostringstream recorded;
    {
        // The block destroys the recording run before game.rec is read.
        CSimRun run;
        ASSERT_TRUE(run.Start(options));
        ASSERT_TRUE(run.Run(recorded));
    }
    RecordedGame header;
    ASSERT_TRUE(ReadRecordHeader("game.rec", header));
    EXPECT_EQ(header.level.LevelType, LEVELTYPE_RANDOM);
    EXPECT_EQ(std::u16string(header.level.LevelName), u"record");
    EXPECT_EQ(header.level.SpielerCount, 3);

    // No level named: the record's header makes the map.
    SimRunOptions playback;
    // No random commands are asked for here, so those of the playback have to come from the
    // record.
    ASSERT_TRUE(ParseSimRunOptions({"--record", "game.rec", "--steps", "300"}, playback, error)) << error;
    CSimRun replay;
    ASSERT_TRUE(replay.Start(playback));
    std::ostringstream replayed;
    ASSERT_TRUE(replay.Run(replayed));
    // Two empty outputs would be equal too, so the comparison needs this check first.
    EXPECT_FALSE(recorded.str().empty());
    EXPECT_EQ(replayed.str(), recorded.str());
}

// One map of each landscape (scripts/randommap-skirmish runs more): the two computer players
// fight it out until the rules name a winner.
KORVANTH_LONG_TEST(RandomMapGames, ComputerPlayersOnAGeneratedMapFightItOutToAWinner);
TEST(RandomMapGames, ComputerPlayersOnAGeneratedMapFightItOutToAWinner)
{
    // The landscape is just a label for the trace. What differs for the generator is the first
    // number of the rows, the terrain, together with the seed text, which also serves as the
    // game's seed.
    struct Case {
        const char* landscape;
        const char* seedText;
        const char* rows;
    } cases[] = {
        {"river valley", "1", "0,1,0"},
        {"highlands", "6", "1,0,0"},
        {"lakes", "3", "2,1,0"},
    };
    // Played by the tool, CI's optimised one where it names it; only the end line is printed.
    DemoDataFolder folder("random_map_skirmish");
    const std::string here = std::filesystem::current_path().string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.landscape);
        int status = -1;
        // The tool runs as a process of its own, and both paths are quoted for the shell because
        // they may hold spaces. At 20 steps a second, 72000 steps are an hour of game time for a
        // winner to be found.
        const std::string text =
            ReadCommand("cd '" + here + "' && '" + SimRunTool() + "' --random-map " + c.seedText + " 1 2 " + c.rows +
                            " --ai 0,1 --seed " + c.seedText + " --steps 72000 --report-every 0 2>/dev/null",
                        &status);
        EXPECT_EQ(status, 0) << text;
        int step = 0, winner = -1;
        // Both numbers must be read from the start of the output. If they are not, winner keeps
        // its -1 and the next check fails as well.
        EXPECT_EQ(std::sscanf(text.c_str(), "end step %d winner %d", &step, &winner), 2) << text;
        EXPECT_GE(winner, 0) << text;
    }
}

// A computer player whose keep and house are gone makes the map's centre its home, on a map of
// any size: the start markers gave each player its start objects first.
TEST(RandomMapGames, AComputerPlayerWithoutKeepOrHouseMakesTheCentreOfAMapOfAnySizeItsHome)
{
    constexpr GUID kKeep = 5202, kHouse = 5201;
    // Keys in the computer player's value table under which it stores the cell of its home.
    constexpr int32_t kKeyHomeX = 10, kKeyHomeZ = 11;
    constexpr int32_t kHomeless = 1;
    DemoDataFolder folder("random_map_home");
    // The smallest and the largest size the tool accepts.
    for (const char* size : {"0", "2"}) {
        SCOPED_TRACE(std::string("size ") + size);
        SimRunOptions options;
        std::string error;
        ASSERT_TRUE(ParseSimRunOptions({"--random-map", "7", size, "2", "0,0,0", "--ai", "0,1", "--seed", "7", "--steps",
                                        "400"},
                                       options, error))
            << error;
        CSimRun run;
        ASSERT_TRUE(run.Start(options));
        CGameEngine& game = *run.GetGame();
        CHandleManager& hm = *game.GetHandleManager();
        int32_t removed = 0;
        // The loop goes by slot number and not along the chain of HIDs, so deleting a handle does
        // not take away the way to the next one. Empty slots give null. Player 1 alone loses its
        // buildings; player 0 keeps them.
        for (int32_t player = 0; player < 2; ++player)
            for (int32_t slot = 0; slot < hm.Registry().GetCapacity(player); ++slot)
                if (const CHandle* h = hm.Registry().InSlot(player, slot))
                    if (h->GetTypeGUID() == kKeep || h->GetTypeGUID() == kHouse) {
                        if (player == kHomeless) {
                            hm.DeleteHandle(h->GetHID());
                            ++removed;
                        }
                    }
        EXPECT_EQ(removed, 2) << "the marker's keep and house";
        int32_t homeX = -1, homeZ = -1;
        // Ends at the first step at which both coordinates are there, or at step 400 without a
        // home. The engine and its values are looked up anew after each step, since either may
        // still be missing; -1 stands for that.
        while (run.GetStep() < 400 && (homeX < 0 || homeZ < 0)) {
            run.Step();
            CKIEngine* ai = game.GetKIEngine()->GetEngine(kHomeless);
            const int32_t* x = ai ? ai->GetValues().Lookup(kKeyHomeX) : nullptr;
            const int32_t* z = ai ? ai->GetValues().Lookup(kKeyHomeZ) : nullptr;
            homeX = x ? *x : -1;
            homeZ = z ? *z : -1;
        }
        ASSERT_GE(homeZ, 0) << "no home by step " << run.GetStep();
        // On a map 128 cells wide the centre would be 64, and a home fixed at 64 would pass for
        // it. Another width makes the next two checks depend on the real size.
        EXPECT_NE(hm.GetLevelXSize(), 128);
        EXPECT_EQ(homeX, hm.GetLevelXSize() / 2);
        EXPECT_EQ(homeZ, hm.GetLevelZSize() / 2);
    }
}
