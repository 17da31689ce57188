// Endurance of walking units with the demo endurance.ini: who may run, what running costs,
// how standing and walking units regenerate.
#include "WalkingTestWorld.h"

#include "core/DataLines.h"
#include "objects/CombatRules.h"
#include "objects/HandleValues.h"
#include "support/WalkingProbe.h"

#include <gtest/gtest.h>

using namespace walk_test;
using namespace walking;

namespace {
// These are the indices under which the unit's value set keeps hit points and endurance;
// SetFraction and GetFraction take them.
constexpr int32_t kHp = 14;
constexpr int32_t kEndurance = 28;

// ASSERT macros need a function that returns void. A failure in here ends only this helper, and
// the calling test runs on.
void ReadDemoEndurance(WalkingTestWorld& t)
{
    CDataLines lines(ReadDemoFile("data/gifcon/endurance.ini"));
    t.hm().Combat().Settings().ReadEnduranceLines(lines);
    // This shows that the file was really read. The running row of the regeneration test relies on
    // the same loss of 3.
    ASSERT_EQ(t.hm().Combat().Settings().GetEndurance(ENDURANCE_LOSS_RUN), 3);
}
} // namespace

TEST(WalkingEndurance, RunningNeedsHitPointsAndEndurance)
{
    struct Case {
        const char* name;
        int32_t hp;         // fraction 0..100000
        int32_t endurance;  // fraction 0..100000
        bool canRun;
    };
    // Each row lowers at most one of the two values and leaves the other full, so a refusal can be
    // put down to a single limit. Both limits are inclusive: 20000 may still run, 19999 may not.
    const Case cases[] = {
        {"fresh", 100000, 100000, true},
        {"hit points at the threshold (20 %)", 20000, 100000, true},
        {"hit points just below", 19999, 100000, false},
        {"endurance at the threshold (10 %)", 100000, 10000, true},
        {"endurance just below", 100000, 9999, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkingTestWorld t;
        ReadDemoEndurance(t);
        CHandle* soldier = t.Soldier(5, 5);
        soldier->GetValues().SetFraction(kHp, c.hp);
        soldier->GetValues().SetFraction(kEndurance, c.endurance);
        EXPECT_EQ(t.Walk(soldier).CanRun(), c.canRun);
    }
}

TEST(WalkingEndurance, RegenerationAndLossPerTick)
{
    struct Case {
        const char* name;
        bool moving;
        bool running;
        int32_t hp;
        int32_t change;  // of the endurance fraction (0..100000) in one tick; the maximum is 100
    };
    const Case cases[] = {
        // 5 x (50 x 100 / 100 - 50 + 100) = 500 at the scale 100000: 500 x 100000 / (100 x 100000)
        {"standing, full health", false, false, 100000, 5},
        {"walking, full health", true, false, 100000, 2},
        // 5 x (50 x 50 / 100 - 50 + 100) = 375: 3.75, truncated
        {"standing, half health", false, false, 50000, 3},
        // 3 at the scale 1000: 3 x 100000 / (100 x 1000)
        {"running", true, true, 100000, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkingTestWorld t;
        ReadDemoEndurance(t);
        CHandle* soldier = t.Soldier(5, 5);
        CPropPtToPtWalking& w = t.Walk(soldier);
        soldier->GetValues().SetFraction(kHp, c.hp);
        // Starting at half leaves room in both directions, so neither a gain nor a loss is cut off
        // at an end of the range.
        soldier->GetValues().SetFraction(kEndurance, 50000);
        // Status and running flag are set directly, without an order, so no path is involved in
        // the result.
        soldier->SetStatus(STATUS_MOVE, c.moving);
        if (c.running)
            WalkingProbe(w).m_SpeedInfo.StartRunning();
        // The tick is called on its own instead of through a whole round, so exactly one change is
        // measured: standing at full health goes from 50000 to 50005.
        w.EnduranceTick();
        EXPECT_EQ(soldier->GetValues().GetFraction(kEndurance) - 50000, c.change);
    }
}

TEST(WalkingEndurance, ExhaustedRunnerWalksOnInTheSameTick)
{
    WalkingTestWorld t;
    ReadDemoEndurance(t);
    CHandle* soldier = t.Soldier(5, 5);
    CPropPtToPtWalking& w = t.Walk(soldier);
    // The target lies straight along x at the soldier's own z, so differences in x are whole step
    // lengths.
    CMessageBlock path(PMSG_PTTOPT_PATH_RUN, {Cells(40.5), Cells(5.5), 0, 0, 0, NO_DIRECTION, 5});
    ASSERT_TRUE(soldier->IssueOrder(t.Order(path)));
    ASSERT_TRUE(WalkingProbe(w).m_SpeedInfo.m_IsRunning) << "the soldier may run (walking match bit 0x4000)";
    // A running step is twice as long as a walking one, measured from the unit to its first
    // pending step.
    ASSERT_EQ(WalkingProbe(w).m_Trajectory.front().m_pos.m_x - soldier->GetPosX(), 2 * kSoldierSpeed);
    // One tick of running costs 3 of this fraction, so 2 cannot pay for the next tick.
    soldier->GetValues().SetFraction(kEndurance, 2);
    t.Round();
    EXPECT_FALSE(WalkingProbe(w).m_SpeedInfo.m_IsRunning);
    EXPECT_EQ(WalkingProbe(w).m_SpeedInfo.m_CurSpeed, kSoldierSpeed);
    // The next check indexes the first two steps, so both must exist.
    ASSERT_GE(WalkingProbe(w).m_Trajectory.size(), 2u);
    // The gap between two pending steps shows that the rest of the path was laid out anew, not
    // just that the speed value changed.
    EXPECT_EQ(WalkingProbe(w).m_Trajectory[1].m_pos.m_x - WalkingProbe(w).m_Trajectory[0].m_pos.m_x, kSoldierSpeed) << "re-planned at walking speed";
}
