#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GridMaps.h"
#include "core/ArchiveTestUtil.h"
#include "path/PathPlanner.h"
#include "support/LogCapture.h"

using namespace gridmaps;

namespace {

constexpr int32_t PLANE_SINGLE = 0;
constexpr int32_t PLANE_SECOND = 1;
constexpr int32_t PLANE_2X2 = 2;
constexpr int32_t PLANE_3X3 = 3;
constexpr int32_t MASK_SINGLE = 1 << PLANE_SINGLE;
constexpr int32_t MASK_BOTH_SINGLE = (1 << PLANE_SINGLE) | (1 << PLANE_SECOND);

// Terrain drawn as rows of '#' (blocked on every plane) and '.'; the rest of the map is free.
class DrawnTerrain : public IPathTerrain
{
public:
    DrawnTerrain(int side, const std::vector<std::string>& rows) : m_Side(side), m_Cells(Draw(side, side, rows)) {}
    int32_t GetBlockedPlanes(int32_t column, int32_t row) const override
    {
        return m_Cells[static_cast<size_t>(column + row * m_Side)] == BLOCKED ? PATH_MASK_ALL : 0;
    }

private:
    int m_Side;
    std::vector<uint16_t> m_Cells;
};

class PlannerFixture : public ::testing::Test
{
protected:
    void Build(int side, const std::vector<std::string>& rows = {})
    {
        m_Side = side;
        ASSERT_TRUE(m_Planner.Init(side, side));
        m_Planner.FillFromTerrain(DrawnTerrain(side, rows));
        ASSERT_TRUE(m_Planner.IsBuilt());
    }
    std::vector<uint16_t> Grid(int32_t plane) const
    {
        std::vector<uint16_t> cells(static_cast<size_t>(m_Side * m_Side));
        for (int r = 0; r < m_Side; ++r)
            for (int c = 0; c < m_Side; ++c)
                cells[static_cast<size_t>(c + r * m_Side)] = m_Planner.GetGridCell(plane, c, r);
        return cells;
    }
    // The derived plane as it must be from plane 0: blocked where any cell of the footprint
    // (off the map counts) is blocked.
    std::vector<bool> ExpectedDerived(int32_t plane) const
    {
        auto bad = [&](int c, int r) {
            return c < 0 || r < 0 || c >= m_Side || r >= m_Side || m_Planner.GetGridCell(PLANE_SINGLE, c, r) == BLOCKED;
        };
        std::vector<bool> blocked(static_cast<size_t>(m_Side * m_Side));
        for (int r = 0; r < m_Side; ++r)
            for (int c = 0; c < m_Side; ++c) {
                bool b = false;
                if (plane == PLANE_2X2)
                    b = bad(c, r) || bad(c - 1, r) || bad(c, r - 1) || bad(c - 1, r - 1);
                else
                    for (int dr = -1; dr <= 1; ++dr)
                        for (int dc = -1; dc <= 1; ++dc)
                            b = b || bad(c + dc, r + dr);
                blocked[static_cast<size_t>(c + r * m_Side)] = b;
            }
        return blocked;
    }
    std::string CheckPlane(int32_t plane) const
    {
        const std::vector<uint16_t> grid = Grid(plane);
        if (plane == PLANE_2X2 || plane == PLANE_3X3) {
            const std::vector<bool> expected = ExpectedDerived(plane);
            for (size_t i = 0; i < grid.size(); ++i)
                if ((grid[i] == BLOCKED) != expected[i])
                    return "derived cell (" + std::to_string(i % m_Side) + ", " + std::to_string(i / m_Side) + ")";
        }
        return CompareWithFill(grid, m_Side, m_Side);
    }

    int m_Side = 0;
    PathPlanner m_Planner;
};

}  // namespace

TEST(PathPlanner, PlaneForMoveFlags)
{
    struct Case
    {
        int32_t flags;
        int32_t plane;
    };
    const Case cases[] = {
        {0x00, 0}, {0x09, 0}, {0x19, 1}, {0x0A, 2}, {0x0C, 3},
        {36, PATH_PLANE_DIVING},  // the divers' walk flags
        {0x64, PATH_PLANE_DIVING},
        {0x49, 0},  // only the low six bits count
        {0x4C, 3},
        {0x1A, 0},  // no plane has this definition
        {0x3F, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.flags);
        EXPECT_EQ(PathPlanner::GetPlaneForMoveFlags(test.flags), test.plane);
    }
}

