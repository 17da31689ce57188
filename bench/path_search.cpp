// Grid A* on our own benchmark maps (open, random 10/20/30 %, rooms, mazes, castle walls at
// 64, 256, 512 and 1024 cells a side), written and read back in the common grid-map format with
// their scenario files. Our search runs beside the plain sorted-list search of the tests on
// every scenario; one line per map:
//   map <name> side <n> ratio <plain list time / our time> same-paths <yes|no>
// followed by a detail line (scenarios, expansions, path cells, both times). Then the planner:
// getdirectpath, the region repair after a building is placed and removed (SetCell + flush),
// and local searches of 200 units in a crowd.
//
// The maps go to $KORVANTH_PATH_MAPS, else ./path_search_maps. $KORVANTH_PATH_ONLY=<kind>-<side>
// picks one map; $KORVANTH_PATH_OURS_ONLY leaves the plain list out.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "LiteralAStar.h"
#include "MapGenerator.h"
#include "objects/HID.h"
#include "objects/Handle.h"
#include "path/AStar.h"
#include "path/BStar2.h"
#include "path/PathPlane.h"
#include "path/PathPlanner.h"
#include "world/SectorGrid.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t MAP_SEED = 20261214;
constexpr int SIDES[] = {64, 256, 512, 1024};

// Fewer scenarios on the large maps: the plain list needs seconds per maze search there.
int ScenarioCount(int side)
{
    switch (side) {
    case 64: return 400;
    case 256: return 100;
    case 512: return 24;
    default: return 8;
    }
}

std::filesystem::path MapFolder()
{
    const char* folder = std::getenv("KORVANTH_PATH_MAPS");
    return folder != nullptr && *folder != '\0' ? std::filesystem::path(folder) : std::filesystem::path("path_search_maps");
}

