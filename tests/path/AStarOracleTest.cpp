#include <gtest/gtest.h>

#include "GridMaps.h"
#include "LiteralAStar.h"
#include "path/AStar.h"
#include "path/PathPlane.h"

using namespace gridmaps;

namespace {

// Walls every 8 cells with one door per wall piece.
std::vector<uint16_t> Rooms(int side, Lcg& rng)
{
    std::vector<uint16_t> grid(side * side, FREE);
    for (int i = 7; i < side; i += 8)
        for (int k = 0; k < side; ++k) {
            grid[i + k * side] = BLOCKED;
            grid[k + i * side] = BLOCKED;
        }
    for (int i = 7; i < side; i += 8)
        for (int k = 0; k < side; k += 8) {
            grid[i + (k + rng.Below(7)) * side] = FREE;
            grid[(k + rng.Below(7)) + i * side] = FREE;
        }
    return grid;
}

// Depth-first maze on the odd cells, corridors one cell wide.
std::vector<uint16_t> Maze(int side, Lcg& rng)
{
    std::vector<uint16_t> grid(side * side, BLOCKED);
    std::vector<std::pair<int, int>> stack{{1, 1}};
    grid[1 + side] = FREE;
    while (!stack.empty()) {
        const auto [c, r] = stack.back();
        const int steps[4][2] = {{2, 0}, {-2, 0}, {0, 2}, {0, -2}};
        int options[4];
        int count = 0;
        for (int i = 0; i < 4; ++i) {
            const int nc = c + steps[i][0], nr = r + steps[i][1];
            if (nc > 0 && nr > 0 && nc < side - 1 && nr < side - 1 && grid[nc + nr * side] == BLOCKED)
                options[count++] = i;
        }
        if (count == 0) {
            stack.pop_back();
            continue;
        }
        const int i = options[rng.Below(count)];
        grid[(c + steps[i][0] / 2) + (r + steps[i][1] / 2) * side] = FREE;
        grid[(c + steps[i][0]) + (r + steps[i][1]) * side] = FREE;
        stack.emplace_back(c + steps[i][0], r + steps[i][1]);
    }
    return grid;
}

// Searches random pairs (rows below rows) with both and compares success, expansions and
// every node of the path; answers how many pairs found a path.
int CompareRandomPairs(AStar& fast, LiteralAStar& literal, Lcg& rng, int width, int rows, int pairs)
{
    int found = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        const int ac = rng.Below(width), ar = rng.Below(rows);
        const int bc = rng.Below(width), br = rng.Below(rows);
        SCOPED_TRACE("(" + std::to_string(ac) + ", " + std::to_string(ar) + ") -> (" + std::to_string(bc) + ", " +
                     std::to_string(br) + ")");
        const bool ok = fast.FindPath(ac, ar, bc, br, 0);
        EXPECT_EQ(ok, literal.FindPath(ac, ar, bc, br, 0));
        EXPECT_EQ(fast.GetExpansions(), literal.GetExpansions());
        if (::testing::Test::HasFailure())
            return found;
        if (!ok)
            continue;
        ++found;
        const AStar::Node* a = fast.GetResultNode();
        const LiteralAStar::Node* b = literal.GetResultNode();
        for (; a != nullptr && b != nullptr; a = fast.GetParent(a), b = b->parent) {
            EXPECT_EQ(a->column, b->column);
            EXPECT_EQ(a->row, b->row);
            EXPECT_EQ(a->g, b->g);
            if (::testing::Test::HasFailure())
                return found;
        }
        EXPECT_EQ(a, nullptr);
        EXPECT_EQ(b, nullptr);
    }
    return found;
}

}  // namespace

TEST(AStarOracle, SamePathsAndExpansionsAsThePlainListOnManyMaps)
{
    Lcg rng(987654321);
    struct MapCase
    {
        const char* name;
        int side;
        std::vector<uint16_t> grid;
    };
    std::vector<MapCase> maps;
    for (int side : {32, 64}) {
        maps.push_back({"open", side, Random(side, side, 0, rng)});
        for (int percent : {10, 20, 30})
            maps.push_back({"random", side, Random(side, side, percent, rng)});
        maps.push_back({"rooms", side, Rooms(side, rng)});
        maps.push_back({"maze", side, Maze(side, rng)});
    }
    int compared = 0;
    for (MapCase& map : maps) {
        SCOPED_TRACE(std::string(map.name) + " " + std::to_string(map.side));
        CPathPlane plane(nullptr, 0, map.side, map.side);
        ASSERT_TRUE(plane.AttachGrid(map.grid.data()));
        ASSERT_TRUE(plane.BuildRegions());
        plane.MergeRegions();
        uint16_t* const grids[AStar::PLANE_COUNT] = {map.grid.data(), nullptr, nullptr, nullptr};
        AStar fast;
        LiteralAStar literal;
        ASSERT_TRUE(fast.Init(grids, map.side, map.side, 1, 1));
        ASSERT_TRUE(literal.Init(grids, map.side, map.side, 1, 1));
        compared += CompareRandomPairs(fast, literal, rng, map.side, map.side, 300);
        if (::testing::Test::HasFailure())
            return;
    }
    EXPECT_GT(compared, 1000);
}