// A walker's position asks whether every cell under its disc is free in one call; the answer
// must be the per-cell costs' for every rectangle, off the map and on bad planes included.
TEST_F(PlannerFixture, AnAreaIsFreeExactlyWhenEveryCellCostsNothing)
{
    Build(32);
    for (const auto& [c, r] : {std::pair{0, 0}, {31, 3}, {3, 31}, {4, 4}, {30, 30}})
        m_Planner.SetCell(PATH_MASK_ALL, c, r, true);
    m_Planner.FlushDirtyRegion();
    // Corners on both sides of every map edge and around the blocked cells.
    const int32_t edges[] = {-2, -1, 0, 1, 3, 4, 5, 29, 30, 31, 32, 33};
    for (int32_t plane : {PLANE_SINGLE, PLANE_3X3, PATH_PLANE_DIVING, -1, PATH_PLANE_COUNT}) {
        SCOPED_TRACE(plane);
        int32_t mismatches = 0, free = 0, blocked = 0;
        for (int32_t c0 : edges)
            for (int32_t r0 : edges)
                for (int32_t c1 : edges)
                    for (int32_t r1 : edges) {
                        bool expected = true;
                        for (int32_t r = r0; r <= r1 && expected; ++r)
                            for (int32_t c = c0; c <= c1 && expected; ++c)
                                expected = m_Planner.GetCellCost(c, r, plane) == PATH_COST_FREE;
                        (expected ? free : blocked) += 1;
                        mismatches += m_Planner.IsAreaFree(plane, c0, r0, c1, r1) != expected ? 1 : 0;
                    }
        EXPECT_EQ(mismatches, 0);
        EXPECT_GT(free, 0);
        if (plane == PLANE_SINGLE || plane == PLANE_3X3) {
            EXPECT_GT(blocked, 0);
        }
    }
}

TEST_F(PlannerFixture, BadPlanesAndCellsOffTheMap)
{
    Build(32);
    constexpr int32_t kBadPlane = PATH_PLANE_COUNT;
    m_Planner.SetCell(PATH_MASK_ALL, 4, 4, true);
    m_Planner.FlushDirtyRegion();
    EXPECT_EQ(m_Planner.GetCellCost(4, 4, PLANE_SINGLE), PATH_COST_BLOCKED);
    EXPECT_EQ(m_Planner.GetCellCost(5, 5, PLANE_SINGLE), PATH_COST_FREE);
    EXPECT_EQ(m_Planner.GetCellCost(4, 4, kBadPlane), PATH_COST_FREE) << "a bad plane reads as free, not a sentinel";
    EXPECT_EQ(m_Planner.GetCellCost(4, 4, -1), PATH_COST_FREE);
    EXPECT_EQ(m_Planner.GetCellCost(32, 4, PLANE_SINGLE), PATH_COST_OUTSIDE);
    EXPECT_EQ(m_Planner.GetCellCost(4, -1, PLANE_SINGLE), PATH_COST_OUTSIDE);
    EXPECT_EQ(m_Planner.GetRegionId(kBadPlane, 5, 5), PATH_CELL_BLOCKED);
    EXPECT_EQ(m_Planner.GetRegionId(PLANE_SINGLE, -1, 5), PATH_CELL_BLOCKED);
    EXPECT_EQ(m_Planner.GetGridCell(-1, 5, 5), PATH_CELL_BLOCKED);
    EXPECT_TRUE(m_Planner.IsOutsideMap(32, 0));
    EXPECT_FALSE(m_Planner.IsOutsideMap(31, 31));
    int32_t c = -5, r = 40;
    m_Planner.ClampToMap(c, r);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(r, 31);

    LogCapture log;
    std::vector<PathCell> points{{1, 1}};
    int32_t tc = 10, tr = 10;
    EXPECT_FALSE(m_Planner.getdirectpath(kBadPlane, 1, 1, tc, tr, points));
    EXPECT_TRUE(log.Contains("wrong pp-handle! in getdirectpath"));
    EXPECT_FALSE(m_Planner.GetNearestReachablePosition(-1, c, r));
    EXPECT_FALSE(m_Planner.GetNearestReachablePosition(7, 1, 1, c, r));
    EXPECT_EQ(log.ErrorCount(), 3u);
    EXPECT_FALSE(m_Planner.FindNearestReachable(kBadPlane, CPoint2D(IntToFixed(1), IntToFixed(1)), c, r, -1));
    EXPECT_FALSE(m_Planner.FindNearestReachable(PLANE_SINGLE, CPoint2D(IntToFixed(1), IntToFixed(1)), c, r, -1,
                                                nullptr, nullptr, kBadPlane, &tc, &tr));
    // Writes off the map are ignored, whatever the coordinates.
    m_Planner.SetCell(PATH_MASK_ALL, -100000, 1 << 20, true);
    m_Planner.FlushDirtyRegion();
    for (int32_t plane = 0; plane < PATH_PLANE_COUNT; ++plane)
        EXPECT_EQ(CheckPlane(plane), "") << plane;
}

