// The demo random maps: the same seed and options give the same level files on every machine
// and compiler (the hashes are committed; scripts/randommap-check holds the GCC and the Clang
// tool to the same file), and the menu's script finds each landscape by its option.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/GameFolder.h"
#include "support/HeadlessModels.h"
#include "support/LogCapture.h"
#include "world/randommap/RandomMapLevel.h"

namespace {

struct HashRow {
    std::string script;
    int32_t size = 0, players = 0, seed = 0;
    std::string defines;
    std::string hash;
};

// Reads one row per line, skipping empty lines and those that start with '#'. A file that cannot
// be opened gives no rows, which the test's check of the row count turns into a failure.
std::vector<HashRow> CommittedHashes()
{
    std::ifstream in(std::string(KORVANTH_TEST_DATA) + "/randommap/hashes.txt");
    std::vector<HashRow> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        // Fields are split at white space, so the defines must be one word joined by commas. A row
        // without defines holds "-", because a field left out would move the hash into its place.
        std::istringstream fields(line);
        HashRow row;
        fields >> row.script >> row.size >> row.players >> row.seed >> row.defines >> row.hash;
        if (row.defines == "-")
            row.defines.clear();
        rows.push_back(row);
    }
    return rows;
}

// Always 16 lower-case digits with leading zeros, since the result is compared as text with the
// committed hash. The buffer has room for these and the closing zero.
std::string Hex(uint64_t v)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

} // namespace

TEST(RandomMapDemoScripts, TenSeedsOfEachScriptGiveTheCommittedLevelFiles)
{
    GameFolder folder("RandomMapDemoHashes");
    ASSERT_TRUE(folder.HasArchive());
    HeadlessModels models;
    const std::vector<HashRow> rows = CommittedHashes();
    // Without this check, a missing or shortened hash file would let the loop below pass after
    // comparing little or nothing.
    ASSERT_EQ(rows.size(), 30u);
    for (const HashRow& row : rows) {
        RandomMapRequest request;
        request.script = "data/randommapscripts/" + row.script + ".rnd";
        request.size = row.size;
        request.players = row.players;
        request.seed = row.seed;
        request.defines = row.defines;
        const RandomMapResult result = GenerateRandomMapLevel(request, &models.service);
        ASSERT_TRUE(result.ok) << row.script << " " << row.seed;
        EXPECT_EQ(Hex(result.hash), row.hash) << row.script << " seed " << row.seed;
    }
}

TEST(RandomMapDemoScripts, TheMenusScriptChoosesTheLandscapeByItsFirstOption)
{
    GameFolder folder("RandomMapDemoMenu");
    ASSERT_TRUE(folder.HasArchive());
    HeadlessModels models;
    for (const char* name : {"flusstal", "hochland", "seen"}) {
        RandomMapRequest direct;
        direct.script = std::string("data/randommapscripts/") + name + ".rnd";
        direct.seed = 4;
        direct.defines = "LAND_GREEN,DAY_NOON";
        // A copy, so that seed, size and players are the same in both requests. Only the script
        // and the added landscape option differ.
        RandomMapRequest menu = direct;
        menu.script = RANDOM_MAP_SCRIPT;
        std::string option = std::string("MAP_") + name;
        // For "flusstal" the option becomes "MAP_FLUSSTAL". The cast to unsigned char is needed
        // because toupper is undefined for negative values other than EOF.
        for (char& c : option)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        menu.defines = option + "," + direct.defines;
        const RandomMapResult a = GenerateRandomMapLevel(direct, &models.service);
        const RandomMapResult b = GenerateRandomMapLevel(menu, &models.service);
        // Both results are checked before their files are compared. The comparison then starts at
        // index 2, which leaves out the first two files.
        ASSERT_TRUE(a.ok && b.ok) << name;
        // The description line names script and options; the map itself is the same.
        for (size_t f = 2; f < a.files.size(); ++f)
            EXPECT_EQ(a.files[f].bytes, b.files[f].bytes) << name << a.files[f].extension;
        // Keeps two equally empty maps from passing as a match.
        EXPECT_GT(b.map->Objects().size(), 20u) << name;
    }
}

TEST(RandomMapDemoScripts, AMissingScriptFailsTheGeneration)
{
    GameFolder folder("RandomMapDemoMissing");
    LogCapture log;
    RandomMapRequest request;
    // No script of this name exists, so the result must say so through its ok flag and the log; no
    // exception is expected.
    request.script = "data/randommapscripts/keine.rnd";
    EXPECT_FALSE(GenerateRandomMapLevel(request, nullptr).ok);
    EXPECT_TRUE(log.Contains("error generate random map"));
    request.script = RANDOM_MAP_SCRIPT;
    request.size = 4096;
    EXPECT_FALSE(GenerateRandomMapLevel(request, nullptr).ok);
}
