/*
 * Checks the path search on its own, without a reference searcher: small drawn maps with known
 * chains, queries that must fail, table shapes that must be accepted or refused, and random maps.
 * Most tests first call Load, which labels the grid and initialises the shared searcher, then run
 * FindPath and read the result by following parents from the goal node. On random maps a separate
 * breadth-first search decides which goals are reachable and gives a lower bound for the path
 * cost.
 */
#include <gtest/gtest.h>

#include <utility>

#include "GridMaps.h"
#include "path/AStar.h"
#include "path/PathPlane.h"
#include "support/LogCapture.h"

using namespace gridmaps;

namespace {

using Cells = std::vector<std::pair<int, int>>;

class AStarFixture : public ::testing::Test
{
protected:
    // The grid is moved into the member first, because the plane and the searcher are both given a
    // pointer into m_Grid. The region passes run before Init, so the search is set up on a
    // labelled grid. Tests call this repeatedly to replace the map.
    void Load(int width, int height, std::vector<uint16_t> grid)
    {
        m_Width = width;
        m_Height = height;
        m_Grid = std::move(grid);
        CPathPlane plane(nullptr, 0, width, height);
        ASSERT_TRUE(plane.AttachGrid(m_Grid.data()));
        ASSERT_TRUE(plane.BuildRegions());
        plane.MergeRegions();
        uint16_t* const grids[AStar::PLANE_COUNT] = {m_Grid.data(), nullptr, nullptr, nullptr};
        ASSERT_TRUE(m_Search.Init(grids, width, height, 1, 1));
    }
    // The chain from b's node along the parents, b first and a last.
    Cells Chain() const
    {
        Cells cells;
        for (const AStar::Node* node = m_Search.GetResultNode(); node != nullptr; node = m_Search.GetParent(node))
            cells.emplace_back(node->column, node->row);
        return cells;
    }
    uint16_t At(int c, int r) const { return m_Grid[c + r * m_Width]; }

    int m_Width = 0;
    int m_Height = 0;
    // Declared before m_Search and therefore destroyed after it, since Init receives a pointer
    // into this buffer.
    std::vector<uint16_t> m_Grid;
    AStar m_Search;
};

// Fewest steps with the same moves as the search (8 directions, no corner cutting).
int ShortestSteps(const std::vector<uint16_t>& grid, int width, int height, int ac, int ar, int bc, int br)
{
    // -1 marks a cell not reached yet.
    std::vector<int> dist(grid.size(), -1);
    std::vector<int> queue{ac + ar * width};
    dist[queue[0]] = 0;
    // The bounds are tested before the grid is read. Without them column -1 of row 2 would
    // silently read the last cell of row 1.
    auto open = [&](int c, int r) { return c >= 0 && r >= 0 && c < width && r < height && grid[c + r * width] != BLOCKED; };
    // Nothing is removed from the queue; i walks along it while it grows. Cells are reached in
    // order of distance, so the first distance written to a cell is its smallest.
    for (size_t i = 0; i < queue.size(); ++i) {
        const int c = queue[i] % width, r = queue[i] / width;
        if (c == bc && r == br)
            return dist[queue[i]];
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc) {
                // A diagonal step needs both cells beside it open. For a straight step these two
                // tests fall on the target and the current cell, so they add nothing unless the
                // current cell is blocked, which can only be the start.
                if ((dc == 0 && dr == 0) || !open(c + dc, r + dr) || !open(c + dc, r) || !open(c, r + dr))
                    continue;
                const int index = (c + dc) + (r + dr) * width;
                if (dist[index] < 0) {
                    dist[index] = dist[queue[i]] + 1;
                    queue.push_back(index);
                }
            }
    }
    return -1;
}

}  // namespace