TEST(PathPlanner, SizesTheSearchCannotHoldAreRefused)
{
    struct Case
    {
        int32_t width, height;
        bool accepted;
    };
    const Case cases[] = {{64, 64, true},   {384, 16, true},  {1024, 32, true}, {48, 48, false},
                          {64, 40, false},  {2048, 16, false}, {0, 64, false},  {64, -16, false}};
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.width) + " x " + std::to_string(test.height));
        LogCapture log;
        PathPlanner planner;
        EXPECT_EQ(planner.Init(test.width, test.height), test.accepted);
        EXPECT_EQ(log.ErrorCount() + log.Count(LOG_WARNING), test.accepted ? 0u : 1u) << "one line per refusal";
        planner.BuildPlanes(PATH_MASK_ALL);
        std::vector<PathCell> points;
        int32_t tc = 5, tr = 5;
        EXPECT_EQ(planner.getdirectpath(PLANE_SINGLE, 1, 1, tc, tr, points), test.accepted);
        EXPECT_EQ(planner.GetRegionId(PLANE_SINGLE, 1, 1) != PATH_CELL_BLOCKED, test.accepted);
        if (test.width > 0 && test.height > 0) {
            // The cells still carry their costs, for the sector grid and the walking.
            planner.SetCell(MASK_SINGLE, 2, 2, true);
            EXPECT_EQ(planner.GetCellCost(2, 2, PLANE_SINGLE), PATH_COST_BLOCKED);
        }
    }
}

TEST_F(PlannerFixture, DerivedPlanesFollowTheSingleCellPlane)
{
    Build(32);
    // Footprints reaching off the map: the 2 x 2 plane's column 0 and row 0, the 3 x 3 plane's
    // whole border.
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(m_Planner.GetGridCell(PLANE_2X2, 0, i), BLOCKED);
        EXPECT_EQ(m_Planner.GetGridCell(PLANE_2X2, i, 0), BLOCKED);
        EXPECT_EQ(m_Planner.GetGridCell(PLANE_3X3, 31, i), BLOCKED);
    }
    EXPECT_NE(m_Planner.GetGridCell(PLANE_2X2, 31, 31), BLOCKED);

    struct Case
    {
        const char* name;
        int32_t column, row;
        int32_t plane;
        bool blocked;
    };
    m_Planner.SetCell(MASK_SINGLE, 10, 10, true);
    m_Planner.FlushDirtyRegion();
    const Case blockedOne[] = {
        {"2x2: the cell itself", 10, 10, PLANE_2X2, true},    {"2x2: right", 11, 10, PLANE_2X2, true},
        {"2x2: below", 10, 11, PLANE_2X2, true},              {"2x2: diagonal", 11, 11, PLANE_2X2, true},
        {"2x2: left is free", 9, 10, PLANE_2X2, false},       {"2x2: above is free", 10, 9, PLANE_2X2, false},
        {"3x3: up-left", 9, 9, PLANE_3X3, true},              {"3x3: down-right", 11, 11, PLANE_3X3, true},
        {"3x3: two away is free", 12, 10, PLANE_3X3, false},  {"second plane untouched", 10, 10, PLANE_SECOND, false},
    };
    for (const Case& test : blockedOne) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(m_Planner.GetGridCell(test.plane, test.column, test.row) == BLOCKED, test.blocked);
    }
    // Freeing it next to another blocked cell: derived cells still covering (9, 10) stay blocked.
    m_Planner.SetCell(MASK_SINGLE, 9, 10, true);
    m_Planner.SetCell(MASK_SINGLE, 10, 10, false);
    m_Planner.FlushDirtyRegion();
    EXPECT_EQ(m_Planner.GetGridCell(PLANE_2X2, 10, 10), BLOCKED) << "covers (9, 10)";
    EXPECT_NE(m_Planner.GetGridCell(PLANE_2X2, 11, 10), BLOCKED);
    for (int32_t plane = 0; plane < PATH_PLANE_COUNT; ++plane)
        EXPECT_EQ(CheckPlane(plane), "") << plane;
}