std::string ReadWhole(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WriteWhole(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// Writes the map and its scenarios, then reads both back: the benchmark runs on what the
// files say.
bool MakeMap(mapgen::MapKind kind, int side, mapgen::GridMap& map, std::vector<mapgen::Scenario>& scenarios)
{
    const std::filesystem::path folder = MapFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const mapgen::GridMap generated = mapgen::Generate(kind, side, MAP_SEED);
    const std::string mapFile = generated.name + ".map";
    const std::vector<mapgen::Scenario> picked = mapgen::PickScenarios(generated, ScenarioCount(side), MAP_SEED + 1);
    if (!WriteWhole(folder / mapFile, mapgen::MapText(generated)) ||
        !WriteWhole(folder / (mapFile + ".scen"), mapgen::ScenarioText(generated, mapFile, picked))) {
        std::fprintf(stderr, "cannot write %s\n", (folder / mapFile).string().c_str());
        return false;
    }
    std::string reason;
    if (!mapgen::ParseMap(ReadWhole(folder / mapFile), generated.name, map, reason) ||
        !mapgen::ParseScenarios(ReadWhole(folder / (mapFile + ".scen")), map.side, scenarios, reason)) {
        std::fprintf(stderr, "%s: %s\n", mapFile.c_str(), reason.c_str());
        return false;
    }
    return true;
}

std::vector<uint16_t> LabelledGrid(const mapgen::GridMap& map)
{
    std::vector<uint16_t> grid(map.blocked.size());
    for (size_t i = 0; i < grid.size(); ++i)
        grid[i] = map.blocked[i] != 0 ? CPathPlane::CELL_BLOCKED : CPathPlane::CELL_UNLABELLED;
    CPathPlane plane(nullptr, 0, map.side, map.side);
    if (plane.AttachGrid(grid.data()) && plane.BuildRegions())
        plane.MergeRegions();
    return grid;
}

struct Outcome
{
    bool found = false;
    int expansions = 0;
    std::vector<int> chain;  // column, row, g of every node from b's to a's
};

// The machine is shared: each search runs a few times and its fastest run counts.
constexpr int REPEATS = 3;

template <typename Search>
Outcome Run(Search& search, const mapgen::Scenario& s, double& seconds)
{
    Outcome outcome;
    double best = 0.0;
    for (int repeat = 0; repeat < REPEATS; ++repeat) {
        const Clock::time_point begin = Clock::now();
        // As the planner asks: from the target to the start.
        outcome.found = search.FindPath(s.goalX, s.goalY, s.startX, s.startY, 0);
        const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
        best = repeat == 0 ? elapsed : std::min(best, elapsed);
    }
    seconds += best;
    outcome.expansions = search.GetExpansions();
    return outcome;
}

void ReadChain(const AStar& search, Outcome& outcome)
{
    for (const AStar::Node* node = search.GetResultNode(); node != nullptr; node = search.GetParent(node))
        outcome.chain.insert(outcome.chain.end(), {node->column, node->row, node->g});
}

void ReadChain(const LiteralAStar& search, Outcome& outcome)
{
    for (const LiteralAStar::Node* node = search.GetResultNode(); node != nullptr; node = node->parent)
        outcome.chain.insert(outcome.chain.end(), {node->column, node->row, node->g});
}

// $KORVANTH_PATH_ONLY=<kind>-<side> runs that one map alone (for profiling).
bool Selected(mapgen::MapKind kind, int side)
{
    const char* only = std::getenv("KORVANTH_PATH_ONLY");
    return only == nullptr || *only == '\0' || std::string(only) == std::string(mapgen::KindName(kind)) + "-" + std::to_string(side);
}

// $KORVANTH_PATH_OURS_ONLY (not empty) leaves the plain list out: our times alone (for profiling).
bool OursOnly()
{
    const char* only = std::getenv("KORVANTH_PATH_OURS_ONLY");
    return only != nullptr && *only != '\0';
}

void CompareOnMap(mapgen::MapKind kind, int side)
{
    if (!Selected(kind, side))
        return;
    mapgen::GridMap map;
    std::vector<mapgen::Scenario> scenarios;
    if (!MakeMap(kind, side, map, scenarios))
        return;
    std::vector<uint16_t> grid = LabelledGrid(map);
    uint16_t* const grids[AStar::PLANE_COUNT] = {grid.data(), nullptr, nullptr, nullptr};
    AStar ours;
    LiteralAStar literal;
    if (!ours.Init(grids, side, side, 1, 1) || !literal.Init(grids, side, side, 1, 1))
        return;
    double ourSeconds = 0.0, literalSeconds = 0.0;
    long long expansions = 0, pathCells = 0, listSteps = 0;
    bool same = true;
    const bool oursOnly = OursOnly();
    for (const mapgen::Scenario& s : scenarios) {
        Outcome a = Run(ours, s, ourSeconds);
        if (oursOnly) {
            if (a.found)
                ReadChain(ours, a);
            expansions += a.expansions;
            pathCells += static_cast<long long>(a.chain.size() / 3);
            continue;
        }
        Outcome b = Run(literal, s, literalSeconds);
        listSteps += literal.GetListSteps();
        if (a.found)
            ReadChain(ours, a);
        if (b.found)
            ReadChain(literal, b);
        same = same && a.found == b.found && a.expansions == b.expansions && a.chain == b.chain;
        expansions += a.expansions;
        pathCells += static_cast<long long>(a.chain.size() / 3);
    }
    const double perExpansion = 1e9 / static_cast<double>(std::max(expansions, 1LL));
    if (oursOnly) {
        std::printf("map %s side %d ours %.3f ms, %lld expansions (%.1f ns each), %lld path cells\n",
                    mapgen::KindName(kind), side, ourSeconds * 1e3, expansions, ourSeconds * perExpansion, pathCells);
        std::fflush(stdout);
        return;
    }
    std::printf("map %s side %d ratio %.2f same-paths %s\n", mapgen::KindName(kind), side,
                ourSeconds > 0.0 ? literalSeconds / ourSeconds : 0.0, same ? "yes" : "no");
    std::printf("  %s-%d: %zu scenarios, %lld expansions, %lld path cells, plain list %.3f ms (%.1f nodes passed "
                "per insertion, %.1f ns per expansion), ours %.3f ms (%.1f ns per expansion)\n",
                mapgen::KindName(kind), side, scenarios.size(), expansions, pathCells, literalSeconds * 1e3,
                expansions > 0 ? static_cast<double>(listSteps) / static_cast<double>(expansions) : 0.0,
                literalSeconds * perExpansion, ourSeconds * 1e3, ourSeconds * perExpansion);
    std::fflush(stdout);
}

void BM_SearchMapsSideBySide(benchmark::State& state)
{
    for (auto _ : state)
        for (int side : SIDES)
            for (mapgen::MapKind kind : mapgen::AllKinds())
                CompareOnMap(kind, side);
}
BENCHMARK(BM_SearchMapsSideBySide)->Iterations(1)->Unit(benchmark::kMillisecond);

// The planner on a castle map of 256 cells: filled from the map as from a terrain, built once.
class MapTerrain : public IPathTerrain
{
public:
    explicit MapTerrain(const mapgen::GridMap& map) : m_Map(map) {}
    int32_t GetBlockedPlanes(int32_t column, int32_t row) const override
    {
        return m_Map.blocked[static_cast<size_t>(column + row * m_Map.side)] != 0 ? PATH_MASK_ALL : 0;
    }

private:
    const mapgen::GridMap& m_Map;
};

struct PlannerMap
{
    mapgen::GridMap map;
    std::vector<mapgen::Scenario> scenarios;
    PathPlanner planner;

    PlannerMap()
    {
        map = mapgen::Generate(mapgen::MapKind::Castles, 256, MAP_SEED);
        scenarios = mapgen::PickScenarios(map, 64, MAP_SEED + 2);
        planner.Init(map.side, map.side);
        planner.FillFromTerrain(MapTerrain(map));
    }
};

PlannerMap& CastleMap()
{
    static PlannerMap map;
    return map;
}

void BM_PlannerDirectPath(benchmark::State& state)
{
    PlannerMap& map = CastleMap();
    std::vector<PathCell> points;
    size_t next = 0;
    int64_t cells = 0;
    for (auto _ : state) {
        const mapgen::Scenario& s = map.scenarios[next];
        int32_t toColumn = s.goalX, toRow = s.goalY;
        benchmark::DoNotOptimize(map.planner.getdirectpath(0, s.startX, s.startY, toColumn, toRow, points));
        cells += static_cast<int64_t>(points.size());
        next = (next + 1) % map.scenarios.size();
    }
    state.counters["cells/path"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlannerDirectPath);

// A 4 x 4 building placed on free ground next to a castle gate and taken away again: two
// flushes with derived planes and the region repair on all four planes.
void BM_PlannerBuildingPlacedAndRemoved(benchmark::State& state)
{
    PlannerMap& map = CastleMap();
    int x = 0, y = 0;
    for (int i = 0; i < 256 * 256; ++i) {
        x = (i * 37) % 250, y = (i * 91) % 250;
        bool free = true;
        for (int dy = 0; dy < 4; ++dy)
            for (int dx = 0; dx < 4; ++dx)
                free = free && map.map.blocked[static_cast<size_t>(x + dx + (y + dy) * 256)] == 0;
        if (free)
            break;
    }
    for (auto _ : state) {
        for (bool blocked : {true, false}) {
            for (int dy = 0; dy < 4; ++dy)
                for (int dx = 0; dx < 4; ++dx)
                    map.planner.SetCell(PATH_MASK_ALL, x + dx, y + dy, blocked);
            map.planner.FlushDirtyRegion();
        }
    }
}
BENCHMARK(BM_PlannerBuildingPlacedAndRemoved);

// 200 units standing in a block of 20 x 10 cells on a 64 map, each asking in turn for a local
// path to the far side of the crowd, as the walking behaviour does (turn, start, continue,
// waypoints), with the position costs of the sector grid.
class CrowdSearch : public BStar2
{
public:
    std::map<HID, CHandle*> m_Units;

protected:
    CHandle* FindUnit(HID unit) const override
    {
        const auto it = m_Units.find(unit);
        return it != m_Units.end() ? it->second : nullptr;
    }
};

void BM_LocalSearchCrowdOf200(benchmark::State& state)
{
    constexpr int COLUMNS = 20, ROWS = 10;
    CSectorGrid grid;
    grid.Init(64, 64, nullptr, nullptr);
    std::vector<std::unique_ptr<CHandle>> units;
    CrowdSearch search;
    search.Init(10000, &grid, nullptr);
    for (int i = 0; i < COLUMNS * ROWS; ++i) {
        auto unit = std::make_unique<CHandle>(nullptr, MakeHID(i + 1, 0, 1));
        unit->StorePos(CPoint3D(CPoint2D(IntToFixed(22 + i % COLUMNS) + 2048, IntToFixed(27 + i / COLUMNS) + 2048), 0));
        unit->SetRasterPos({FixedToInt(unit->GetPos().m_x), FixedToInt(unit->GetPos().m_z)});
        unit->StoreColRadius(1400);
        unit->SetColWarnRadius(1800);
        unit->SetDirection(IntToFixed(90));
        grid.AddHandle(unit.get());
        search.m_Units[unit->GetHID()] = unit.get();
        units.push_back(std::move(unit));
    }
    CSpeedInfo speed;
    speed.m_CruisingSpeed = speed.m_DefaultSpeed = speed.m_CurSpeed = 1024;  // a quarter cell per tick
    speed.m_TurnSpeed = IntToFixed(20);
    speed.m_SpinSpeed = IntToFixed(40);
    speed.m_InstantTurn = true;
    std::vector<BStarStep> trajectory;
    int64_t steps = 0, searches = 0, calls = 0;
    for (auto _ : state) {
        for (const std::unique_ptr<CHandle>& unit : units) {
            const CPoint2D target(unit->GetPos().m_x, IntToFixed(40));
            const BStarSpec spec = BStarSpec::ForTarget(*unit, 0, target, false, 4096, false);
            search.NewTick();
            search.RequestTurn(unit->GetHID());
            int32_t result = search.StartSearch(speed, spec);
            ++calls;
            while (result == BSTAR_MORE_TIME || result == BSTAR_SMOOTHING) {
                search.NewTick();
                result = search.ContinueSearch(unit->GetHID());
                ++calls;
            }
            search.GetWaypoints(trajectory);
            steps += static_cast<int64_t>(trajectory.size());
            ++searches;
        }
    }
    for (const std::unique_ptr<CHandle>& unit : units)
        grid.RemoveHandle(unit.get());
    state.counters["steps/search"] =
        benchmark::Counter(static_cast<double>(steps) / static_cast<double>(std::max<int64_t>(searches, 1)));
    state.counters["calls/search"] =
        benchmark::Counter(static_cast<double>(calls) / static_cast<double>(std::max<int64_t>(searches, 1)));
}
BENCHMARK(BM_LocalSearchCrowdOf200)->Unit(benchmark::kMillisecond);

}  // namespace
