// The handle manager's area queries, area views and path requests.
#include "objects/HandleManagerWorld.h"
#include "WorldTestLevel.h"

#include "behaviours/Property.h"
#include "objects/MatchRule.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "path/PathPlanner.h"
#include "world/Area.h"
#include "world/ByteGrid.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace world_test;

namespace {
constexpr int32_t kMapSize = 32;
constexpr int32_t kPlane = 0;

// Stands in for the walking behaviour and keeps the blocks it is sent.
class MessageCatcher : public CProperty {
public:
    explicit MessageCatcher(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray*, int32_t, bool) override { return true; }
    int32_t HandleMessage(CMessageBlock& msg) override
    {
        // A walker keeps out of obstacles: static costs count for it.
        if (msg.Id() == PMSG_PTTOPT_ISINOBSTACLE)
            return 0;
        received.push_back(msg);
        return 1;
    }
    std::vector<CMessageBlock> received;
};

class AreaQueries : public ::testing::Test {
protected:
    CHandle* Walker(int32_t cx, int32_t cz)
    {
        CHandle* h = level.CreateInCell(GUID_SOLDIER, 1, cx, cz);
        auto catcher = std::make_unique<MessageCatcher>(h);
        catcher->StoreEnabled(true);
        caught = catcher.get();
        h->SetProperty(PROPERTY_WALKING, std::move(catcher));
        return h;
    }
    WorldTestLevel level{kMapSize, 30};
    MessageCatcher* caught = nullptr;
};

TEST_F(AreaQueries, ListAndRectangleSearches)
{
    CHandleManager& hm = level.hm();
    std::vector<CHandle*> inRect;
    for (int32_t c = 1; c <= 5; ++c)
        inRect.push_back(level.CreateInCell(GUID_HOUSE, 1, c, c));
    level.CreateInCell(GUID_HOUSE, 2, 3, 3);

    CellRect rect{2, 2, 4, 4};
    std::vector<CHandle*> found;
    hm.Areas().CollectListHandlesInRect(1, world_test::MatchAnything(), rect, found);
    EXPECT_EQ(found, (std::vector<CHandle*>{inRect[1], inRect[2], inRect[3]}));
    EXPECT_EQ(rect.right, 5);
    EXPECT_EQ(rect.bottom, 5);

    EXPECT_EQ(hm.Areas().CountHandlesInArea(CellRect{2, 2, 4, 4}, world_test::MatchAnything(), 1), 4) << "both players' houses";
    MatchRule mine;
    mine.m_Mode = MM_HL_MYLIST;
    EXPECT_EQ(hm.Areas().CountHandlesInArea(CellRect{2, 2, 4, 4}, mine, 1), 3);
    EXPECT_EQ(hm.Areas().CountMatchingHandles(1, world_test::MatchAnything()), 5);
    EXPECT_EQ(hm.Areas().CountMatchingHandles(HANDLE_LIST_NEUTRAL, world_test::MatchAnything()), 0) << "players only";
    EXPECT_EQ(hm.Areas().FindFirstMatchingHandle(world_test::MatchAnything(), 1), inRect[0]);
    EXPECT_EQ(hm.Areas().FindFirstMatchingHandle(world_test::MatchAnything(), 5), nullptr);

    // Sight range 40 read as 22.10 fixed point: 10 cells around the soldier's cell.
    CHandle* soldier = level.CreateInCell(GUID_SOLDIER, 1, 20, 20);
    level.CreateInCell(GUID_HOUSE, 1, 29, 20); // 9 cells away
    level.CreateInCell(GUID_HOUSE, 1, 20, 31); // 11 cells away
    MatchRule houses;
    houses.m_Mode = MM_CHECKGUID | MM_ANDALL;
    houses.m_MatchGUID = GUID_HOUSE;
    EXPECT_EQ(hm.Areas().CountMatchingInSight(houses, *soldier), 1);

    EXPECT_TRUE(hm.Areas().IsInsideMap(CPoint2D(IntToFixed(kMapSize), 0))) << "the right edge belongs to the map";
    EXPECT_FALSE(hm.Areas().IsInsideMap(CPoint2D(IntToFixed(kMapSize) + 1, 0)));
    EXPECT_FALSE(hm.Areas().IsInsideMap(CPoint2D(-1, 0)));
}

TEST_F(AreaQueries, FogInRectanglesAndAreaViews)
{
    CHandleManager& hm = level.hm();
    CByteGrid& discovered = *hm.World().GetFOGDiscovered();
    discovered.Set(7, 9, 1u << 3);
    EXPECT_TRUE(hm.FogQueries().IsFogStateInRect(3, CellRect{9, 10, 7, 9}, 1)) << "normalised, borders included";
    EXPECT_FALSE(hm.FogQueries().IsFogStateInRect(3, CellRect{8, 8, 10, 10}, 1));
    EXPECT_FALSE(hm.FogQueries().IsFogStateInRect(3, CellRect{7, 9, 7, 9}, 2)) << "discovered, not visible";
    EXPECT_FALSE(hm.FogQueries().IsFogStateInRect(8, CellRect{0, 0, 31, 31}, 7));
    EXPECT_FALSE(hm.FogQueries().IsFogStateInRect(3, CellRect{-50, -50, 500, 500}, 2)) << "clipped, nothing read outside";

    hm.World().DefineNamedArea("Tal\xC4", CellRect{2, 3, 4, 5});
    hm.Areas().SetAreaView(2, "TAL\xC4", 1, true);
    hm.Areas().SetAreaView(2, "unknown", 1, true);
    ASSERT_EQ(hm.World().GetAreaViews().size(), 1u);
    EXPECT_EQ(hm.World().GetAreaViews().front().name, "tal\xE4");
    hm.Areas().RemoveAreaView(2, "tal\xC4");
    EXPECT_TRUE(hm.World().GetAreaViews().empty());

    // Without add: the player's discovered bit goes, bottom row excluded.
    discovered.Fill(true);
    hm.Areas().SetAreaView(2, "tal\xE4", 0, false);
    for (int32_t z = 2; z <= 6; ++z)
        for (int32_t x = 1; x <= 5; ++x) {
            const bool cleared = x >= 2 && x <= 4 && z >= 3 && z < 5;
            EXPECT_EQ((discovered.Get(x, z) >> 2) & 1, cleared ? 0 : 1) << x << "," << z;
            EXPECT_EQ(discovered.Get(x, z) | (1u << 2), 0xFF);
        }
    hm.World().DefineNamedArea("flat", CellRect{2, 8, 4, 8});
    discovered.Fill(true);
    hm.Areas().SetAreaView(2, "flat", 0, false);
    EXPECT_EQ(discovered.Get(3, 8), 0xFF) << "bottom = top clears nothing";
}

TEST_F(AreaQueries, PathRequests)
{
    CHandleManager& hm = level.hm();
    PathPlanner& planner = *hm.World().GetPathPlanner();
    CHandle* walker = Walker(10, 10);

    // To its own cell: no search, a path message without waypoints.
    CPoint2D target(IntToFixed(10) + 100, IntToFixed(10) + 200);
    EXPECT_TRUE(hm.Areas().PlanPath(walker, kPlane, -1, target, true, 3, true));
    ASSERT_EQ(caught->received.size(), 1u);
    const CMessageBlock& path = caught->received.front();
    EXPECT_EQ(path.Id(), PMSG_PTTOPT_PATH);
    EXPECT_EQ(path.Count(), 7) << "no waypoints";
    EXPECT_EQ(path.Param(0), target.m_x);
    EXPECT_EQ(path.Param(1), target.m_z);
    EXPECT_EQ(path.Param(3), 3);

    // Enclosed on all eight sides in a blocked cell: no start, no path.
    for (int32_t dz = -1; dz <= 1; ++dz)
        for (int32_t dx = -1; dx <= 1; ++dx)
            planner.SetCell(1 << kPlane, 10 + dx, 10 + dz, true);
    planner.BuildPlanes(PATH_MASK_ALL);
    CPoint2D away(IntToFixed(20), IntToFixed(20));
    EXPECT_FALSE(hm.Areas().PlanPath(walker, kPlane, -1, away, false, 0, true));
    EXPECT_EQ(caught->received.size(), 1u);

    // Claiming a building's cell: none of its direct neighbours lies in the walker's region
    // (the walker's cell is free again, but walled in).
    planner.SetCell(1 << kPlane, 10, 10, false);
    planner.SetCell(1 << kPlane, 15, 15, true);
    CPoint2D building(IntToFixed(15), IntToFixed(15));
    EXPECT_FALSE(hm.Areas().PlanPath(walker, kPlane, -1, building, true, 0, false));
    EXPECT_EQ(planner.GetRegionId(kPlane, 15, 15), PATH_CELL_BLOCKED) << "the cell keeps its region";
    // A neighbour in the region: the claim is made for the search and undone afterwards.
    planner.SetCell(1 << kPlane, 11, 10, false);
    EXPECT_TRUE(hm.Areas().PlanPath(walker, kPlane, -1, building, true, 0, false));
    EXPECT_EQ(planner.GetRegionId(kPlane, 15, 15), PATH_CELL_BLOCKED);
}

}  // namespace