TEST_F(PlannerFixture, AnotherMaskFlushesThePendingRectangleFirst)
{
    Build(32);
    m_Planner.SetCell(MASK_SINGLE, 5, 5, true);
    EXPECT_NE(m_Planner.GetGridCell(PLANE_2X2, 5, 5), BLOCKED) << "collected, not flushed";
    m_Planner.SetCell(MASK_BOTH_SINGLE, 20, 20, true);
    EXPECT_EQ(m_Planner.GetGridCell(PLANE_2X2, 5, 5), BLOCKED) << "the first rectangle was flushed";
    EXPECT_NE(m_Planner.GetGridCell(PLANE_2X2, 20, 20), BLOCKED) << "the second waits";
    EXPECT_EQ(m_Planner.GetGridCell(PLANE_SECOND, 20, 20), BLOCKED);
    m_Planner.FlushDirtyRegion();
    EXPECT_EQ(m_Planner.GetGridCell(PLANE_3X3, 21, 21), BLOCKED);
    EXPECT_GE(m_Planner.GetLastFlushTime(), 0.0f);
}

// A map written cell by cell before the planes are built, as the level's terrain is: with the
// flushes held, masks changing at every cell derive the large planes once, to the same cells as
// a flush at every change of mask.
TEST(PathPlanner, HeldFlushesBeforeTheBuildLeaveTheCellsOfFlushesAtEveryMask)
{
    constexpr int kSide = 32;
    PathPlanner eager;
    PathPlanner held;
    ASSERT_TRUE(eager.Init(kSide, kSide));
    ASSERT_TRUE(held.Init(kSide, kSide));
    held.HoldFlushes(true);
    uint32_t seed = 12345;
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int i = 0; i < 3000; ++i) {
        const int32_t mask = next() % 2 ? MASK_SINGLE : MASK_BOTH_SINGLE;
        const int32_t column = static_cast<int32_t>(next() % kSide);
        const int32_t row = static_cast<int32_t>(next() % kSide);
        const bool blocked = next() % 3 == 0;
        eager.SetCell(mask, column, row, blocked);
        held.SetCell(mask, column, row, blocked);
    }
    EXPECT_EQ(held.GetGridCell(PLANE_2X2, 0, 0), PATH_CELL_FREE) << "nothing derived while held";
    held.HoldFlushes(false);
    eager.FlushDirtyRegion();
    int blockedCells = 0;
    for (int32_t plane = 0; plane < PATH_PLANE_COUNT; ++plane)
        for (int r = 0; r < kSide; ++r)
            for (int c = 0; c < kSide; ++c) {
                ASSERT_EQ(held.GetGridCell(plane, c, r), eager.GetGridCell(plane, c, r))
                    << "plane " << plane << " cell (" << c << ", " << r << ")";
                blockedCells += eager.GetGridCell(plane, c, r) == BLOCKED;
            }
    EXPECT_GT(blockedCells, kSide * kSide / 4) << "the writes blocked cells";
    EXPECT_FALSE(held.IsBuilt());
}

