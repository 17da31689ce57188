#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GridMaps.h"
#include "MapGenerator.h"
#include "objects/Handle.h"
#include "objects/HID.h"
#include "objects/MatchRule.h"
#include "path/PathPlane.h"
#include "path/PathPlanner.h"
#include "path/PathTarget.h"

using namespace gridmaps;

namespace {

constexpr Fixed NEAREST_HALF = IntToFixed(1) / 2;

CPoint2D CellMiddle(int column, int row)
{
    return CPoint2D(IntToFixed(column) + NEAREST_HALF, IntToFixed(row) + NEAREST_HALF);
}

// A target that answers as the test sets it up and counts the questions.
struct FakeTarget : IPathTarget
{
    int32_t plane = -1;
    uint16_t region = CPathPlane::CELL_BLOCKED;
    int32_t ringExtra = 0;
    CPoint2D position;
    // Outline of an axis-aligned rectangle of cells (inclusive), when set.
    bool hasOutline = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    std::function<bool(const CPoint2D&)> lineOfFire = [](const CPoint2D&) { return true; };
    mutable int outlineQuestions = 0;
    mutable int lineOfFireQuestions = 0;

    int32_t GetPlaneIndex() const override { return plane; }
    uint16_t GetRegion(int32_t) const override { return region; }
    int32_t GetRingExtra() const override { return ringExtra; }
    CPoint2D GetPosition() const override { return position; }
    bool GetOutlinePoint(CPoint2D& point) const override
    {
        ++outlineQuestions;
        if (!hasOutline)
            return false;
        point = CPoint2D(std::clamp(point.m_x, IntToFixed(left), IntToFixed(right + 1)),
                         std::clamp(point.m_z, IntToFixed(top), IntToFixed(bottom + 1)));
        return true;
    }
    bool IsLineOfFireFree(const CPoint2D& point) const override
    {
        ++lineOfFireQuestions;
        return lineOfFire(point);
    }
};

class NearestFixture : public ::testing::Test
{
protected:
    void Load(int side, const std::vector<std::string>& rows)
    {
        m_Grid = Draw(side, side, rows);
        m_Plane = std::make_unique<CPathPlane>(nullptr, 0, side, side);
        ASSERT_TRUE(m_Plane->AttachGrid(m_Grid.data()));
        ASSERT_TRUE(m_Plane->BuildRegions());
        m_Plane->MergeRegions();
    }
    // A block of blocked cells, inclusive.
    static std::vector<std::string> Block(int left, int top, int right, int bottom)
    {
        std::vector<std::string> rows(static_cast<size_t>(bottom + 1));
        for (int r = top; r <= bottom; ++r)
            rows[static_cast<size_t>(r)] = std::string(static_cast<size_t>(left), '.') +
                                           std::string(static_cast<size_t>(right - left + 1), '#');
        return rows;
    }

    std::vector<uint16_t> m_Grid;
    std::unique_ptr<CPathPlane> m_Plane;
};

CallTarget BandRecord(Fixed minRange, Fixed maxRange)
{
    CallTarget range;
    range.m_MinRange = minRange;
    range.m_MaxRange = maxRange;
    return range;
}

}  // namespace

// A building 7 x 7 cells around its target cell: the rings it adds decide whether a limited
// search reaches its edge; an unlimited search stays unlimited.
TEST_F(NearestFixture, TargetRingsWidenALimitedSearchOnly)
{
    Load(32, Block(7, 5, 13, 11));
    struct Case
    {
        const char* name;
        int radius;
        int ringExtra;
        bool found;
        int column, row;
    };
    const Case cases[] = {
        {"radius 2 ends inside the building", 2, 0, false, 0, 0},
        {"radius 2 plus the building's side 5 reaches its edge", 2, 5, true, 6, 8},
        {"radius 2 plus 1 still inside", 2, 1, false, 0, 0},
        {"no limit with a wall piece's 2 rings", -1, 2, true, 6, 8},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        FakeTarget target;
        target.ringExtra = test.ringExtra;
        target.position = CellMiddle(10, 8);
        int c = 10, r = 8;
        EXPECT_EQ(m_Plane->FindNearestReachable(CellMiddle(1, 8), c, r, test.radius, nullptr, &target), test.found);
        EXPECT_EQ(c, test.column);
        EXPECT_EQ(r, test.row);
    }
}