TEST_F(AStarFixture, PathsOnDrawnMaps)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> rows;
        int ac, ar, bc, br;
        Cells chain;  // from b back to a
        int expansions;
    };
    // Cells not drawn are free. In the third case (6, 5) is blocked, so the diagonal from (5, 5)
    // to (6, 6) is barred and the path goes through (5, 6). In the fourth, (6, 6) is blocked and
    // two mirrored routes of four steps exist, one through (5, 7) and one through (7, 5); the
    // order among equal f values decides that the first is expected.
    const std::vector<Case> cases = {
        {"open diagonal", {}, 2, 2, 5, 5, {{5, 5}, {4, 4}, {3, 3}, {2, 2}}, 3},
        {"straight row", {}, 1, 9, 5, 9, {{5, 9}, {4, 9}, {3, 9}, {2, 9}, {1, 9}}, 4},
        {"no diagonal past a blocked corner", {"", "", "", "", "", "......#"}, 5, 5, 6, 6, {{6, 6}, {5, 6}, {5, 5}}, 2},
        {"equal f: the newer node goes first",
         {"", "", "", "", "", "", "......#"},
         5, 5, 7, 7,
         {{7, 7}, {6, 7}, {5, 7}, {5, 6}, {5, 5}},
         4},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Load(16, 16, Draw(16, 16, test.rows));
        ASSERT_TRUE(m_Search.FindPath(test.ac, test.ar, test.bc, test.br, 0));
        EXPECT_TRUE(m_Search.IsFound());
        EXPECT_FALSE(m_Search.HasFailed());
        EXPECT_EQ(Chain(), test.chain);
        // Every step costs 1, diagonal or straight: the open diagonal has four cells and a g of 3.
        EXPECT_EQ(m_Search.GetResultNode()->g, static_cast<int>(test.chain.size()) - 1);
        EXPECT_EQ(m_Search.GetExpansions(), test.expansions);
        EXPECT_FALSE(m_Search.IsAtEnd(m_Search.GetResultNode()));
    }
}

TEST_F(AStarFixture, DetourAroundAWallReachesTheGoal)
{
    std::vector<std::string> rows(12, "........#");
    Load(16, 16, Draw(16, 16, rows));
    ASSERT_TRUE(m_Search.FindPath(4, 2, 12, 2, 0));
    const Cells chain = Chain();
    ASSERT_FALSE(chain.empty());
    EXPECT_EQ(chain.front(), std::make_pair(12, 2));
    EXPECT_EQ(chain.back(), std::make_pair(4, 2));
    // A step changes the column by at most one, so a chain from column 4 to column 12 must contain
    // a cell in column 8. The wall fills rows 0 to 11 there, which leaves row 12 or below.
    bool belowWall = false;
    for (const auto& cell : chain)
        belowWall = belowWall || (cell.first == 8 && cell.second >= 12);
    EXPECT_TRUE(belowWall);
    EXPECT_GE(m_Search.GetResultNode()->g, ShortestSteps(m_Grid, 16, 16, 4, 2, 12, 2));
}

TEST_F(AStarFixture, SearchesThatCannotSucceedFailCleanly)
{
    // Left half walled off from the right; (3, 3) is blocked.
    std::vector<std::string> rows(16, "........#");
    // The wall cell in column 8 is repeated here; without it the two halves would join through row
    // 3.
    rows[3] = "...#....#";
    Load(16, 16, Draw(16, 16, rows));
    struct Case
    {
        const char* name;
        int ac, ar, bc, br, plane;
    };
    // Columns run from 0 to 15. An unchecked column 16 in row 2 would index cell 48, which is (0,
    // 3), so a wrong column can still land inside the grid. Load supplies a grid for plane 0 only,
    // which leaves plane 1 null.
    const std::vector<Case> cases = {
        {"start and goal the same cell", 2, 2, 2, 2, 0},
        {"goal in another region", 2, 2, 12, 2, 0},
        {"goal blocked", 2, 2, 3, 3, 0},
        {"start blocked", 3, 3, 2, 2, 0},
        {"both blocked (equal values, no region)", 3, 3, 8, 0, 0},
        {"goal outside the map", 2, 2, 16, 2, 0},
        {"start outside the map", -1, 2, 2, 2, 0},
        {"plane without a grid", 2, 2, 4, 4, 1},
        {"plane index out of range", 2, 2, 4, 4, 4},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_FALSE(m_Search.FindPath(test.ac, test.ar, test.bc, test.br, test.plane));
        EXPECT_FALSE(m_Search.IsFound());
        EXPECT_TRUE(m_Search.HasFailed());
        EXPECT_TRUE(m_Search.IsAtEnd(m_Search.GetResultNode()));
    }
    // A failed search leaves the searcher usable.
    EXPECT_TRUE(m_Search.FindPath(2, 2, 5, 5, 0));
}