// Buildings placed and removed at random, flushed in batches: every plane's labels split the
// free cells exactly like a flood fill, the derived planes match their footprints, and
// reachability answers match the fill.
TEST_F(PlannerFixture, RegionsAgreeWithAFloodFillAfterRandomBuildings)
{
    Build(64, {"", "", "", "", "", "", "", "", "", "", "",
               "################################.################################"});
    Lcg rng(31337);
    for (int batch = 0; batch < 60; ++batch) {
        SCOPED_TRACE("batch " + std::to_string(batch));
        const int buildings = 1 + rng.Below(4);
        for (int b = 0; b < buildings; ++b) {
            const int x = rng.Below(62), y = rng.Below(62), w = 1 + rng.Below(4), h = 1 + rng.Below(4);
            const bool blocked = rng.Below(3) != 0;
            for (int r = y; r < y + h; ++r)
                for (int c = x; c < x + w; ++c)
                    m_Planner.SetCell(PATH_MASK_ALL, c, r, blocked);
            // Half the time the flush waits for the next building.
            if (rng.Below(2) == 0)
                m_Planner.FlushDirtyRegion();
        }
        m_Planner.FlushDirtyRegion();
        for (int32_t plane = 0; plane < PATH_PLANE_COUNT; ++plane)
            ASSERT_EQ(CheckPlane(plane), "") << "plane " << plane;
        const std::vector<int> fill = Components(Grid(PLANE_SINGLE), 64, 64);
        for (int pair = 0; pair < 20; ++pair) {
            const int a = rng.Below(64 * 64), b = rng.Below(64 * 64);
            const bool same = fill[static_cast<size_t>(a)] >= 0 && fill[static_cast<size_t>(a)] == fill[static_cast<size_t>(b)];
            const bool reachable =
                m_Planner.GetRegionId(PLANE_SINGLE, a % 64, a / 64) != PATH_CELL_BLOCKED &&
                m_Planner.GetRegionId(PLANE_SINGLE, a % 64, a / 64) == m_Planner.GetRegionId(PLANE_SINGLE, b % 64, b / 64);
            ASSERT_EQ(reachable, same);
        }
    }
}

TEST_F(PlannerFixture, DirectPaths)
{
    // A wall with one gap at column 12 between the top rows and the rest; (20, 20) blocked;
    // (2, 20) walled in.
    Build(32, {"", "", "", "",
               "############.###################",
               "", "", "", "", "", "", "", "", "", "", "", "", "", "",
               ".###",
               ".#.#................#",
               ".###"});
    std::vector<PathCell> points{{7, 7}};
    int32_t tc = 3, tr = 3;
    ASSERT_TRUE(m_Planner.getdirectpath(PLANE_SINGLE, 3, 3, tc, tr, points));
    EXPECT_TRUE(points.empty()) << "a path to the own cell has no points";

    // Through the gap: the start cell first, the cell next to the target last, unit steps.
    tc = 14, tr = 10;
    ASSERT_TRUE(m_Planner.getdirectpath(PLANE_SINGLE, 1, 1, tc, tr, points));
    EXPECT_EQ(tc, 14);
    EXPECT_EQ(tr, 10);
    ASSERT_GE(points.size(), 2u);
    EXPECT_EQ(points.front(), (PathCell{1, 1}));
    EXPECT_LE(std::abs(points.back().x - 14) + std::abs(points.back().z - 10), 2);
    EXPECT_NE(points.back(), (PathCell{14, 10}));
    bool throughGap = false;
    for (size_t i = 0; i < points.size(); ++i) {
        throughGap = throughGap || (points[i] == PathCell{12, 4});
        ASSERT_NE(m_Planner.GetGridCell(PLANE_SINGLE, points[i].x, points[i].z), BLOCKED);
        if (i > 0) {
            ASSERT_LE(std::abs(points[i].x - points[i - 1].x), 1);
            ASSERT_LE(std::abs(points[i].z - points[i - 1].z), 1);
        }
    }
    EXPECT_TRUE(throughGap);
    EXPECT_GT(m_Planner.GetLastExpansions(), 0);

    // A blocked target moves to the first ring around it, to the cell there nearest to the
    // walker, written back to the caller.
    tc = 20, tr = 20;
    ASSERT_TRUE(m_Planner.getdirectpath(PLANE_SINGLE, 10, 10, tc, tr, points));
    EXPECT_EQ(tc, 19);
    EXPECT_EQ(tr, 19);
    EXPECT_NE(m_Planner.GetGridCell(PLANE_SINGLE, tc, tr), BLOCKED);
    // So does one in another region (the walled-in cell (2, 20)).
    tc = 2, tr = 20;
    ASSERT_TRUE(m_Planner.getdirectpath(PLANE_SINGLE, 10, 10, tc, tr, points));
    EXPECT_NE(m_Planner.GetRegionId(PLANE_SINGLE, tc, tr), m_Planner.GetRegionId(PLANE_SINGLE, 2, 20));
    EXPECT_EQ(m_Planner.GetRegionId(PLANE_SINGLE, tc, tr), m_Planner.GetRegionId(PLANE_SINGLE, 10, 10));

    struct Case
    {
        const char* name;
        int32_t fc, fr, tc, tr;
        bool searchFailed;
    };
    const Case failures[] = {
        {"start off the map", -1, 3, 5, 5, false},
        {"target off the map", 3, 3, 5, 32, false},
        {"start blocked", 20, 20, 5, 5, true},
        {"start walled in, target outside its region", 2, 20, 5, 5, false},
    };
    for (const Case& test : failures) {
        SCOPED_TRACE(test.name);
        int32_t c = test.tc, r = test.tr;
        points.assign(1, PathCell{9, 9});
        const bool ok = m_Planner.getdirectpath(PLANE_SINGLE, test.fc, test.fr, c, r, points);
        if (std::string(test.name).find("walled in") != std::string::npos) {
            // The walled-in cell's own region is its only reachable area: it stays where it is.
            EXPECT_TRUE(ok);
            EXPECT_EQ(c, 2);
            EXPECT_EQ(r, 20);
            EXPECT_TRUE(points.empty());
            continue;
        }
        EXPECT_FALSE(ok);
        if (test.searchFailed) {
            EXPECT_TRUE(m_Planner.HasSearchFailed());
        }
    }
}