// A target on the walker's plane standing in another region fails before any ring is looked
// at; one in the walker's region, or on another plane, is searched for.
TEST_F(NearestFixture, TargetInAnotherRegionFailsAtOnce)
{
    std::vector<std::string> rows(16, "........#");
    Load(16, rows);
    struct Case
    {
        const char* name;
        int32_t plane;
        int targetColumn;
        bool found;
    };
    const Case cases[] = {
        {"own region differs", 0, 12, false},
        {"same region", 0, 5, true},
        {"walks on another plane", 2, 12, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        FakeTarget target;
        target.plane = test.plane;
        target.position = CellMiddle(test.targetColumn, 4);
        target.region = m_Plane->GetRegion(test.targetColumn, 4);
        int c = test.targetColumn, r = 4;
        EXPECT_EQ(m_Plane->FindNearestReachable(CellMiddle(1, 4), c, r, -1, nullptr, &target), test.found);
        if (!test.found) {
            EXPECT_EQ(target.outlineQuestions, 0);
        }
    }
}

// Range records: the band is measured to the building's outline, not its centre; the four
// corners of a cell must lie in a wide band; a point with a radius narrows the search; and a
// range record looks one ring further for a nearer cell.
TEST_F(NearestFixture, RangeRecordsChooseTheCell)
{
    struct Case
    {
        const char* name;
        bool building;  // 5 x 5 cells blocked at columns 10..14, rows 6..10, with its outline
        CallTarget range;
        bool found;
        int column, row;
    };
    CallTarget nearPoint = BandRecord(-1, -1);
    nearPoint.m_Point = CellMiddle(12, 3);
    nearPoint.m_SearchPosition = IntToFixed(1);
    const Case cases[] = {
        // One cell from the outline: the cell left of the building in the target's row.
        {"band to the outline", true, BandRecord(0, IntToFixed(1)), true, 9, 8},
        // Every corner at least 3 cells from the target's centre: ring 3 has (9, 5) first, ring 4
        // brings the nearer (8, 8), and the search stops there.
        {"corners in the band, one ring further", false, BandRecord(IntToFixed(3), IntToFixed(20)), true, 8, 8},
        // Within one cell of (12.5, 3.5): ring 4 finds (12, 4), ring 5 the nearer (11, 3).
        {"near a point", false, nearPoint, true, 11, 3},
        {"band nobody reaches", false, BandRecord(IntToFixed(40), IntToFixed(41)), false, 0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Load(32, test.building ? Block(10, 6, 14, 10) : std::vector<std::string>{});
        FakeTarget target;
        target.position = CellMiddle(12, 8);
        if (test.building) {
            target.hasOutline = true;
            target.left = 10, target.top = 6, target.right = 14, target.bottom = 10;
        }
        int c = 12, r = 8;
        EXPECT_EQ(m_Plane->FindNearestReachable(CellMiddle(1, 8), c, r, -1, &test.range, &target), test.found);
        EXPECT_EQ(c, test.column);
        EXPECT_EQ(r, test.row);
    }
    // Without the outline the same band around the building's centre lies inside the building.
    Load(32, Block(10, 6, 14, 10));
    FakeTarget centreOnly;
    centreOnly.position = CellMiddle(12, 8);
    const CallTarget band = BandRecord(0, IntToFixed(1));
    int c = 12, r = 8;
    EXPECT_FALSE(m_Plane->FindNearestReachable(CellMiddle(1, 8), c, r, -1, &band, &centreOnly));
}

// The line of fire is asked of the cells that pass everything else, at most 300 times a search;
// after that a cell passes without it.
TEST_F(NearestFixture, LineOfFireDecidesUpToItsLimit)
{
    Load(64, {});
    CallTarget range = BandRecord(0, IntToFixed(60));
    range.m_CheckHeight = true;
    {
        // Rings 0..2 are all refused; ring 3 finds (9, 8), ring 4 the nearer (8, 8).
        SCOPED_TRACE("shots only from column 9 and below");
        FakeTarget target;
        target.position = CPoint2D(IntToFixed(12) + 1000, IntToFixed(8) + 3000);
        target.lineOfFire = [](const CPoint2D& p) { return FixedToInt(p.m_x) <= 9; };
        int c = 12, r = 8;
        ASSERT_TRUE(m_Plane->FindNearestReachable(CellMiddle(1, 8), c, r, -1, &range, &target));
        EXPECT_EQ(c, 8);
        EXPECT_EQ(r, 8);
        EXPECT_GE(target.lineOfFireQuestions, 25);
    }
    {
        SCOPED_TRACE("no shot anywhere");
        FakeTarget target;
        target.position = CPoint2D(IntToFixed(30) + 1000, IntToFixed(8) + 3000);
        target.lineOfFire = [](const CPoint2D&) { return false; };
        int c = 30, r = 8;
        EXPECT_TRUE(m_Plane->FindNearestReachable(CellMiddle(1, 8), c, r, -1, &range, &target));
        EXPECT_EQ(target.lineOfFireQuestions, CPathPlane::LINE_OF_FIRE_TESTS_MAX);
    }
    {
        SCOPED_TRACE("without the flag nobody is asked");
        FakeTarget target;
        target.position = CellMiddle(30, 8);
        target.lineOfFire = [](const CPoint2D&) { return false; };
        const CallTarget plain = BandRecord(0, IntToFixed(60));
        int c = 30, r = 8;
        EXPECT_TRUE(m_Plane->FindNearestReachable(CellMiddle(1, 8), c, r, -1, &plain, &target));
        EXPECT_EQ(std::make_pair(c, r), std::make_pair(30, 8));
        EXPECT_EQ(target.lineOfFireQuestions, 0);
    }
}

// A boat (water plane) sent to a place on land (second plane): the shore cell it stops at must
// have land of the target's own land region within the radius. A wall splits the land into a
// north and a south part; the walker floats in the south-west.
TEST_F(NearestFixture, SecondPlaneNeedsTheTargetCellsRegionNearby)
{
    // Water: columns 0..9 free. Land: columns 9..15 free, a wall along row 8.
    std::vector<std::string> waterRows(16, "..........######");
    std::vector<std::string> landRows(16, ".........");
    for (std::string& row : landRows)
        row = "#########.......";
    landRows[8] = "################";
    Load(16, waterRows);
    std::vector<uint16_t> land = Draw(16, 16, landRows);
    CPathPlane second(nullptr, 2, 16, 16);
    ASSERT_TRUE(second.AttachGrid(land.data()));
    ASSERT_TRUE(second.BuildRegions());
    second.MergeRegions();
    struct Case
    {
        const char* name;
        int column, row, radius;
        bool found;
        int expectColumn, expectRow, expectSecondColumn, expectSecondRow;
    };
    const Case cases[] = {
        // Only the shore column of the northern land qualifies; its cell nearest the walker.
        {"north land", 14, 2, 1, true, 9, 7, 9, 7},
        // The wall cell (9, 8) is water and near southern land, but (9, 12) is nearer the walker.
        {"south land", 14, 13, 1, true, 9, 12, 9, 12},
        {"target on the wall: no land region", 14, 8, 3, false, 0, 0, -1, -1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        int c = test.column, r = test.row, sc = -1, sr = -1;
        EXPECT_EQ(m_Plane->FindNearestReachable(CellMiddle(1, 12), c, r, test.radius, nullptr, nullptr, &second, &sc, &sr),
                  test.found);
        EXPECT_EQ(std::make_pair(c, r), std::make_pair(test.expectColumn, test.expectRow));
        EXPECT_EQ(std::make_pair(sc, sr), std::make_pair(test.expectSecondColumn, test.expectSecondRow));
    }
}

// Through the planner with a game object as the target: an object without behaviours answers
// no plane, no outline and no extra rings, and is measured from its position.
TEST(NearestReachablePlanner, GameObjectTargetWithoutBehaviours)
{
    PathPlanner planner;
    ASSERT_TRUE(planner.Init(32, 32));
    for (int r = 5; r <= 11; ++r)
        for (int c = 7; c <= 13; ++c)
            planner.SetCell(PATH_MASK_ALL, c, r, true);
    planner.BuildPlanes(PATH_MASK_ALL);
    CHandle object(nullptr, MakeHID(1, 0, 1));
    object.StorePos(CPoint3D(CellMiddle(10, 8), 0));
    const CallTarget band = BandRecord(0, IntToFixed(5));
    int c = 10, r = 8;
    ASSERT_TRUE(planner.FindNearestReachable(0, CellMiddle(1, 8), c, r, -1, &band, &object));
    // Every corner within 5 cells of the object's centre: the first free column on its left.
    EXPECT_EQ(std::make_pair(c, r), std::make_pair(6, 8));
    c = 10, r = 8;
    EXPECT_FALSE(planner.FindNearestReachable(0, CellMiddle(1, 8), c, r, 2, &band, &object));
}

// A batch for a group's followers gives every walker the answer of its own search: followers
// round one target (a few cells apart, the same offsets a formation uses), some of them standing
// in other regions or on blocked cells, on every kind of the benchmark's maps.
TEST(NearestReachableBatch, EveryAnswerIsTheWalkersOwnSearch)
{
    int compared = 0, found = 0;
    for (mapgen::MapKind kind : mapgen::AllKinds())
        for (uint32_t seed : {20261214u, 7u}) {
            const mapgen::GridMap map = mapgen::Generate(kind, 64, seed);
            SCOPED_TRACE(map.name + " seed " + std::to_string(seed));
            std::vector<uint16_t> grid(map.blocked.size());
            for (size_t i = 0; i < grid.size(); ++i)
                grid[i] = map.blocked[i] != 0 ? CPathPlane::CELL_BLOCKED : CPathPlane::CELL_UNLABELLED;
            CPathPlane plane(nullptr, 0, map.side, map.side);
            ASSERT_TRUE(plane.AttachGrid(grid.data()));
            ASSERT_TRUE(plane.BuildRegions());
            plane.MergeRegions();
            Lcg rng(seed);
            for (int group = 0; group < 40; ++group) {
                const int gc = rng.Below(map.side), gr = rng.Below(map.side);
                const int spread = rng.Below(6);
                // Most followers stand together near one cell, as a sub-group does.
                const int sc = rng.Below(map.side), sr = rng.Below(map.side);
                std::vector<CPathPlane::NearestRequest> batch;
                for (int i = 0; i < 12; ++i) {
                    CPathPlane::NearestRequest request;
                    const bool near = i < 9;
                    const int column = near ? std::clamp(sc + rng.Below(5) - 2, 0, map.side - 1) : rng.Below(map.side);
                    const int row = near ? std::clamp(sr + rng.Below(5) - 2, 0, map.side - 1) : rng.Below(map.side);
                    // Every third walker stands off the middle of its cell.
                    const Fixed inside = i % 3 == 0 ? static_cast<Fixed>(rng.Below(4096)) : NEAREST_HALF;
                    request.start = CPoint2D(IntToFixed(column) + inside, IntToFixed(row) + (i % 3 == 0 ? inside / 3 : NEAREST_HALF));
                    // One target off the map's side.
                    request.column = i == 11 && group % 5 == 0 ? map.side : gc + rng.Below(2 * spread + 1) - spread;
                    request.row = gr + rng.Below(2 * spread + 1) - spread;
                    batch.push_back(request);
                }
                const std::vector<CPathPlane::NearestRequest> asked = batch;
                plane.FindNearestReachableForAll(batch);
                for (size_t i = 0; i < batch.size(); ++i) {
                    int c = asked[i].column, r = asked[i].row;
                    const bool alone = plane.FindNearestReachable(asked[i].start, c, r, -1);
                    ASSERT_EQ(batch[i].found, alone) << "group " << group << " walker " << i;
                    ASSERT_EQ(std::make_pair(batch[i].column, batch[i].row), std::make_pair(c, r))
                        << "group " << group << " walker " << i << " target " << asked[i].column << "," << asked[i].row;
                    ++compared;
                    found += alone ? 1 : 0;
                }
            }
        }
    EXPECT_GT(found, compared / 2) << "most walkers find a cell";
    EXPECT_LT(found, compared) << "some stand on blocked cells or aim off the map";
}

// A plane that has no labels answers every request with nothing, as a search does.
TEST(NearestReachableBatch, AnUnattachedPlaneFindsNothing)
{
    CPathPlane plane(nullptr, 0, 32, 32);
    std::vector<CPathPlane::NearestRequest> batch = {{CellMiddle(1, 1), 5, 5, true}};
    plane.FindNearestReachableForAll(batch);
    EXPECT_FALSE(batch[0].found);
    EXPECT_EQ(std::make_pair(batch[0].column, batch[0].row), std::make_pair(0, 0));
}