namespace {

// The stand-in walking behaviour answers 1 for its planes; every plane is blocked alike here.
TEST_F(AreaQueries, PathLengthAlongTheWay)
{
    PathPlanner& planner = *level.hm().World().GetPathPlanner();
    for (int32_t row = 0; row <= 14; ++row)
        planner.SetCell(PATH_MASK_ALL, 12, row, true);
    // A walled-in cell: none of its neighbours can be reached.
    for (int32_t dz = -1; dz <= 1; ++dz)
        for (int32_t dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dz != 0)
                planner.SetCell(PATH_MASK_ALL, 25 + dx, 25 + dz, true);
    planner.BuildPlanes(PATH_MASK_ALL);
    CHandle* walker = Walker(5, 5);
    const auto at = [](double x, double z) {
        return CPoint2D(FloatToFixed(static_cast<float>(x)), FloatToFixed(static_cast<float>(z)));
    };
    EXPECT_EQ(walker->GetPathLength(at(10.5, 5.5)), IntToFixed(5)) << "in plain sight: the straight line";
    const Fixed round = walker->GetPathLength(at(20.5, 5.5));
    EXPECT_GT(round, IntToFixed(15)) << "round the wall is longer than the line through it";
    EXPECT_LT(round, IntToFixed(15 + 2 * 10)) << "but no longer than down to its end and back";
    EXPECT_EQ(walker->GetPathLength(at(25.5, 25.5)), CHandle::NO_PATH_LENGTH);
}

} // namespace