TEST_F(PlannerFixture, LongPathsGrowPastAThousandPoints)
{
    // A serpentine corridor on a 128 map: far more than 1000 cells from one end to the other.
    std::vector<std::string> rows(128, std::string(128, '.'));
    for (int r = 1; r < 128; r += 2) {
        rows[static_cast<size_t>(r)] = std::string(128, '#');
        rows[static_cast<size_t>(r)][(r / 2) % 2 == 0 ? 127 : 0] = '.';
    }
    Build(128, rows);
    std::vector<PathCell> points;
    int32_t tc = 0, tr = 126;
    ASSERT_TRUE(m_Planner.getdirectpath(PLANE_SINGLE, 0, 0, tc, tr, points));
    EXPECT_GT(points.size(), 1000u);
    EXPECT_EQ(points.front(), (PathCell{0, 0}));
    EXPECT_EQ(tc, 0);
    EXPECT_EQ(tr, 126);
}

TEST_F(PlannerFixture, TemporaryCellAndRestore)
{
    Build(32, {"", "", "", "", "", "..#"});
    const uint16_t region = m_Planner.GetRegionId(PLANE_SINGLE, 0, 0);
    m_Planner.SetTempCell(PLANE_SINGLE, 2, 5, region);
    EXPECT_EQ(m_Planner.GetGridCell(PLANE_SINGLE, 2, 5), region);
    std::vector<PathCell> points;
    int32_t tc = 2, tr = 5;
    ASSERT_TRUE(m_Planner.getdirectpath(PLANE_SINGLE, 0, 0, tc, tr, points));
    EXPECT_EQ(tc, 2) << "the claimed cell is reachable for this search";
    EXPECT_EQ(tr, 5);
    m_Planner.RestoreTempCell();
    EXPECT_EQ(m_Planner.GetGridCell(PLANE_SINGLE, 2, 5), BLOCKED);
    m_Planner.RestoreTempCell();  // nothing remembered any more
    EXPECT_EQ(m_Planner.GetGridCell(PLANE_SINGLE, 2, 5), BLOCKED);
    // Off the map or on a bad plane: nothing is written or remembered.
    m_Planner.SetTempCell(PLANE_SINGLE, 40, 5, 1);
    m_Planner.SetTempCell(9, 2, 5, 1);
    m_Planner.RestoreTempCell();
    EXPECT_EQ(m_Planner.GetGridCell(PLANE_SINGLE, 2, 5), BLOCKED);
    EXPECT_EQ(CheckPlane(PLANE_SINGLE), "");
}

