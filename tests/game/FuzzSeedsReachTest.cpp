// The savegame and record fuzz targets are only worth their run time when their seeds get past
// the set-up to the readers they are named for: each seed here runs the target's own body.
// The harness names the source folder through the tests' path macro.
#include "support/TestPaths.h"
#include "harness/RecordPlayback.h"
#include "harness/SavegameLoad.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {
namespace fs = std::filesystem;

std::vector<fs::path> Seeds(const char* target)
{
    std::vector<fs::path> seeds;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(KORVANTH_SOURCE_DIR) / "fuzz/corpus" / target))
        seeds.push_back(entry.path());
    return seeds;
}

std::vector<uint8_t> Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(FuzzSeeds, EverySavegameSeedLoadsObjectsIntoTheGame)
{
    const std::vector<fs::path> seeds = Seeds("savegame_load");
    ASSERT_FALSE(seeds.empty());
    for (const fs::path& seed : seeds) {
        SCOPED_TRACE(seed.filename().string());
        const std::vector<uint8_t> bytes = Bytes(seed);
        const fuzzharness::SavegameReach reach = fuzzharness::LoadSavegame(bytes.data(), bytes.size());
        EXPECT_TRUE(reach.archiveRead);
        EXPECT_TRUE(reach.loaded);
        EXPECT_GT(reach.objects, 0) << "the handle manager's Serialize made no object";
    }
}

TEST(FuzzSeeds, RecordSeedsStartThePlayback)
{
    ScratchFolder scratch("fuzzseeds");
    const std::vector<fs::path> seeds = Seeds("record_playback");
    ASSERT_FALSE(seeds.empty());
    int playing = 0;
    for (const fs::path& seed : seeds) {
        SCOPED_TRACE(seed.filename().string());
        const std::vector<uint8_t> bytes = Bytes(seed);
        const fuzzharness::RecordReach reach =
            fuzzharness::PlayRecord(bytes.data(), bytes.size(), scratch.File("seed.rec"));
        EXPECT_TRUE(reach.headerRead);
        playing += reach.playing;
    }
    // Damaged seeds are there to be refused by the record check; the others must play.
    EXPECT_GE(playing, 2);
}

} // namespace