TEST_F(AStarFixture, UnsupportedWidthsAreRefused)
{
    std::vector<uint16_t> grid(1024 * 16, FREE);
    uint16_t* const grids[AStar::PLANE_COUNT] = {grid.data(), nullptr, nullptr, nullptr};
    struct Case
    {
        int width, cellSize;
        bool accepted;
    };
    // Being a multiple of 16 is not enough: 48 is refused while 384 and 768 are accepted. Width
    // 513 with cell size 2 guards against rounding, since 513 / 2 gives 256 in integer division
    // and would hide the remainder.
    const Case cases[] = {{48, 1, false}, {16, 1, true}, {384, 1, true}, {768, 1, true}, {1024, 1, true},
                          {2048, 1, false}, {512, 2, true}, {512, 3, false}, {0, 1, false},
                          {513, 2, false}, {1025, 1, false}, {1026, 2, false}};
    for (const Case& test : cases) {
        SCOPED_TRACE("width " + std::to_string(test.width) + " cell size " + std::to_string(test.cellSize));
        // A new capture for each case, so the warning counted belongs to this Init alone.
        LogCapture log;
        AStar search;
        EXPECT_EQ(search.Init(grids, test.width, 16, test.cellSize, 1), test.accepted);
        EXPECT_EQ(log.Count(LOG_WARNING), test.accepted ? 0u : 1u);
        if (!test.accepted) {
            EXPECT_FALSE(search.FindPath(0, 0, 1, 1, 0));
        }
    }
}

TEST_F(AStarFixture, RandomMapsFindExactlyTheReachableGoalsWithValidPaths)
{
    Lcg rng(4242);
    for (int percent : {10, 25, 40}) {
        Load(64, 64, Random(64, 64, percent, rng));
        for (int pair = 0; pair < 150; ++pair) {
            const int ac = rng.Below(64), ar = rng.Below(64), bc = rng.Below(64), br = rng.Below(64);
            SCOPED_TRACE(std::to_string(percent) + "% (" + std::to_string(ac) + ", " + std::to_string(ar) + ") -> (" +
                         std::to_string(bc) + ", " + std::to_string(br) + ")");
            const bool found = m_Search.FindPath(ac, ar, bc, br, 0);
            const int shortest = ShortestSteps(m_Grid, 64, 64, ac, ar, bc, br);
            // The blocked start needs its own test, because ShortestSteps can leave a blocked cell
            // diagonally and report a positive count. Equal cells give 0 and an unreachable or
            // blocked goal gives -1, so neither counts as a path.
            const bool expect = At(ac, ar) != BLOCKED && (ac != bc || ar != br) && shortest > 0;
            ASSERT_EQ(found, expect);
            if (!found)
                continue;
            const Cells chain = Chain();
            ASSERT_EQ(chain.front(), std::make_pair(bc, br));
            ASSERT_EQ(chain.back(), std::make_pair(ac, ar));
            EXPECT_EQ(m_Search.GetResultNode()->g, static_cast<int>(chain.size()) - 1);
            // Only a lower bound: the path must be valid, but it is not required to be the
            // shortest.
            EXPECT_GE(m_Search.GetResultNode()->g, shortest);
            for (size_t i = 1; i < chain.size(); ++i) {
                const auto [c0, r0] = chain[i - 1];
                const auto [c1, r1] = chain[i];
                ASSERT_LE(std::abs(c1 - c0), 1);
                ASSERT_LE(std::abs(r1 - r0), 1);
                ASSERT_NE(At(c1, r1), BLOCKED);
                // For a step between (6, 6) and (5, 5) these are (5, 6) and (6, 5). For a straight
                // step they are the two end cells again.
                ASSERT_NE(At(c1, r0), BLOCKED) << "corner cut";
                ASSERT_NE(At(c0, r1), BLOCKED) << "corner cut";
            }
        }
    }
}

TEST_F(AStarFixture, RowStepsAboveOneIndexEveryRow)
{
    // The index counts rows themselves, not rows / row step: the table must hold them all.
    Load(16, 16, Draw(16, 16, {}));
    uint16_t* const grids[AStar::PLANE_COUNT] = {m_Grid.data(), nullptr, nullptr, nullptr};
    AStar search;
    ASSERT_TRUE(search.Init(grids, 16, 16, 1, 2));
    ASSERT_TRUE(search.FindPath(3, 15, 3, 1, 0));
    int steps = 0;
    for (const AStar::Node* node = search.GetResultNode(); node != nullptr; node = search.GetParent(node)) {
        EXPECT_EQ(node->column, 3);
        EXPECT_EQ(node->row % 2, 1);
        ++steps;
    }
    // Rows 15, 13, 11, 9, 7, 5, 3 and 1 make eight nodes. A table of 16 / 2 = 8 rows would end at
    // row 7 and could not hold the first four.
    EXPECT_EQ(steps, 8);
}