TEST_F(PlannerFixture, BuildPlanesAgainRelabelsFromScratch)
{
    Build(32, {"", "", "", "################################"});
    const uint16_t before = m_Planner.GetRegionId(PLANE_SINGLE, 0, 0);
    m_Planner.BuildPlanes(PATH_MASK_ALL);
    for (int32_t plane = 0; plane < PATH_PLANE_COUNT; ++plane)
        EXPECT_EQ(CheckPlane(plane), "") << plane;
    EXPECT_EQ(m_Planner.GetRegionId(PLANE_SINGLE, 0, 0), before);
    EXPECT_NE(m_Planner.GetRegionId(PLANE_SINGLE, 0, 0), m_Planner.GetRegionId(PLANE_SINGLE, 0, 10));
}

// A checkerboard of 1024 x 1024 cells has half a million separate areas: more than 16-bit
// labels can tell apart. The plane is refused (no reachable answers at all, no paths) instead
// of wrapping its labels, and its cells still carry their costs.
TEST(PathPlanner, PlanesWithMoreAreasThanLabelsAnswerNoRegion)
{
    class Checkerboard : public IPathTerrain
    {
    public:
        int32_t GetBlockedPlanes(int32_t column, int32_t row) const override
        {
            return (column + row) % 2 == 0 ? MASK_SINGLE : 0;
        }
    };
    LogCapture log;
    PathPlanner planner;
    ASSERT_TRUE(planner.Init(1024, 1024));
    planner.FillFromTerrain(Checkerboard());
    EXPECT_GT(log.Count(LOG_WARNING) + log.ErrorCount(), 0u);
    for (int32_t c : {1, 3, 501, 1023})
        EXPECT_EQ(planner.GetRegionId(PLANE_SINGLE, c, 0), PATH_CELL_BLOCKED) << c;
    std::vector<PathCell> points;
    int32_t tc = 3, tr = 0;
    EXPECT_FALSE(planner.getdirectpath(PLANE_SINGLE, 1, 0, tc, tr, points));
    EXPECT_EQ(planner.GetCellCost(1, 0, PLANE_SINGLE), PATH_COST_FREE);
    planner.SetCell(MASK_SINGLE, 1, 0, true);
    EXPECT_EQ(planner.GetCellCost(1, 0, PLANE_SINGLE), PATH_COST_BLOCKED);
    planner.SetCell(MASK_SINGLE, 0, 0, false);
    EXPECT_EQ(planner.GetCellCost(0, 0, PLANE_SINGLE), PATH_COST_FREE);
    // The large planes have few areas (all blocked here) and stay usable.
    planner.FlushDirtyRegion();
    EXPECT_EQ(planner.GetGridCell(2, 10, 10), PATH_CELL_BLOCKED);
}

TEST(PathPlanner, NoPathsBeforeThePlanesAreBuilt)
{
    PathPlanner planner;
    ASSERT_TRUE(planner.Init(32, 32));
    planner.SetCell(MASK_SINGLE, 5, 5, true);
    EXPECT_EQ(planner.GetRegionId(PLANE_SINGLE, 4, 4), PATH_CELL_FREE) << "raw cells until labelled";
    EXPECT_EQ(planner.GetRegionId(PLANE_SINGLE, 5, 5), PATH_CELL_BLOCKED);
    std::vector<PathCell> points;
    int32_t tc = 20, tr = 20;
    EXPECT_FALSE(planner.getdirectpath(PLANE_SINGLE, 1, 1, tc, tr, points));
    int32_t c = 5, r = 5;
    EXPECT_FALSE(planner.FindNearestReachable(PLANE_SINGLE, CPoint2D(IntToFixed(1), IntToFixed(1)), c, r, -1));
    planner.BuildPlanes(PATH_MASK_ALL);
    tc = 20, tr = 20;
    EXPECT_TRUE(planner.getdirectpath(PLANE_SINGLE, 1, 1, tc, tr, points));
}

namespace {
std::vector<uint16_t> AllCells(const PathPlanner& planner)
{
    std::vector<uint16_t> cells;
    for (int32_t plane = 0; plane < PATH_PLANE_COUNT; ++plane)
        for (int r = 0; r < planner.GetHeight(); ++r)
            for (int c = 0; c < planner.GetWidth(); ++c)
                cells.push_back(planner.GetGridCell(plane, c, r));
    return cells;
}
} // namespace

