/*
 * Checks the region labels that CPathPlane keeps for a grid, and the questions answered from them:
 * reachability, nearest cells, straight lines and path smoothing. Typically a test loads a drawn,
 * random or open grid, labels it, perhaps blocks or frees cells, and then compares the whole grid
 * with CompareWithFill or single answers with worked-out values. The plane writes its labels into
 * the very buffer the fixture owns, so both sides share that state. The order of calls matters:
 * attach the grid, build regions per 16 x 16 block, merge them across block borders, and only then
 * update cells.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "GridMaps.h"
#include "path/PathPlane.h"
#include "support/LogCapture.h"

using namespace gridmaps;

namespace {

// Owns a grid and the plane attached to it. The plane works on m_Grid's memory, so the vector must
// not be resized while the plane is in use; being declared before m_Plane, it is also destroyed
// after it.
class PlaneFixture : public ::testing::Test
{
protected:
    void Load(int width, int height, std::vector<uint16_t> grid)
    {
        m_Width = width;
        m_Height = height;
        m_Grid = std::move(grid);
        m_Plane = std::make_unique<CPathPlane>(nullptr, 0, width, height);
        // Attached only after the move above, so that the plane gets the buffer that stays in the
        // fixture. A failed ASSERT leaves only this function, not the test that called it.
        ASSERT_TRUE(m_Plane->AttachGrid(m_Grid.data()));
    }
    // Without the second step neighbouring blocks keep separate labels, and an open map wider than
    // 16 cells would look split.
    void Label()
    {
        ASSERT_TRUE(m_Plane->BuildRegions());
        m_Plane->MergeRegions();
    }
    // Reads m_Grid directly instead of asking the plane, which works because the plane stores its
    // labels there in place of the free cells.
    std::string Check() const { return CompareWithFill(m_Grid, m_Width, m_Height); }

    int m_Width = 0;
    int m_Height = 0;
    std::vector<uint16_t> m_Grid;
    std::unique_ptr<CPathPlane> m_Plane;
};

// Rows may be shorter than the width and fewer than the height: cells that are not drawn are free,
// so an empty list is an open map.
struct DrawnMap
{
    const char* name;
    int width;
    int height;
    std::vector<std::string> rows;
};

const std::vector<DrawnMap>& DrawnMaps()
{
    // Blocks are 16 cells wide, so the walls are placed around columns and rows 15 and 16. In the
    // map with one gap, (16, 13) is the only link between columns 0..15 and 17..31. The ring
    // across four blocks encloses columns 14..17 and rows 14..16, a room that has cells in all
    // four blocks and must still end up with one label.
    static const std::vector<DrawnMap> maps = {
        {"open map", 32, 32, {}},
        {"wall along the block border splits the map", 32, 16,
         {"...............#", "...............#", "...............#", "...............#", "...............#",
          "...............#", "...............#", "...............#", "...............#", "...............#",
          "...............#", "...............#", "...............#", "...............#", "...............#",
          "...............#"}},
        {"wall with one gap joins across the border", 32, 16,
         {"................#", "................#", "................#", "................#", "................#",
          "................#", "................#", "................#", "................#", "................#",
          "................#", "................#", "................#", ".................", "................#",
          "................#"}},
        {"cells touching only diagonally stay apart", 16, 16, {"#.#", ".#.", "#.#"}},
        {"U shape leaves its block and comes back", 32, 32,
         {"..........#.....", "..........#.....", "..........#.....", "..........#.....", "..........#.....",
          "..........#.....", "..........#.....", "..........#.....", "..........#.....", "..........#.....",
          "..........#.....", "..........#.....", "..........#.....", "..........#.....", "..........#.....",
          "###########....."}},
        {"enclosed room inside one block", 16, 16,
         {"......", ".####.", ".#..#.", ".#..#.", ".####.", "......"}},
        {"ring across four blocks", 32, 32,
         {"", "", "", "", "", "", "", "", "", "", "", "", "",
          ".............######", ".............#....#", ".............#....#", ".............#....#",
          ".............######"}},
    };
    return maps;
}

}  // namespace

TEST_F(PlaneFixture, LabelsOfDrawnMapsMatchAFloodFill)
{
    for (const DrawnMap& map : DrawnMaps()) {
        SCOPED_TRACE(map.name);
        Load(map.width, map.height, Draw(map.width, map.height, map.rows));
        Label();
        EXPECT_EQ(Check(), "");
    }
}

TEST_F(PlaneFixture, BuildRegionsLabelsEachBlockAreaApartInBlockOrder)
{
    // Before the merge an open 32 x 16 map has one area per block, numbered in block order.
    Load(32, 16, Draw(32, 16, {}));
    ASSERT_TRUE(m_Plane->BuildRegions());
    EXPECT_EQ(m_Plane->GetRegion(0, 0), 1);
    EXPECT_EQ(m_Plane->GetRegion(15, 15), 1);
    EXPECT_EQ(m_Plane->GetRegion(16, 0), 2);
    // Labels 1 and 2 are taken, so the counter stands at the next one to hand out.
    EXPECT_EQ(m_Plane->GetLabelCounter(), 3);
    // The two cells are free neighbours, but reachability compares labels, and the block border
    // between columns 15 and 16 has not been joined yet.
    EXPECT_FALSE(m_Plane->IsReachable(15, 0, 16, 0));
    m_Plane->MergeRegions();
    EXPECT_TRUE(m_Plane->IsReachable(15, 0, 16, 0));
    EXPECT_EQ(m_Plane->GetRegion(0, 0), 2);  // the smaller label becomes the larger one
}

TEST_F(PlaneFixture, QueriesOutsideTheMapReadAsBlocked)
{
    Load(16, 16, Draw(16, 16, {"#"}));
    Label();
    EXPECT_EQ(m_Plane->GetRegion(-1, 0), CPathPlane::CELL_BLOCKED);
    EXPECT_EQ(m_Plane->GetRegion(0, 16), CPathPlane::CELL_BLOCKED);
    // The same outside cell twice still fails, although both ends read as CELL_BLOCKED: being on
    // the map is a condition of its own, unlike the blocked pair inside the map below.
    EXPECT_FALSE(m_Plane->IsReachable(-1, 0, -1, 0));
    EXPECT_TRUE(m_Plane->IsReachable(0, 0, 0, 0));  // two blocked cells compare equal
    EXPECT_FALSE(m_Plane->IsFree(0, 0));
    EXPECT_FALSE(m_Plane->IsFree(16, 3));
}

// Only the width of 24 is at fault here, as the height is 16 and the buffer has the full size.
// After the refusal the plane has no grid: cells read as blocked and building regions fails as
// well.
TEST_F(PlaneFixture, SidesThatAreNotMultiplesOf16AreRefused)
{
    LogCapture log;
    std::vector<uint16_t> grid(24 * 16, FREE);
    CPathPlane plane(nullptr, 2, 24, 16);
    EXPECT_FALSE(plane.AttachGrid(grid.data()));
    EXPECT_EQ(log.Count(LOG_WARNING), 1u);
    EXPECT_EQ(plane.GetRegion(0, 0), CPathPlane::CELL_BLOCKED);
    EXPECT_FALSE(plane.BuildRegions());
}

TEST_F(PlaneFixture, CuttingAndReopeningACorridorChangesReachabilityAtOnce)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> rows;
        int cutColumn, cutRow;
        int leftColumn, leftRow, rightColumn, rightRow;
    };
    // Two cases draw only 16 columns of a map that is 32 wide, so columns 16..31 of those rows
    // stay free. That opens no way round, because the cut at column 7 lies in the stretch that is
    // walled in. The last case cuts at column 16, the first column of the second block.
    const std::vector<Case> cases = {
        {"corridor inside one block", {"################", "................", "################"}, 7, 1, 0, 1, 15,
         1},
        {"corridor across a block border", {"################################",
                                            "................................",
                                            "################################"},
         20, 1, 2, 1, 30, 1},
        {"corridor along the map edge", {"................", "################"}, 7, 0, 0, 0, 15, 0},
        {"corridor at the block border column", {"################################",
                                                 "................................",
                                                 "################################"},
         16, 1, 2, 1, 30, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Everything below the drawn rows is walled off, so the corridor is the only way.
        std::vector<std::string> rows = test.rows;
        while (rows.size() < 16)
            rows.push_back(std::string(32, '#'));
        Load(32, 16, Draw(32, 16, rows));
        Label();
        ASSERT_TRUE(m_Plane->IsReachable(test.leftColumn, test.leftRow, test.rightColumn, test.rightRow));
        // The answer is asked for before any merge, so blocking the cell must itself give one side
        // of the corridor another label.
        m_Plane->BlockCell(test.cutColumn, test.cutRow);
        EXPECT_FALSE(m_Plane->IsReachable(test.leftColumn, test.leftRow, test.rightColumn, test.rightRow));
        m_Plane->MergeRegions();
        EXPECT_EQ(Check(), "");
        // Freeing must join both sides by itself too: neither check below is preceded by a merge.
        m_Plane->FreeCell(test.cutColumn, test.cutRow);
        EXPECT_TRUE(m_Plane->IsReachable(test.leftColumn, test.leftRow, test.rightColumn, test.rightRow));
        EXPECT_EQ(Check(), "");
    }
}

TEST_F(PlaneFixture, BlockingWithoutSplitKeepsTheOldLabelInTheBlock)
{
    Load(16, 16, Draw(16, 16, {}));
    Label();
    const uint16_t before = m_Plane->GetRegion(0, 0);
    m_Plane->BlockCell(5, 5);
    m_Plane->BlockCell(6, 6);  // (6, 5) now has two blocked diagonals but stays joined
    // Now (6, 5) has blocked cells on its left, on its right and below. Its upper neighbour (6, 4)
    // is the one link left, and that is enough to keep the label.
    m_Plane->BlockCell(7, 5);
    EXPECT_EQ(m_Plane->GetRegion(0, 0), before);
    EXPECT_EQ(m_Plane->GetRegion(6, 5), before);
    EXPECT_EQ(Check(), "");
}

TEST_F(PlaneFixture, RandomUpdatesAgreeWithAFreshFillAfterEachFlush)
{
    Lcg rng(20261214);
    const int sizes[][2] = {{32, 32}, {64, 48}, {64, 64}};
    for (const auto& size : sizes)
        for (int percent : {15, 30, 45}) {
            const int width = size[0], height = size[1];
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(percent) + "%");
            Load(width, height, Random(width, height, percent, rng));
            Label();
            ASSERT_EQ(Check(), "");
            for (int flush = 0; flush < 40; ++flush) {
                for (int i = 0; i < 15; ++i) {
                    const int c = rng.Below(width), r = rng.Below(height);
                    // Blocks slightly more often than the map was filled: at 15 percent the draws
                    // 0..19 of 100 block, which is 20 percent. A cell may also be set to the state
                    // it already has, and that must change nothing.
                    m_Plane->UpdateCell(c, r, rng.Below(100) < percent + 5);
                    // A freed cell needs a real label at once, without waiting for the next flush.
                    ASSERT_NE(m_Plane->GetRegion(c, r), CPathPlane::CELL_UNLABELLED);
                }
                m_Plane->MergeRegions();
                ASSERT_EQ(Check(), "") << "after flush " << flush;
            }
        }
}

TEST_F(PlaneFixture, EveryFlushAfterSingleBlocksAgreesWithAFreshFill)
{
    // Fills stay inside their block, so between a block and the next flush a cut area may
    // still share its label with the far side; each flush must set that right.
    Lcg rng(77);
    Load(64, 64, Random(64, 64, 30, rng));
    Label();
    for (int i = 0; i < 600; ++i) {
        // Cells are only ever blocked here, so areas can shrink or split but not join. The draw
        // may hit a cell that is blocked already.
        m_Plane->BlockCell(rng.Below(64), rng.Below(64));
        m_Plane->MergeRegions();
        ASSERT_EQ(Check(), "") << "after block " << i;
    }
}

// Cells of a wall in the order they are built.
std::vector<std::pair<int, int>> Ring(int left, int top, int right, int bottom)
{
    std::vector<std::pair<int, int>> cells;
    // Each side leaves out the corners that earlier sides have laid, so no cell comes twice as
    // long as the rectangle has at least two rows and two columns. Ring(8, 8, 40, 40) gives 33 +
    // 32 + 32 + 31 = 128 cells, clockwise from the top left.
    for (int c = left; c <= right; ++c)
        cells.emplace_back(c, top);
    for (int r = top + 1; r <= bottom; ++r)
        cells.emplace_back(right, r);
    for (int c = right - 1; c >= left; --c)
        cells.emplace_back(c, bottom);
    for (int r = bottom - 1; r > top; --r)
        cells.emplace_back(left, r);
    return cells;
}

std::vector<std::pair<int, int>> Line(int c0, int r0, int c1, int r1)
{
    std::vector<std::pair<int, int>> cells;
    // One cell per step along the longer side. A single cell has 0 steps, and the max with 1 below
    // keeps the division valid. Line(0, 40, 40, 0) takes 40 steps through (0, 40), (1, 39) and so
    // on; its cells touch only at their corners, which still closes the way because areas join
    // along cell sides only.
    const int steps = std::max(std::abs(c1 - c0), std::abs(r1 - r0));
    for (int i = 0; i <= steps; ++i)
        cells.emplace_back(c0 + (c1 - c0) * i / std::max(steps, 1), r0 + (r1 - r0) * i / std::max(steps, 1));
    return cells;
}

TEST_F(PlaneFixture, WallsBuiltCellByCellCutTheirAreaOffAtOnce)
{
    // Labels must match a fill after every single cell, with no merge in between: the cut is
    // often made in one block while the two sides meet again only in others.
    struct Wall
    {
        const char* name;
        int width, height;
        std::vector<std::pair<int, int>> cells;
        int outsideColumn, outsideRow;  // on the larger side
        int insideColumn, insideRow;    // -1: the wall cuts nothing off
    };
    std::vector<std::pair<int, int>> backwards = Ring(8, 8, 40, 40);
    std::reverse(backwards.begin(), backwards.end());
    // Runs down from the top edge to row 12 and then right to the last column, so the map's top
    // and right edges close the box over columns 21..63 and rows 0..11.
    std::vector<std::pair<int, int>> edgeBox = Line(20, 0, 20, 12);
    for (const auto& cell : Line(21, 12, 63, 12))
        edgeBox.push_back(cell);
    const Wall walls[] = {
        {"ring across many blocks", 64, 64, Ring(8, 8, 40, 40), 0, 63, 20, 20},
        {"the same ring built the other way round", 64, 64, backwards, 0, 63, 20, 20},
        {"ring inside one block", 64, 64, Ring(17, 17, 22, 22), 0, 63, 19, 19},
        {"ring on block borders", 64, 64, Ring(15, 15, 32, 32), 0, 63, 20, 20},
        {"line across the whole map", 64, 48, Line(0, 30, 63, 30), 5, 5, 5, 45},
        {"diagonal steps across a corner", 64, 64, Line(0, 40, 40, 0), 63, 63, 5, 5},
        {"line down the map's right edge", 64, 64, Line(63, 3, 63, 60), 0, 63, -1, -1},
        {"map corner walled off with the edges as two sides", 64, 64, edgeBox, 0, 63, 40, 5},
        {"ring with a gap stays one area", 64, 64,
         [] {
             auto cells = Ring(8, 8, 40, 40);
             // The top row takes indices 0..32 and the right side follows from (40, 9), so index
             // 50 is (40, 26). The gap lies in the right side and not on a corner, where it would
             // not connect the inside.
             cells.erase(cells.begin() + 50);
             return cells;
         }(),
         0, 63, -1, -1},
    };
    for (const Wall& wall : walls) {
        SCOPED_TRACE(wall.name);
        Load(wall.width, wall.height, std::vector<uint16_t>(static_cast<size_t>(wall.width) * wall.height, FREE));
        Label();
        // Taken before the first wall cell for the comparison at the end. It relies on the outside
        // cell lying on the larger side: the ring from 8 to 40 encloses 31 x 31 = 961 cells and
        // leaves 3007 outside.
        const uint16_t outside = m_Plane->GetRegion(wall.outsideColumn, wall.outsideRow);
        for (size_t i = 0; i < wall.cells.size(); ++i) {
            m_Plane->BlockCell(wall.cells[i].first, wall.cells[i].second);
            // Checking after each cell, not just at the end, shows the exact cell at which a label
            // goes wrong.
            ASSERT_EQ(Check(), "") << "after wall cell " << i;
        }
        // Where nothing is cut off, (20, 20) has to stay reachable; for the ring with a gap that
        // cell is inside the ring.
        if (wall.insideColumn >= 0)
            EXPECT_FALSE(m_Plane->IsReachable(wall.outsideColumn, wall.outsideRow, wall.insideColumn, wall.insideRow));
        else
            EXPECT_TRUE(m_Plane->IsReachable(wall.outsideColumn, wall.outsideRow, 20, 20));
        // The larger side keeps its number: only the part cut off is relabelled.
        EXPECT_EQ(m_Plane->GetRegion(wall.outsideColumn, wall.outsideRow), outside);
        // Opening the wall again joins the two sides at once.
        m_Plane->FreeCell(wall.cells[wall.cells.size() / 2].first, wall.cells[wall.cells.size() / 2].second);
        EXPECT_EQ(Check(), "");
    }
}

TEST_F(PlaneFixture, RandomWallLinesAgreeWithAFillAfterEveryCell)
{
    Lcg rng(4711);
    const int sizes[][2] = {{64, 64}, {128, 96}};
    for (const auto& size : sizes) {
        const int width = size[0], height = size[1];
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        Load(width, height, Random(width, height, 10, rng));
        Label();
        for (int wall = 0; wall < 60; ++wall) {
            // The length is 4..43 steps, clipped below at the map's far edge. A line that starts
            // on that edge shrinks to a single cell.
            const int c = rng.Below(width), r = rng.Below(height), length = 4 + rng.Below(40);
            const bool across = rng.Below(2) == 0;
            const auto cells = across ? Line(c, r, std::min(width - 1, c + length), r)
                                      : Line(c, r, c, std::min(height - 1, r + length));
            const bool opening = rng.Below(5) == 0;  // now and then a line is torn down again
            for (const auto& cell : cells) {
                // Lines cross older walls and the random filling, so many cells already have the
                // wanted state and are simply set again.
                m_Plane->UpdateCell(cell.first, cell.second, !opening);
                ASSERT_EQ(Check(), "") << "wall " << wall << " at " << cell.first << ", " << cell.second;
            }
        }
    }
}

TEST_F(PlaneFixture, NearestFreeCellAndNearestCellOfARegion)
{
    std::vector<std::string> rows(16, "...........#....");
    rows[0] = rows[1] = rows[2] = "#####......#....";
    rows[3] = "####.......#....";
    rows[7] = rows[9] = "......###..#....";
    rows[8] = "......#.#..#....";
    Load(16, 16, Draw(16, 16, rows));
    Label();
    struct Case
    {
        const char* name;
        int column, row;
        bool region;  // search the region of (regionColumn, regionRow) instead of any free cell
        int regionColumn, regionRow;
        bool found;
        int expectColumn, expectRow;
    };
    // The search goes outwards in square rings and picks by Manhattan distance within the first
    // ring that has a hit. Around (1, 1) rings 1 and 2 are all blocked; ring 3 has (4, 3) at
    // distance 5 and (1, 4) at distance 3, so (1, 4) wins. Around (6, 7) both (6, 6) and (5, 7)
    // are 1 away, and the upper one is visited first. From the pocket (7, 8) ring 1 is all wall,
    // and ring 2 gives (7, 6).
    const std::vector<Case> cases = {
        {"free target is its own answer", 2, 12, false, 0, 0, true, 2, 12},
        {"blocked corner: nearest by Manhattan distance within the first ring with a hit", 1, 1, false, 0, 0, true,
         1, 4},
        {"first of equal distances in ring order wins", 6, 7, false, 0, 0, true, 6, 6},
        {"region beyond the wall", 9, 6, true, 13, 6, true, 12, 6},
        {"region search skips the enclosed pocket", 7, 8, true, 0, 15, true, 7, 6},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        int c = test.column, r = test.row;
        const bool found = test.region
                               ? m_Plane->FindNearestCellInRegion(c, r, m_Plane->GetRegion(test.regionColumn, test.regionRow))
                               : m_Plane->FindNearestFreeCell(c, r);
        EXPECT_EQ(found, test.found);
        EXPECT_EQ(c, test.expectColumn);
        EXPECT_EQ(r, test.expectRow);
    }
    int c = 3, r = 3;
    // No cell carries this label. A failed search overwrites the target with (0, 0), so the result
    // must be checked before the cell is used.
    EXPECT_FALSE(m_Plane->FindNearestCellInRegion(c, r, 0x1234));
    EXPECT_EQ(c, 0);
    EXPECT_EQ(r, 0);
}

TEST_F(PlaneFixture, StraightLinesStayInOneRegion)
{
    Load(16, 16, Draw(16, 16, {"", "", "", "", "", "", "", "", "........#", "........#", "........#"}));
    Label();
    const uint16_t region = m_Plane->GetRegion(0, 0);
    // Sixteen steps of 256 make up a cell, so the default of 8 adds 2048 and lands in its middle.
    auto at = [](int cells, int sixteenths = 8) { return IntToFixed(cells) + sixteenths * 256; };
    struct Case
    {
        const char* name;
        Fixed x1, z1, x2, z2;
        bool inRegion;
    };
    // The wall is column 8 in rows 8..10. The line from (4, 6) to (12, 12) passes x = 8.5 at z =
    // 9.5 and hits (8, 9); the one from (2, 7) to (14, 3) passes there at z = 5.5, above the wall.
    const std::vector<Case> cases = {
        {"horizontal line in the open", at(0), at(2), at(15), at(2), true},
        {"vertical line through the wall column", at(8), at(0), at(8), at(15), false},
        {"vertical line beside the wall", at(9), at(0), at(9), at(15), true},
        {"diagonal crossing the wall", at(4), at(6), at(12), at(12), false},
        {"diagonal passing above the wall", at(2), at(7), at(14), at(3), true},
        {"line backwards", at(14), at(3), at(2), at(7), true},
        {"end point on a blocked cell", at(0), at(0), at(8), at(9), false},
        {"end point outside the map", at(0), at(0), at(16), at(0), false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(m_Plane->IsLineInRegion(test.x1, test.z1, test.x2, test.z2, region), test.inRegion);
    }
}

TEST_F(PlaneFixture, SmoothingKeepsFewPointsThatSeeEachOther)
{
    std::vector<std::string> rows(12, "........#");
    Load(16, 16, Draw(16, 16, rows));
    Label();
    // Around the wall: down column 2, along row 13, up column 13.
    std::vector<std::pair<int, int>> path;
    for (int r = 3; r <= 13; ++r)
        path.emplace_back(2, r);
    for (int c = 3; c <= 13; ++c)
        path.emplace_back(c, 13);
    for (int r = 12; r >= 2; --r)
        path.emplace_back(13, r);
    const auto original = path;
    const Fixed half = IntToFixed(1) / 2;
    const Fixed sx = IntToFixed(2) + half, sz = IntToFixed(2) + half;
    const Fixed tx = IntToFixed(13) + half, tz = IntToFixed(2) + half;
    // The start cell (2, 2) is not among the 33 points, but the target cell (13, 2) is the last of
    // them.
    m_Plane->SmoothPath(path, sx, sz, tx, tz, IntToFixed(1) * 4 / 10, true);

    // The wall ends at row 11. The leg from (7, 13) to (13, 10) crosses column 8 between z = 13.25
    // and 12.75, just below it, and from (13, 10) the target is in view straight up column 13, so
    // the remaining points go, the target cell included.
    const std::vector<std::pair<int, int>> expect = {{7, 13}, {13, 10}};
    EXPECT_EQ(path, expect);
    // Each leg is a straight line in the region.
    Fixed fx = sx, fz = sz;
    const uint16_t region = m_Plane->GetRegion(2, 2);
    for (const auto& point : path) {
        const Fixed px = IntToFixed(point.first) + half, pz = IntToFixed(point.second) + half;
        EXPECT_TRUE(m_Plane->IsLineInRegion(fx, fz, px, pz, region));
        fx = px;
        fz = pz;
    }
    // The target is not part of the smoothed path, so the final leg is checked on its own.
    EXPECT_TRUE(m_Plane->IsLineInRegion(fx, fz, tx, tz, region));
}

TEST_F(PlaneFixture, SmoothingEdgeCases)
{
    std::vector<std::string> rows(16, "..........#.....");
    Load(16, 16, Draw(16, 16, rows));
    Label();
    const Fixed half = IntToFixed(1) / 2;
    const Fixed radius = IntToFixed(1) * 4 / 10;
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> path;
        int tx, tz;  // target cell
        std::vector<std::pair<int, int>> expect;
    };
    // The wall in column 10 spans all rows, so (12, 2) can never be seen from the left. There (3,
    // 2) is dropped because (4, 2) is visible from the start, and (4, 2) stays as the last point.
    // An empty result means walking straight to the target.
    const std::vector<Case> cases = {
        {"target in plain sight needs no point", {{3, 3}, {4, 4}, {5, 5}}, 6, 6, {}},
        {"a single point is not smoothed", {{3, 3}}, 6, 6, {}},
        {"no path points", {}, 6, 6, {}},
        // The target lies beyond the wall: once the last point is taken the smoothing ends.
        {"target out of sight from the last point", {{3, 2}, {4, 2}}, 12, 2, {{4, 2}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto path = test.path;
        m_Plane->SmoothPath(path, IntToFixed(2) + half, IntToFixed(2) + half, IntToFixed(test.tx) + half,
                            IntToFixed(test.tz) + half, radius, true);
        EXPECT_EQ(path, test.expect);
    }
}

TEST_F(PlaneFixture, LabelsAreRenumberedBeforeTheCounterRunsOut)
{
    // Cutting and reopening a corridor takes new labels every time; far more often than
    // 16-bit labels allow, the answers must stay right.
    Load(16, 16, Draw(16, 16, {"################", "................", "################"}));
    Label();
    for (int i = 0; i < 70000; ++i) {
        m_Plane->BlockCell(7, 1);
        ASSERT_FALSE(m_Plane->IsReachable(0, 1, 15, 1)) << "round " << i;
        m_Plane->FreeCell(7, 1);
        ASSERT_TRUE(m_Plane->IsReachable(0, 1, 15, 1)) << "round " << i;
        // The area below row 2 is never touched, yet renumbering has to give it a label that
        // differs from the corridor's.
        ASSERT_NE(m_Plane->GetRegion(0, 1), m_Plane->GetRegion(0, 5)) << "round " << i;
    }
    EXPECT_TRUE(m_Plane->IsValid());
    // The counter names the next label to hand out, so it may stand one past the largest.
    EXPECT_LE(m_Plane->GetLabelCounter(), CPathPlane::LABEL_MAX + 1);
    EXPECT_EQ(Check(), "");
}

TEST_F(PlaneFixture, MapsWithMoreAreasThanLabelsAreRefused)
{
    // A checkerboard has 128 areas per block: 1024 blocks need more than 16-bit labels.
    std::vector<uint16_t> grid(512 * 512, FREE);
    for (int r = 0; r < 512; ++r)
        for (int c = 0; c < 512; ++c)
            if ((r + c) % 2 == 1)
                grid[c + r * 512] = BLOCKED;
    LogCapture log;
    CPathPlane plane(nullptr, 0, 512, 512);
    ASSERT_TRUE(plane.AttachGrid(grid.data()));
    // Free cells touch only at corners here, so each is an area of its own: 1024 x 128 = 131072
    // areas against 65536 values of 16 bits.
    EXPECT_FALSE(plane.BuildRegions());
    EXPECT_FALSE(plane.IsValid());
    EXPECT_EQ(log.Count(LOG_WARNING), 1u);
    // On an invalid plane even a free cell does not reach itself, and each cell reads as blocked.
    EXPECT_FALSE(plane.IsReachable(0, 0, 0, 0));
    EXPECT_FALSE(plane.IsReachable(0, 0, 2, 0));
    EXPECT_EQ(plane.GetRegion(0, 0), CPathPlane::CELL_BLOCKED);
}

TEST_F(PlaneFixture, NearestReachableCellToATarget)
{
    // The walker is left of the wall; the right side is another region.
    std::vector<std::string> rows(16, "........#.......");
    rows[5] = "...#....#.......";
    Load(16, 16, Draw(16, 16, rows));
    Label();
    const Fixed half = IntToFixed(1) / 2;
    struct Case
    {
        const char* name;
        int startColumn, startRow;
        int column, row, radius;
        bool found;
        int expectColumn, expectRow;
    };
    // The wall is column 8. From (10, 2) ring 3 is the first to touch column 7, where (7, 2) is
    // nearest to the walker at (1, 2). From (12, 2) the same radius ends at column 9, still beyond
    // the wall. A walker on the blocked cell (3, 5) has no region to search in, even though its
    // target is free.
    const std::vector<Case> cases = {
        {"target cell reachable", 1, 1, 5, 9, 3, true, 5, 9},
        {"blocked target: the ring cell nearest to the walker", 1, 5, 3, 5, 2, true, 2, 5},
        {"target beyond the wall: the wall's near side", 1, 2, 10, 2, 3, true, 7, 2},
        {"target beyond the wall out of radius", 1, 2, 12, 2, 3, false, 0, 0},
        {"walker on a blocked cell", 3, 5, 4, 4, 3, false, 0, 0},
        {"target outside the map", 1, 1, 16, 1, 3, false, 0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Both are passed in as the target and come back as the cell found, or as (0, 0) on
        // failure, so each case works on copies.
        int c = test.column, r = test.row;
        const CPoint2D start(IntToFixed(test.startColumn) + half, IntToFixed(test.startRow) + half);
        EXPECT_EQ(m_Plane->FindNearestReachable(start, c, r, test.radius), test.found);
        EXPECT_EQ(c, test.expectColumn);
        EXPECT_EQ(r, test.expectRow);
    }
}

