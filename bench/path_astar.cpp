// Grid A* on a 256 x 256 map with 20 % random obstacles, labelled like the planner's planes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "path/AStar.h"
#include "path/PathPlane.h"

namespace {

constexpr int SIDE = 256;
constexpr int PAIRS = 64;

struct RandomMap
{
    std::vector<uint16_t> grid;
    std::vector<std::pair<int, int>> cells;  // start, goal, start, goal, ... in one region

    RandomMap()
    {
        uint32_t state = 12345;
        auto next = [&state]() {
            state = state * 1664525u + 1013904223u;
            return state >> 8;
        };
        grid.assign(SIDE * SIDE, 0);
        for (uint16_t& cell : grid)
            if (next() % 100 < 20)
                cell = CPathPlane::CELL_BLOCKED;
        CPathPlane plane(nullptr, 0, SIDE, SIDE);
        plane.AttachGrid(grid.data());
        plane.BuildRegions();
        plane.MergeRegions();
        while (static_cast<int>(cells.size()) < 2 * PAIRS) {
            const int ac = next() % SIDE, ar = next() % SIDE, bc = next() % SIDE, br = next() % SIDE;
            if ((ac != bc || ar != br) && plane.GetRegion(ac, ar) != CPathPlane::CELL_BLOCKED &&
                plane.IsReachable(ac, ar, bc, br)) {
                cells.emplace_back(ac, ar);
                cells.emplace_back(bc, br);
            }
        }
    }
};

void BM_AStarRandom256(benchmark::State& state)
{
    static RandomMap map;
    AStar search;
    uint16_t* const grids[AStar::PLANE_COUNT] = {map.grid.data(), nullptr, nullptr, nullptr};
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
    state.counters["expansions/search"] =
        benchmark::Counter(static_cast<double>(expansions), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AStarRandom256);

}  // namespace