TEST(PathPlannerSavegame, SavedPlanesComeBackAsTheGameLeftThem)
{
    constexpr int kSide = 32;
    const std::vector<std::string> terrain = {"................", "....####........", "....####........",
                                              "....####........"};
    PathPlanner game;
    ASSERT_TRUE(game.Init(kSide, kSide));
    game.FillFromTerrain(DrawnTerrain(kSide, terrain));
    // What the game did since: ground the level blocks freed (a building's flattened
    // footprint), a wall put up, and one change not yet carried into the derived planes.
    for (int c = 4; c < 8; ++c)
        game.SetCell(PATH_MASK_ALL, c, 2, false);
    game.FlushDirtyRegion();
    for (int r = 8; r < 20; ++r)
        game.SetCell(PATH_MASK_ALL, 10, r, true);
    game.FlushDirtyRegion();
    game.SetCell(1 << PLANE_SINGLE, 20, 20, true);
    const std::string text = SaveText([&](CTextArchive& a) { game.Serialize(a); });

    // A loaded game's planes are those of the level.
    const auto level = [&] {
        auto planner = std::make_unique<PathPlanner>();
        EXPECT_TRUE(planner->Init(kSide, kSide));
        planner->FillFromTerrain(DrawnTerrain(kSide, terrain));
        return planner;
    };
    std::unique_ptr<PathPlanner> loaded = level();
    ASSERT_NE(AllCells(*loaded), AllCells(game));
    {
        LoadedArchive in(text);
        loaded->Serialize(in.archive);
    }
    EXPECT_EQ(AllCells(*loaded), AllCells(game));
    for (int32_t plane = 0; plane < PATH_PLANE_COUNT; ++plane)
        EXPECT_EQ(loaded->GetPlane(plane)->GetLabelCounter(), game.GetPlane(plane)->GetLabelCounter()) << plane;
    // The pending change reaches the derived planes of both alike.
    game.FlushDirtyRegion();
    loaded->FlushDirtyRegion();
    EXPECT_EQ(AllCells(*loaded), AllCells(game));
    EXPECT_EQ(loaded->GetCellCost(20, 20, PLANE_3X3), game.GetCellCost(20, 20, PLANE_3X3));

    // Older savegames have no planes: the level's stay. A plane whose runs do not cover the
    // map is refused with a line and stays as built.
    std::unique_ptr<PathPlanner> old = level();
    const std::vector<uint16_t> built = AllCells(*old);
    {
        LoadedArchive in("<m_Other>1</>");
        old->Serialize(in.archive);
    }
    EXPECT_EQ(AllCells(*old), built);
    LogCapture log;
    {
        LoadedArchive in("<m_PathPlanner><Plane0><m_LabelCounter>3</><m_Valid>1</><m_Cells><arraysize>2</>"
                         "<i0000>0</><i0001>1000</></></></>");
        old->Serialize(in.archive);
    }
    EXPECT_EQ(AllCells(*old), built);
    EXPECT_TRUE(log.Contains("Pfadebene 0 passt nicht"));

    // Savegames from before the divers' plane hold four planes: those come back, the fifth
    // stays as the level built it.
    const size_t fifth = text.find("<Plane4>");
    ASSERT_NE(fifth, std::string::npos);
    const std::string fourPlanes = text.substr(0, fifth) + text.substr(text.rfind("</>"));
    std::unique_ptr<PathPlanner> before = level();
    const std::unique_ptr<PathPlanner> untouched = level();
    {
        LoadedArchive in(fourPlanes);
        before->Serialize(in.archive);
    }
    before->FlushDirtyRegion();
    const auto planeCells = [](const PathPlanner& planner, int32_t plane) {
        std::vector<uint16_t> cells;
        for (int r = 0; r < planner.GetHeight(); ++r)
            for (int c = 0; c < planner.GetWidth(); ++c)
                cells.push_back(planner.GetGridCell(plane, c, r));
        return cells;
    };
    for (int32_t plane = 0; plane < PATH_PLANE_DIVING; ++plane)
        EXPECT_EQ(planeCells(*before, plane), planeCells(game, plane)) << plane;
    ASSERT_NE(planeCells(game, PATH_PLANE_DIVING), planeCells(*untouched, PATH_PLANE_DIVING)) << "the wall is on it";
    EXPECT_EQ(planeCells(*before, PATH_PLANE_DIVING), planeCells(*untouched, PATH_PLANE_DIVING));
    EXPECT_EQ(CompareWithFill(planeCells(*before, PATH_PLANE_DIVING), kSide, kSide), "");
}
