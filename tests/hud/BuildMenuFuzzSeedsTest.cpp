// The build menu fuzz target is only worth its run time when its seeds get past the set-up to
// the reader: each seed runs the target's own body and must make the tabs and the entries its
// lines stand for (counted by hand from the seed files).
#include "support/TestPaths.h"

#include "harness/BuildMenu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

TEST(FuzzSeeds, BuildMenuSeedsMakeTabsAndEntriesForTheirNation)
{
    struct Case {
        const char* seed;
        int32_t tabs;
        int32_t entries;
    };
    // The demo menu has three tabs and, for each nation, its castle and two types each with a
    // shortcut; without a nation only the tabs. The heading seed: two tabs, headings with and
    // without a text, six buttons of one type in rows, a type without a button left out.
    const Case cases[] = {
        {"demo_none.ini", 3, 0},    {"demo_nation0.ini", 3, 5}, {"demo_nation1.ini", 3, 5},
        {"demo_nation2.ini", 3, 5}, {"headings_and_rows.ini", 2, 13},
    };
    const fs::path corpus = fs::path(KORVANTH_SOURCE_DIR) / "fuzz/corpus/build_menu";
    std::set<std::string> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        seen.insert(c.seed);
        std::ifstream in(corpus / c.seed, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        const fuzzharness::BuildMenuReach reach = fuzzharness::ReadBuildMenu(bytes.data(), bytes.size());
        EXPECT_EQ(reach.tabs, c.tabs);
        EXPECT_EQ(reach.entries, c.entries);
    }
    // Every seed of the corpus is in the table.
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus))
        EXPECT_TRUE(seen.count(entry.path().filename().string())) << entry.path();
}

} // namespace
