// The game step's measured parts: each scope counts only its own time, nothing is counted while
// measuring is off, and a take starts the counters again.
#include <gtest/gtest.h>

#include <thread>

#include "core/MeasuredGameTimes.h"

namespace {

double s_Now = 0.0;
double FakeMs() { return s_Now; }

struct MeasuredOn {
    MeasuredOn()
    {
        s_Now = 0.0;
        SetGameTimesMeasured(true, FakeMs);
    }
    ~MeasuredOn() { SetGameTimesMeasured(false); }
};

}  // namespace

TEST(MeasuredGameTimes, AScopeInsideAnotherIsKeptOutOfTheEnclosingPart)
{
    const MeasuredOn on;
    {
        const CMeasuredGameTimeScope walk(MEASURED_PTTOPT);
        s_Now += 2.0;
        {
            const CMeasuredGameTimeScope plan(MEASURED_PATHPLANNER);
            s_Now += 5.0;
            {
                // The same part again, deeper: still counted once.
                const CMeasuredGameTimeScope again(MEASURED_PTTOPT);
                s_Now += 1.0;
            }
        }
        s_Now += 3.0;
    }
    {
        const CMeasuredGameTimeScope fog(MEASURED_FOG);
        s_Now += 4.0;
        const CMeasuredGameTimeScope transfer(MEASURED_FOG_TRANSFER);
        s_Now += 0.5;
    }
    const MeasuredGameTimes times = TakeGameTimes();
    EXPECT_FLOAT_EQ(times[MEASURED_PTTOPT], 2.0f + 3.0f + 1.0f);
    EXPECT_FLOAT_EQ(times[MEASURED_PATHPLANNER], 5.0f);
    EXPECT_FLOAT_EQ(times[MEASURED_FOG], 4.0f);
    EXPECT_FLOAT_EQ(times[MEASURED_FOG_TRANSFER], 0.5f);
    EXPECT_FLOAT_EQ(times[MEASURED_ATTACK_SEARCH], 0.0f);
    // Taken: the next frame starts from nothing.
    EXPECT_FLOAT_EQ(TakeGameTimes()[MEASURED_PTTOPT], 0.0f);
}

TEST(MeasuredGameTimes, NothingIsCountedWhileOffNorOnAnotherThread)
{
    s_Now = 0.0;
    SetGameTimesMeasured(false);
    {
        const CMeasuredGameTimeScope walk(MEASURED_PTTOPT);
        s_Now += 7.0;
    }
    SetGameTimesMeasured(true, FakeMs);
    EXPECT_FLOAT_EQ(TakeGameTimes()[MEASURED_PTTOPT], 0.0f);
    std::thread other([] {
        EXPECT_FALSE(AreGameTimesMeasured());
        const CMeasuredGameTimeScope search(MEASURED_ATTACK_SEARCH);
    });
    other.join();
    {
        // Switched off inside a scope: the counters stay empty, the outer scope still closes.
        const CMeasuredGameTimeScope search(MEASURED_ATTACK_SEARCH);
        s_Now += 1.0;
        SetGameTimesMeasured(false);
    }
    EXPECT_FLOAT_EQ(TakeGameTimes()[MEASURED_ATTACK_SEARCH], 0.0f);
    SetGameTimesMeasured(true, FakeMs);
    {
        const CMeasuredGameTimeScope search(MEASURED_ATTACK_SEARCH);
        s_Now += 1.5;
    }
    EXPECT_FLOAT_EQ(TakeGameTimes()[MEASURED_ATTACK_SEARCH], 1.5f);
    SetGameTimesMeasured(false);
}
