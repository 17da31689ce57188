#include <gtest/gtest.h>

#include <vector>

#include "app/FrameLimiter.h"

namespace {

// A clock that only moves when told: the pass's work and each sleep advance it.
class FakeClock : public CFrameClock {
public:
    double now = 1000.0;
    double sleepLength = 1.0;
    std::vector<int> sleeps;
    double NowMs() override { return now; }
    void SleepMs(int ms) override
    {
        sleeps.push_back(ms);
        now += sleepLength;
    }
};

struct PaceCase {
    double workMs;
    double sleepLength;
    int expectedSleeps;
};

}  // namespace

TEST(FrameLimiter, SleepsTheRestOfTheFrameInSteps)
{
    const PaceCase cases[] = {
        {16.0, 1.0, 0},       // 0.67 ms left: below one step, no wait at all
        {15.666667, 1.0, 0},  // just under one step left
        {15.0, 1.0, 1},       // 1.67 left: one step, then 0.67 < 1 stops
        {10.0, 1.0, 6},       // 6.67 left: six steps, never past the frame
        {0.0, 1.0, 16},
        {10.0, 1.1, 6},       // slow sleeps: stops when the next would overshoot
        {13.0, 1.5, 2},       // 3.67 left: 2.17, 0.67 < 1.5 stops
        {40.0, 1.0, 0},       // a long pass never waits
    };
    for (const PaceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "work " << c.workMs << " ms, sleep " << c.sleepLength);
        FakeClock clock;
        clock.sleepLength = c.sleepLength;
        CFrameLimiter limiter(clock);
        limiter.BeginPass();
        clock.now += c.workMs;
        int sleeps = limiter.EndPass();
        EXPECT_EQ(sleeps, c.expectedSleeps) << "work " << c.workMs << " sleep " << c.sleepLength;
        EXPECT_EQ((int)clock.sleeps.size(), c.expectedSleeps);
        for (int ms : clock.sleeps)
            EXPECT_EQ(ms, 1);
        // A pass ends at or before the frame length unless its work alone took longer.
        double total = c.workMs + sleeps * c.sleepLength;
        if (c.workMs < CFrameLimiter::FRAME_MS) {
            EXPECT_LE(total, CFrameLimiter::FRAME_MS + 1e-9) << "work " << c.workMs;
        }
    }
}

TEST(FrameLimiter, EachPassMeasuredFromItsOwnStart)
{
    FakeClock clock;
    CFrameLimiter limiter(clock);
    for (int pass = 0; pass < 3; ++pass) {
        limiter.BeginPass();
        clock.now += 12.0;
        EXPECT_EQ(limiter.EndPass(), 4);
        EXPECT_DOUBLE_EQ(limiter.GetLastWorkMs(), 12.0);
    }
}
