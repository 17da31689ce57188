// Paced time: within a pass the tick count and the millisecond time stand still, each pass
// moves both on by exactly the pass length, and switching it off gives the wall clock back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "core/Clock.h"

namespace {

struct PacedClockOff {
    ~PacedClockOff() { CClock::SetPassLength(0); }
};

}  // namespace

TEST(PacedClock, PassesMoveTheTimeOnByTheirLengthAndNothingElseDoes)
{
    PacedClockOff off;
    struct Row {
        int passMs;
        int passes;
    };
    for (const Row row : {Row{17, 1}, Row{17, 60}, Row{100, 7}}) {
        SCOPED_TRACE(row.passMs);
        CClock::SetPassLength(row.passMs);
        EXPECT_EQ(CClock::GetPassLength(), row.passMs);
        const uint32_t tick = CClock::GetTickCount();
        const int32_t ms = CClock::GetTimeMs();
        // Real time passing within a pass is not the game's.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(CClock::GetTickCount(), tick);
        EXPECT_EQ(CClock::GetTimeMs(), ms);
        for (int i = 0; i < row.passes; ++i)
            CClock::EndPass();
        EXPECT_EQ(CClock::GetTickCount() - tick, uint32_t(row.passMs * row.passes));
        EXPECT_EQ(CClock::GetTimeMs() - ms, row.passMs * row.passes);
    }
}

TEST(PacedClock, SwitchedOnItGoesOnFromTheWallClockAndSwitchedOffItFollowsItAgain)
{
    PacedClockOff off;
    const uint32_t before = CClock::GetTickCount();
    CClock::SetPassLength(17);
    const uint32_t paced = CClock::GetTickCount();
    EXPECT_GE(paced, before) << "no difference across the switch goes backwards";
    EXPECT_LT(paced - before, 1000u);
    CClock::SetPassLength(0);
    EXPECT_EQ(CClock::GetPassLength(), 0);
    const uint32_t wall = CClock::GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_GE(CClock::GetTickCount() - wall, 25u);
}