namespace {

std::vector<CPoint2D> WaypointsOf(const CMessageBlock& path)
{
    std::vector<CPoint2D> points;
    for (int32_t i = 7; i + 1 < path.Count(); i += 2)
        points.emplace_back(path.Param(i), path.Param(i + 1));
    return points;
}

CPoint2D AtCell(double x, double z)
{
    return CPoint2D(FloatToFixed(static_cast<float>(x)), FloatToFixed(static_cast<float>(z)));
}

TEST_F(AreaQueries, PathsAreSmoothedOnTheSmoothingPlane)
{
    CHandleManager& hm = level.hm();
    PathPlanner& planner = *hm.World().GetPathPlanner();
    // A wall across column 12 from row 0 to row 14 leaves a way round below it; a one-cell
    // building stands at (9, 20).
    for (int32_t row = 0; row <= 14; ++row)
        planner.SetCell(PATH_MASK_ALL, 12, row, true);
    planner.SetCell(PATH_MASK_ALL, 9, 20, true);
    planner.BuildPlanes(PATH_MASK_ALL);
    struct Case {
        const char* name;
        int32_t fromX, fromZ;
        CPoint2D target;
        int32_t minRaw;                 // waypoints of the grid path at least
        std::vector<CPoint2D> smoothed; // empty with cornerBelowWall
        bool cornerBelowWall;
    };
    const Case cases[] = {
        {"in plain sight: no waypoint", 5, 5, AtCell(10.5, 5.5), 5, {}, false},
        {"round the wall: the corners only", 5, 5, AtCell(20.5, 5.5), 15, {}, true},
        // The target touches the building: the walker stops at the search's end cell, which
        // stays its last waypoint, however straight the way there (the walking behaviour
        // never walks into a destination that touches an obstacle).
        {"beside a building in plain sight", 5, 20, AtCell(8.8, 20.5), 3, {AtCell(8.5, 20.5)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHandle* walker = Walker(c.fromX, c.fromZ);
        walker->SetColRadius(FloatToFixed(0.3f));
        const auto waypoints = [&](int32_t smoothing) {
            caught->received.clear();
            CPoint2D target = c.target;
            EXPECT_TRUE(hm.Areas().PlanPath(walker, kPlane, smoothing, target, false, 0, true));
            EXPECT_EQ(target, c.target) << "a reachable target stays where it was asked";
            EXPECT_EQ(caught->received.size(), 1u);
            return caught->received.empty() ? std::vector<CPoint2D>{} : WaypointsOf(caught->received.front());
        };
        const auto raw = waypoints(-1);
        const auto smooth = waypoints(kPlane);
        EXPECT_GE(static_cast<int32_t>(raw.size()), c.minRaw) << "every cell of the grid path";
        if (c.cornerBelowWall) {
            ASSERT_GE(smooth.size(), 1u);
            EXPECT_LT(smooth.size(), raw.size() / 2);
            EXPECT_GT(smooth.front().m_z, IntToFixed(14)) << "the first point already clears the wall's end";
        } else {
            EXPECT_EQ(smooth, c.smoothed);
        }
    }
}

// The claimed building cell keeps the walker's region until the path is smoothed too: the way
// to a building in plain sight is the straight line to it, not a bend through a cell beside it.
TEST_F(AreaQueries, AClaimedTargetHoldsThroughTheSmoothing)
{
    PathPlanner& planner = *level.hm().World().GetPathPlanner();
    planner.SetCell(PATH_MASK_ALL, 11, 8, true);
    planner.BuildPlanes(PATH_MASK_ALL);
    CHandle* walker = Walker(5, 5);
    walker->SetColRadius(FloatToFixed(0.3f));
    const CPoint2D building = AtCell(11.5, 8.5);
    EXPECT_EQ(walker->GetPathLength(building), PointDistance(CPoint2D(walker->GetPos()), building));
    EXPECT_EQ(planner.GetRegionId(1, 11, 8), PATH_CELL_BLOCKED) << "the claim is given back";
}

} // namespace
