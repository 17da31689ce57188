// Two blocks of 100 soldiers on the demo level, each soldier ordered singly to the mirrored
// place in the other block: both blocks walk through each other. Every unit must arrive, no
// pair may overlap and no unit with an order may stand still for long, and every position of
// every step is the same in two runs and on every compiler (the recorded trace hash).
#include "CrowdCrossing.h"
#include "LevelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr const char* kCrossingLevel = "data/levels/multiplayer/riverford.lvl";
constexpr int32_t kPerSide = 100;
// West of the river, north of the camp: 40 cells from block to block.
constexpr crowd::Block kWestBlock{4, 104, 10};
constexpr crowd::Block kEastBlock{44, 104, 10};
constexpr int32_t kStepLimit = 1500;
// The bounds of the test.
constexpr int32_t kOverlapBound = 10;
constexpr int32_t kStillBound = 30;
// Positions of every unit at every step, as both compilers give them.
constexpr uint64_t kTraceHashAtOnce = 0xb750b0827754629bull;

crowd::Stats RunCrossing(int32_t delay)
{
    GameFolder folder{"crowd_crossing"};
    EXPECT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    CGameEngine engine;
    bool opened = false;
    LoadWholeLevel(engine, kCrossingLevel, &opened);
    EXPECT_TRUE(opened);
    crowd::Crossing crossing(engine);
    EXPECT_TRUE(crossing.SetUp(kPerSide, kWestBlock, kEastBlock));
    crossing.SetDelay(delay);
    return crossing.Run(kStepLimit, true);
}

TEST(CrowdCrossing, TwoBlocksPassThroughEachOtherAndEveryUnitArrives)
{
    struct Case {
        const char* name;
        int32_t delay;  // steps before the east block gets its orders
        uint64_t traceHash;
    };
    const Case cases[] = {
        {"both blocks at once", 0, kTraceHashAtOnce},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const crowd::Stats first = RunCrossing(c.delay);
        std::printf("crossing (%s): %d units, %d arrived after %d steps; longest overlap %d steps (%d pair-steps), "
                    "longest stand with an order %d steps; trace hash 0x%016llx\n",
                    c.name, first.units, first.arrived, first.steps, first.longestOverlap, first.overlapSteps,
                    first.longestStill, static_cast<unsigned long long>(first.traceHash));
        EXPECT_EQ(first.units, 2 * kPerSide);
        EXPECT_EQ(first.arrived, first.units);
        EXPECT_LE(first.longestOverlap, kOverlapBound);
        EXPECT_LE(first.longestStill, kStillBound);

        const crowd::Stats second = RunCrossing(c.delay);
        EXPECT_EQ(second.traceHash, first.traceHash) << "two runs walked differently";
        EXPECT_EQ(second.steps, first.steps);
        EXPECT_EQ(first.traceHash, c.traceHash) << "the recorded trace (the same on GCC and Clang) changed";
    }
}

} // namespace
