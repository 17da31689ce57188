// Walks planned by the path planner: a soldier ordered across the map goes around a wall, and
// one ordered across a river without a ford goes to the nearest place it can reach.
#include "WalkingTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace walk_test;
using namespace walking;

namespace {
constexpr int32_t kPlannedTickLimit = 1000;

struct Result {
    int32_t ticks = 0;
    bool arrived = false;
    bool gaveUp = false;
    bool steppedOnBlocked = false;
    double coarseLength = 0;
    int32_t coarsePoints = 0;
};

Result RunOrder(WalkingTestWorld& t, CHandle* soldier, const CMessageBlock& order)
{
    Result r;
    CPropPtToPtWalking& w = WalkingTestWorld::Walk(soldier);
    EXPECT_TRUE(soldier->IssueOrder(t.Order(order)));
    CPoint2D from(soldier->GetPos());
    for (const CPoint3D& p : w.m_HighPath) {
        r.coarseLength += std::hypot((p.m_x - from.m_x) / 4096.0, (p.m_z - from.m_z) / 4096.0);
        from = p;
        ++r.coarsePoints;
    }
    for (r.ticks = 0; r.ticks < kPlannedTickLimit; ++r.ticks) {
        r.arrived = t.Count(kArrived) > 0;
        r.gaveUp = t.Count(kGaveUp) > 0;
        if (r.arrived || r.gaveUp)
            break;
        t.Round();
        r.steppedOnBlocked = r.steppedOnBlocked || t.IsBlocked(soldier->GetPosX(), soldier->GetPosZ());
    }
    return r;
}
} // namespace

TEST(WalkingPlanned, SoldierOrderedAcrossGoesAroundTheWall)
{
    WalkingTestWorld t;
    t.BlockRect(20, 0, 22, 30);
    CHandle* soldier = t.Soldier(4, 4);
    const CMessageBlock order(PMSG_PTTOPT_FINDTO, {Cells(50.5), Cells(10.5), 0, 90 * kDeg, 5, 0});
    const Result r = RunOrder(t, soldier, order);
    ASSERT_TRUE(r.arrived) << r.ticks;
    EXPECT_FALSE(r.steppedOnBlocked);
    EXPECT_LE(PointDistance(CPoint2D(soldier->GetPos()), CPoint2D(Cells(50.5), Cells(10.5))), 1229);
    EXPECT_LE(std::abs(soldier->GetAbsoluteDirection() - 90 * kDeg), 5 * kDeg);
    const double ideal = r.coarseLength / (kSoldierSpeed / 4096.0);
    EXPECT_GT(r.coarseLength, 2 * 26.0) << "the path goes up and round the wall's end";
    // Every coarse point is stepped onto exactly, which costs at most one tick each; the turn
    // on the spot and the report of arrival one more each.
    EXPECT_GE(r.ticks, static_cast<int32_t>(ideal));
    EXPECT_LE(r.ticks, static_cast<int32_t>(ideal) + r.coarsePoints + 2);
}

TEST(WalkingPlanned, OrderAcrossARiverWithoutAFordEndsAtTheNearestReachablePlace)
{
    WalkingTestWorld t;
    t.BlockRect(30, 0, 32, kTestMapSize - 1);
    CHandle* soldier = t.Soldier(10, 20);
    const CMessageBlock order(PMSG_PTTOPT_FINDTO, {Cells(45.5), Cells(25.5), 0, NO_DIRECTION, 5, 0});
    const Result r = RunOrder(t, soldier, order);
    EXPECT_TRUE(r.arrived || r.gaveUp) << r.ticks;
    EXPECT_FALSE(r.steppedOnBlocked);
    EXPECT_FALSE(soldier->HasStatus(STATUS_MOVE));
    const int32_t x = FixedToInt(soldier->GetPosX()), z = FixedToInt(soldier->GetPosZ());
    EXPECT_EQ(x, 29) << "at the near bank";
    EXPECT_EQ(std::max(45 - x, std::abs(25 - z)), 16) << "on the nearest ring around the goal that it can reach";
}
