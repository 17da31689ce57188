#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/MainControlFrameClock.h"

namespace {

struct SecondCase {
    const char* name;
    int32_t start;  // the clock at the first frame
    std::vector<int> frameMs;  // the time each frame took, in order
    int expectedRate;          // frames of the first full second
    float expectedMs;          // their mean frame time
    size_t secondEndsAt;       // index of the frame that closes the first second
};

}  // namespace

TEST(MainControlFrameClock, CountsTheFramesOfEachFullSecond)
{
    const SecondCase cases[] = {
        // The first frame starts the clock: it took no time and counts in its second.
        {"steady 100 ms", 0, {0, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100}, 11, 1000.0f / 11.0f, 10},
        {"uneven", 5000, {0, 400, 599, 1}, 4, 250.0f, 3},
        {"one long frame", 0, {0, 1500}, 2, 750.0f, 1},
    };
    for (const SecondCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMainControlFrameClock clock;
        int32_t at = c.start;
        for (size_t i = 0; i < c.frameMs.size(); ++i) {
            at += c.frameMs[i];
            const int elapsed = clock.BeginFrame(at);
            EXPECT_EQ(elapsed, c.frameMs[i]) << "frame " << i;
            const bool secondDone = clock.EndFrame(elapsed, at);
            EXPECT_EQ(secondDone, i == c.secondEndsAt) << "frame " << i;
            EXPECT_EQ(clock.GetFrameCount(), i + 1);
            EXPECT_EQ(clock.GetFrameRate(), i < c.secondEndsAt ? 0 : c.expectedRate) << "frame " << i;
        }
        EXPECT_FLOAT_EQ(clock.GetFrameMs(), c.expectedMs);
    }
}

TEST(MainControlFrameClock, TheNextSecondCountsOnlyItsOwnFrames)
{
    CMainControlFrameClock clock;
    int32_t now = 0;
    clock.EndFrame(clock.BeginFrame(now), now);
    for (int i = 0; i < 4; ++i) {  // 250 ms frames: the first second closes at 1000
        now += 250;
        clock.EndFrame(clock.BeginFrame(now), now);
    }
    ASSERT_EQ(clock.GetFrameRate(), 5);
    for (int i = 0; i < 2; ++i) {  // 500 ms frames: the second closes at 2000 with two frames
        now += 500;
        clock.EndFrame(clock.BeginFrame(now), now);
    }
    EXPECT_EQ(clock.GetFrameRate(), 2);
    EXPECT_FLOAT_EQ(clock.GetFrameMs(), 500.0f);
}
