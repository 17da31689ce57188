// Skirmishes of two computer players saved and loaded beside the running game: the loaded one
// goes on like the uninterrupted one, to the last member of its savegame. Each row is a seed and
// a step of saving at which a loaded game once went its own way.
#include "DemoDataFolder.h"
#include "SimRun.h"
#include "support/TestLabels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

KORVANTH_LONG_TEST(SkirmishLoad, ALoadedSkirmishGoesOnLikeTheUninterruptedOne);
TEST(SkirmishLoad, ALoadedSkirmishGoesOnLikeTheUninterruptedOne)
{
    struct Case {
        const char* name;
        int32_t seed;
        int32_t saveAt;
        int32_t steps;
    };
    const Case cases[] = {
        // The worker pool shared out its workers again on the first tick after the load.
        {"workers shared out again", 4, 2345, 2350},
        // An object made after the load took an emptied slot's first generation, not its next.
        {"a reused slot's generation", 2, 2000, 2130},
        {"a reused slot's generation in the battle", 8, 5000, 5400},
    };
    DemoDataFolder folder("skirmish_load");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimRunOptions options;
        std::string error;
        ASSERT_TRUE(ParseSimRunOptions({"--level", "riverford", "--ai", "0,1", "--seed", std::to_string(c.seed), "--steps",
                                        std::to_string(c.steps), "--compare-load", std::to_string(c.saveAt)},
                                       options, error))
            << error;
        std::ostringstream out;
        EXPECT_EQ(CSimRun::RunCompareLoad(options, "compare.sav", out), 0) << out.str();
        EXPECT_EQ(out.str(), "same to step " + std::to_string(c.steps) + "\n");
    }
}

KORVANTH_LONG_TEST(SkirmishLoad, ASavedSkirmishEndsWhereTheUninterruptedOneEnds);
TEST(SkirmishLoad, ASavedSkirmishEndsWhereTheUninterruptedOneEnds)
{
    // Seed 19 is decided at step 28548, long before the steps asked for run out.
    constexpr int32_t kSeed = 19, kSaveAt = 28500, kEnd = 28548;
    DemoDataFolder folder("skirmish_load_end");
    SimRunOptions options;
    std::string error;
    ASSERT_TRUE(ParseSimRunOptions({"--level", "riverford", "--ai", "0,1", "--seed", std::to_string(kSeed), "--steps",
                                    "72000", "--compare-load", std::to_string(kSaveAt)},
                                   options, error))
        << error;
    std::ostringstream compared;
    EXPECT_EQ(CSimRun::RunCompareLoad(options, "compare.sav", compared), 0) << compared.str();
    EXPECT_EQ(compared.str(), "same to step " + std::to_string(kEnd) + "\n") << "the comparison stops at the end";

    // The savegame alone (the comparison's, written at the step it was asked for), without
    // naming the computer players again: they play on, and the rules end the game at the same
    // step with the same winner.
    ASSERT_TRUE(std::filesystem::exists("compare.sav"));
    SimRunOptions loadOptions;
    ASSERT_TRUE(ParseSimRunOptions({"--load", "compare.sav", "--steps", "72000"}, loadOptions, error)) << error;
    CSimRun loaded;
    ASSERT_TRUE(loaded.Start(loadOptions));
    std::ostringstream out;
    ASSERT_TRUE(loaded.Run(out));
    const std::string text = out.str();
    EXPECT_NE(text.find("end step " + std::to_string(kEnd) + " winner "), std::string::npos)
        << text.substr(text.size() > 200 ? text.size() - 200 : 0);
}
