// Grid A* on 256 x 256 maps (20 % random obstacles; a one-cell maze), labelled like the
// planner's planes; our ordered-tree open list beside the plain sorted list of the tests.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "LiteralAStar.h"
#include "path/AStar.h"
#include "path/PathPlane.h"

namespace {

// Times two search classes on the same maps and the same start and goal pairs, so their figures
// can be compared. A BenchMap carves or scatters its grid from a fixed seed, labels the regions
// and draws the pairs. Map keeps one of each kind for the whole process, and RunSearches cycles
// through the pairs with either class.
constexpr int SIDE = 256;
constexpr int PAIRS = 64;

class Lcg
{
public:
    uint32_t Next()
    {
        m_State = m_State * 1664525u + 1013904223u;
        // The low bits of such a generator repeat quickly, the lowest simply alternating, so the
        // bottom eight are dropped before callers take a remainder.
        return m_State >> 8;
    }

private:
    uint32_t m_State = 12345;
};

std::vector<uint16_t> RandomGrid(Lcg& rng)
{
    std::vector<uint16_t> grid(SIDE * SIDE, 0);
    for (uint16_t& cell : grid)
        if (rng.Next() % 100 < 20)
            cell = CPathPlane::CELL_BLOCKED;
    return grid;
}

// Depth-first carving with an explicit stack. Rooms lie on odd coordinates from 1 to 253, and a
// room is entered only while still blocked, so exactly one route joins any two open cells.
std::vector<uint16_t> MazeGrid(Lcg& rng)
{
    std::vector<uint16_t> grid(SIDE * SIDE, CPathPlane::CELL_BLOCKED);
    std::vector<std::pair<int, int>> stack{{1, 1}};
    grid[1 + SIDE] = 0;
    while (!stack.empty()) {
        const auto [c, r] = stack.back();
        const int steps[4][2] = {{2, 0}, {-2, 0}, {0, 2}, {0, -2}};
        int options[4];
        int count = 0;
        for (int i = 0; i < 4; ++i) {
            const int nc = c + steps[i][0], nr = r + steps[i][1];
            if (nc > 0 && nr > 0 && nc < SIDE - 1 && nr < SIDE - 1 && grid[nc + nr * SIDE] != 0)
                options[count++] = i;
        }
        if (count == 0) {
            stack.pop_back();
            continue;
        }
        const int i = options[rng.Next() % count];
        // Half a step is the wall between two rooms: going right from (1,1) opens (2,1) and then
        // (3,1).
        grid[(c + steps[i][0] / 2) + (r + steps[i][1] / 2) * SIDE] = 0;
        grid[(c + steps[i][0]) + (r + steps[i][1]) * SIDE] = 0;
        stack.emplace_back(c + steps[i][0], r + steps[i][1]);
    }
    return grid;
}

struct BenchMap
{
    std::vector<uint16_t> grid;
    std::vector<std::pair<int, int>> cells;  // start, goal, start, goal, ... in one region

    explicit BenchMap(bool maze)
    {
        Lcg rng;
        grid = maze ? MazeGrid(rng) : RandomGrid(rng);
        CPathPlane plane(nullptr, 0, SIDE, SIDE);
        // The plane works directly on this array, so the region labels remain in grid for the
        // searches after the plane is gone.
        plane.AttachGrid(grid.data());
        plane.BuildRegions();
        plane.MergeRegions();
        // Draws until 64 usable pairs exist. In the maze about half the cells are open, so roughly
        // one draw in four is kept.
        while (static_cast<int>(cells.size()) < 2 * PAIRS) {
            const int ac = rng.Next() % SIDE, ar = rng.Next() % SIDE, bc = rng.Next() % SIDE, br = rng.Next() % SIDE;
            if ((ac != bc || ar != br) && plane.GetRegion(ac, ar) != CPathPlane::CELL_BLOCKED &&
                plane.IsReachable(ac, ar, bc, br)) {
                cells.emplace_back(ac, ar);
                cells.emplace_back(bc, br);
            }
        }
    }
};

const BenchMap& Map(bool maze)
{
    // Both maps are built on the first call, whichever is asked for. RunSearches calls this before
    // its timed loop.
    static const BenchMap random(false);
    static const BenchMap mazes(true);
    return maze ? mazes : random;
}

template <typename Search>
void RunSearches(benchmark::State& state, bool maze)
{
    const BenchMap& map = Map(maze);
    Search search;
    // Only plane 0 has a grid, which is why the searches below pass 0 as their last argument.
    uint16_t* const grids[AStar::PLANE_COUNT] = {const_cast<uint16_t*>(map.grid.data()), nullptr, nullptr, nullptr};
    search.Init(grids, SIDE, SIDE, 1, 1);
    int64_t expansions = 0;
    size_t pair = 0;
    for (auto _ : state) {
        const auto& a = map.cells[2 * pair];
        const auto& b = map.cells[2 * pair + 1];
        const bool found = search.FindPath(a.first, a.second, b.first, b.second, 0);
        benchmark::DoNotOptimize(found);
        expansions += search.GetExpansions();
        pair = (pair + 1) % PAIRS;
    }
    // Averaged over the iterations run, not over the pairs: 70 iterations count the first six
    // pairs twice.
    state.counters["expansions/search"] =
        benchmark::Counter(static_cast<double>(expansions), benchmark::Counter::kAvgIterations);
}

void BM_AStarRandom256(benchmark::State& state) { RunSearches<AStar>(state, false); }
void BM_PlainListRandom256(benchmark::State& state) { RunSearches<LiteralAStar>(state, false); }
void BM_AStarMaze256(benchmark::State& state) { RunSearches<AStar>(state, true); }
void BM_PlainListMaze256(benchmark::State& state) { RunSearches<LiteralAStar>(state, true); }

BENCHMARK(BM_AStarRandom256);
BENCHMARK(BM_PlainListRandom256);
BENCHMARK(BM_AStarMaze256);
BENCHMARK(BM_PlainListMaze256);

}  // namespace