// Columns of 2 and 4 map cells: a step moves that many columns and nodes are indexed by the
// shifted column, so two columns share an index; the start column need not be a multiple.
TEST(AStarOracle, SamePathsWithCoarseCells)
{
    Lcg rng(13579);
    struct Case
    {
        int width, height, cellSize, blockedPercent;
    };
    const Case cases[] = {{64, 48, 2, 10}, {64, 64, 2, 25}, {128, 48, 4, 10}, {256, 32, 8, 5}};
    int found = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE("width " + std::to_string(test.width) + " cell size " + std::to_string(test.cellSize));
        std::vector<uint16_t> grid = Random(test.width, test.height, test.blockedPercent, rng);
        CPathPlane plane(nullptr, 0, test.width, test.height);
        ASSERT_TRUE(plane.AttachGrid(grid.data()));
        ASSERT_TRUE(plane.BuildRegions());
        plane.MergeRegions();
        uint16_t* const grids[AStar::PLANE_COUNT] = {grid.data(), nullptr, nullptr, nullptr};
        AStar fast;
        LiteralAStar literal;
        ASSERT_TRUE(fast.Init(grids, test.width, test.height, test.cellSize, 1));
        ASSERT_TRUE(literal.Init(grids, test.width, test.height, test.cellSize, 1));
        found += CompareRandomPairs(fast, literal, rng, test.width, test.height, 300);
        if (::testing::Test::HasFailure())
            return;
    }
    EXPECT_GT(found, 300);
}

// Shapes the square benchmark maps do not have: a last row piece shorter than 64 cells, wide
// coarse tables (64 and more shifted columns, start columns off the cell grid), 384 columns,
// and row steps above one. With a row step the plain list indexes only height / row step rows,
// so its map is blocked from there on.
TEST(AStarOracle, SamePathsOnOddTableShapes)
{
    Lcg rng(24680);
    struct Case
    {
        int width, height, cellSize, rowStep, blockedPercent;
    };
    const Case cases[] = {
        {16, 13, 1, 1, 15}, {32, 21, 1, 1, 20}, {128, 37, 2, 1, 15}, {256, 40, 2, 1, 20},
        {512, 24, 4, 1, 10}, {384, 30, 1, 1, 25}, {64, 64, 1, 2, 15},  {128, 60, 1, 3, 10},
    };
    int found = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE("width " + std::to_string(test.width) + " height " + std::to_string(test.height) + " cell size " +
                     std::to_string(test.cellSize) + " row step " + std::to_string(test.rowStep));
        std::vector<uint16_t> grid = Random(test.width, test.height, test.blockedPercent, rng);
        const int usedRows = test.height / test.rowStep;
        for (int row = usedRows; row < test.height; ++row)
            for (int column = 0; column < test.width; ++column)
                grid[static_cast<size_t>(column + row * test.width)] = BLOCKED;
        // Region labels from the plain fill (the planes take only multiples of 16).
        const std::vector<int> components = Components(grid, test.width, test.height);
        for (size_t i = 0; i < grid.size(); ++i)
            grid[i] = components[i] < 0 ? BLOCKED : static_cast<uint16_t>(components[i] + 1);
        uint16_t* const grids[AStar::PLANE_COUNT] = {grid.data(), nullptr, nullptr, nullptr};
        AStar fast;
        LiteralAStar literal;
        ASSERT_TRUE(fast.Init(grids, test.width, test.height, test.cellSize, test.rowStep));
        ASSERT_TRUE(literal.Init(grids, test.width, test.height, test.cellSize, test.rowStep));
        found += CompareRandomPairs(fast, literal, rng, test.width, usedRows, 300);
        if (::testing::Test::HasFailure())
            return;
    }
    EXPECT_GT(found, 200);
}
