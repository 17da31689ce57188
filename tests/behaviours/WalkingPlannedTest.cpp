// Walks planned by the path planner: a soldier ordered across the map goes around a wall, and
// one ordered across a river without a ford goes to the nearest place it can reach.
#include "objects/HandleManagerWorld.h"
#include "WalkingTestWorld.h"

#include "game/GameEngine.h"
#include "world/SectorGrid.h"
#include "support/WalkingProbe.h"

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
    int32_t onPlaceAt = -1;  // the first tick that ends on the ordered place
    Fixed approach = 0;      // the heading it came in with
};

Result RunOrder(WalkingTestWorld& t, CHandle* soldier, const CMessageBlock& order, const CPoint2D& place)
{
    Result r;
    CPropPtToPtWalking& w = WalkingTestWorld::Walk(soldier);
    EXPECT_TRUE(soldier->IssueOrder(t.Order(order)));
    CPoint2D from(soldier->GetPos());
    for (const CPoint3D& p : WalkingProbe(w).m_HighPath) {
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
        if (r.onPlaceAt < 0 && CPoint2D(soldier->GetPos()) == place) {
            r.onPlaceAt = r.ticks + 1;
            r.approach = soldier->GetAbsoluteDirection();
        }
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
    const CPoint2D place(Cells(50.5), Cells(10.5));
    const Result r = RunOrder(t, soldier, order, place);
    ASSERT_TRUE(r.arrived) << r.ticks;
    EXPECT_FALSE(r.steppedOnBlocked);
    EXPECT_LE(PointDistance(CPoint2D(soldier->GetPos()), CPoint2D(Cells(50.5), Cells(10.5))), 1229);
    EXPECT_LE(std::abs(soldier->GetAbsoluteDirection() - 90 * kDeg), 5 * kDeg);
    const double ideal = r.coarseLength / (kSoldierSpeed / 4096.0);
    EXPECT_GT(r.coarseLength, 2 * 26.0) << "the path goes up and round the wall's end";
    // Every coarse point is stepped onto exactly, which costs at most one tick each, and the
    // first turn one more. On the place it turns on the spot from the heading it came in with
    // to the ordered one, then reports its arrival.
    EXPECT_GE(r.ticks, static_cast<int32_t>(ideal));
    ASSERT_GE(r.onPlaceAt, 0);
    EXPECT_LE(r.onPlaceAt, static_cast<int32_t>(ideal) + r.coarsePoints + 1);
    const Fixed spin = WalkingProbe(WalkingTestWorld::Walk(soldier)).m_SpeedInfo.m_SpinSpeed;
    const Fixed turn = std::abs(FixedNormalizeAngle(90 * kDeg - r.approach));
    EXPECT_LE(r.ticks, r.onPlaceAt + (turn + spin - 1) / spin + 1);
}

// A place in plain sight that touches a building: the search's end cell stays the path's last
// waypoint however straight the way, so the walk has somewhere to end (the walking behaviour
// never takes a place touching an obstacle as its end).
TEST(WalkingPlanned, APlaceBesideABuildingInPlainSightIsWalkedTo)
{
    WalkingTestWorld t;
    t.Block(10, 4);
    CHandle* soldier = t.Soldier(4, 4);
    const CPoint2D place(Cells(9.9), Cells(4.5));
    const CMessageBlock order(PMSG_PTTOPT_FINDTO, {place.m_x, place.m_z, 0, NO_DIRECTION, 5, 0});
    ASSERT_NE(soldier->GetSectorGrid()->GetStaticCostForUnit(place.m_x, place.m_z, soldier, 0), 0)
        << "the place must touch the building";
    const Result r = RunOrder(t, soldier, order, place);
    EXPECT_FALSE(r.gaveUp);
    ASSERT_TRUE(r.arrived) << r.ticks;
    EXPECT_FALSE(r.steppedOnBlocked);
    EXPECT_EQ(FixedToInt(soldier->GetPosX()), 9) << "in the cell beside the building";
    EXPECT_EQ(FixedToInt(soldier->GetPosZ()), 4);
}

TEST(WalkingPlanned, OrderAcrossARiverWithoutAFordEndsAtTheNearestReachablePlace)
{
    WalkingTestWorld t;
    t.BlockRect(30, 0, 32, kTestMapSize - 1);
    CHandle* soldier = t.Soldier(10, 20);
    const CMessageBlock order(PMSG_PTTOPT_FINDTO, {Cells(45.5), Cells(25.5), 0, NO_DIRECTION, 5, 0});
    const Result r = RunOrder(t, soldier, order, CPoint2D(Cells(45.5), Cells(25.5)));
    EXPECT_TRUE(r.arrived || r.gaveUp) << r.ticks;
    EXPECT_FALSE(r.steppedOnBlocked);
    EXPECT_FALSE(soldier->HasStatus(STATUS_MOVE));
    const int32_t x = FixedToInt(soldier->GetPosX()), z = FixedToInt(soldier->GetPosZ());
    EXPECT_EQ(x, 29) << "at the near bank";
    EXPECT_EQ(std::max(45 - x, std::abs(25 - z)), 16) << "on the nearest ring around the goal that it can reach";
}

// A straight order on a larger map through a field of short walls, from a place and facing
// where the step window's far end grazes a wall after one repair of the path: planning must
// come back (repairing the same block again would repeat forever), with at most 101 steps,
// and the walk must end without touching a wall.
TEST(WalkingPlanned, AWindowEndBlockedAgainAfterARepairEndsThePlanning)
{
    constexpr int32_t kMap = 128;
    constexpr int32_t kCapacities[HANDLE_LIST_COUNT] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    CGameEngine engine;
    CHandleManager& hm = *engine.GetHandleManager();
    hm.InitLevel(kCapacities, kMap, kMap, kTestTile, kTestTile, kTestTile, "");
    hm.GetTypeCatalog().ReadText(ReadDemoFile("data/gifcon/property.ini"));
    SetTypeDefaults(hm, GUID_SOLDIER, {{14, 120}, {16, kSoldierSpeedValue}, {28, 100}});
    PathPlanner& planner = *hm.World().GetPathPlanner();
    planner.BuildPlanes(PATH_MASK_ALL);
    for (int32_t wall = 0; wall < 8; ++wall)
        for (int32_t z = 10 + wall * 14; z < 20 + wall * 14; ++z)
            planner.SetCell(kSingleCellPlanes, 15 * wall + 7, z, true);
    planner.FlushDirtyRegion();
    CreateHandleRequest request;
    request.flags = CREATE_VALID | CREATE_HAS_POSITION;
    request.guid = GUID_SOLDIER;
    request.position = Vector3(116.5f * kTestTile, 0.0f, 65.5f * kTestTile);
    CHandle* soldier = hm.CreateHandle(request, "");
    ASSERT_NE(soldier, nullptr);
    soldier->SetDirection(235538);  // about 57.5 degrees, as after an earlier walk
    CPropPtToPtWalking& w = WalkingTestWorld::Walk(soldier);
    ASSERT_TRUE(soldier->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_PATH, {Cells(29.5), Cells(121.5), 0, 0, 0,
                                                                             NO_DIRECTION, 5}))));
    EXPECT_LE(WalkingProbe(w).m_Trajectory.size(), 101u);
    bool steppedOnBlocked = false;
    int32_t ticks = 0;
    for (; ticks < 2 * kPlannedTickLimit && soldier->HasStatus(STATUS_MOVE); ++ticks) {
        hm.DoGameTick(kStepMs);
        hm.DoGameTick(kStepMs);
        EXPECT_LE(WalkingProbe(w).m_Trajectory.size(), 101u);
        steppedOnBlocked = steppedOnBlocked ||
                           planner.GetCellCost(FixedToInt(soldier->GetPosX()), FixedToInt(soldier->GetPosZ()), 0) != 0;
    }
    EXPECT_FALSE(soldier->HasStatus(STATUS_MOVE)) << "the walk ended";
    EXPECT_FALSE(steppedOnBlocked);
}
