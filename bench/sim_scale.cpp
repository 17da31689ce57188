// The simulation at scale: 200, 1,000, 2,000 and 4,000 walking soldiers on the demo level, and
// 2,000 and 10,000 on a large level of 512 x 512 cells that the level generator writes for the
// run (a river from north to south with three fords, hills), whole game steps
// (CGameEngine::GameTick) with every order given outside the timed part.
//   cross:  every soldier is ordered once to the mirror point across the river;
//   random: a soldier that stands gets a new random goal before the next step.
// A second benchmark gives 500 soldiers of the west bank single orders to the top of the
// northern knoll (a region no one can reach) and, for comparison, to a reachable cell as far
// from them, for a minute of game time, and prints "goal <unreachable|reachable> ... ms-per-step
// <x>" for each (bench/unreachable.sh counts the instructions of both under callgrind).
// Prints one line a case, "units <n> scenario <cross|random> ms-per-step <x>", with the load
// average beside it (and "level large" on the large level), then the soldiers' state hash and
// their heap bytes per unit, and on the large level the best step of the last five. The machine
// is shared, so compare numbers taken at a low load, or count instructions (bench/instructions.sh
// runs the 2,000-unit cross case under callgrind, only the timed steps instrumented; with --cache
// it counts the data cache misses too).
#include "behaviours/locomotion/WalkingIds.h"
#include "core/Fixed.h"
#include "core/ObjectArena.h"
#include "core/Point2D.h"
#include "core/ResourceArchive.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "path/PathPlanner.h"

#include "LevelGenerator.h"

#include <benchmark/benchmark.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr GUID kSoldier = 5101;
constexpr int32_t kToleranceDegrees = 5;
const char* const kLevel = "data/levels/multiplayer/riverford.lvl";
const char* const kLargeLevel = "data/levels/scale/scale.lvl";
enum Scenario : int64_t { kCross = 0, kRandom = 1 };
enum Map : int64_t { kDemo = 0, kLarge = 1 };

// The large level's terrain: 512 x 512 cells of the demo level's size and ground, a river
// from north to south (too deep to wade) with three fords, hills on both sides.
constexpr const char* kLargeTerrain = R"(SIZE 512 512
CELL 128
BASE 560
WATER 400
HILL 80 90 30 380
HILL 420 400 34 420
HILL 150 420 22 260
HILL 370 110 22 240
HILL 60 300 18 300
HILL 460 220 18 300
RIVER 250 0 262 170 3 6 250
RIVER 262 170 250 340 3 6 250
RIVER 250 340 258 512 3 6 250
FORD 256 85 5 4 370
FORD 256 256 5 4 370
FORD 254 426 5 4 370
TEXTURES 7001 7003 7002 90
SHORE 7006 470
PATCH 100 200 20 7005
PATCH 400 300 20 7005
)";

// The demo level's settings and project for the large terrain: no objects, one camera.
constexpr const char* kLargeWorld = R"(LEVELFILE scale.lvl 1.0

[TERRAIN]
{
TERRAIN_DIM_X 512
TERRAIN_DIM_Z 512
TERRAIN_SIZE_X 128
TERRAIN_SIZE_Z 128
LIGHT_POSITION 0.4 1.0 0.3
LIGHT_COLOR 255 244 220
LIGHT_INTENSITY 70
WATER_LEVEL 400
WATER_USETEXTURE 1
WATER_BASE_TEXTUREGUID 7004
WATER_REFRACTION_TEXTUREGUID 7004
WATER_TEXTURETILING 8
WATER_MAXDEPTH 150
WATER_MINALPHA 96
WATER_MAXALPHA 230
PATH_NORMAL 0.9
BUILD_AREA_NORMAL 0.97
CHUNK_SIZE 16
TEXTURE_BASE_XSIZE 256
TEXTURE_BASE_YSIZE 256
TEXTURE_ALPHA_XSIZE 64
TEXTURE_ALPHA_YSIZE 64
TEXTURE_TILING 4
}

[AREA]
AREA_NAME "Mitte"
AREA_RECT 250 250 262 262
}

[CAMERA]
CAMERA_NAME "start"
CAMERA_FROM 32000.0 2000.0 30000.0
CAMERA_AT 32768.0 560.0 32768.0
CAMERA_ROLL 0.0
}
)";

// The large level in the game folder: data/ holds links to the source tree's folders but for
// levels/, which holds a link to the demo levels beside the large level's own folder.
bool WriteLargeLevel(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path source = fs::path(KORVANTH_SOURCE_DIR) / "data";
    fs::create_directories(folder / "data" / "levels" / "scale", error);
    for (const auto& entry : fs::directory_iterator(source, error))
        if (entry.path().filename() != "levels")
            fs::create_directory_symlink(entry.path(), folder / "data" / entry.path().filename(), error);
    for (const auto& entry : fs::directory_iterator(source / "levels", error))
        fs::create_symlink(entry.path(), folder / "data" / "levels" / entry.path().filename(), error);
    // The demo level's start resources and project.
    std::ifstream demoLevel(source / "levels" / "multiplayer" / "riverford.lvl", std::ios::binary);
    std::ofstream(folder / "data" / "levels" / "scale" / "scale.lvl", std::ios::binary) << demoLevel.rdbuf();
    std::ofstream(folder / "data" / "levels" / "scale" / "scale.wld", std::ios::binary) << kLargeWorld;
    std::istringstream description(kLargeTerrain);
    LevelTerrainDescription terrain;
    std::string why;
    return ParseLevelDescription(description, terrain, why) &&
           WriteLevelTerrainFiles(terrain, (folder / "data" / "levels" / "scale" / "scale").string());
}

// Steps per case: the fallback, or KORVANTH_SIM_STEPS.
int32_t StepsPerCase(int32_t fallback = 200)
{
    const char* text = std::getenv("KORVANTH_SIM_STEPS");
    const int32_t steps = text ? std::atoi(text) : 0;
    return steps > 0 ? steps : fallback;
}
// One minute of game time: the soldiers arrive and crowd round their goals.
constexpr int32_t kGoalSteps = 1200;

// The game's generator formula, seeded per case so that every run walks the same orders.
class Random {
public:
    explicit Random(uint32_t seed) : m_State(seed) {}
    int32_t Below(int32_t n)
    {
        m_State = m_State * 214013u + 2531011u;
        return static_cast<int32_t>((m_State >> 16) & 0x7FFF) % n;
    }

private:
    uint32_t m_State;
};

class ScaleLevel {
public:
    // Soldiers stand on cells west of column maxColumn (the whole map by default).
    explicit ScaleLevel(int32_t units, int32_t maxColumn = 1 << 30, Map map = kDemo) : m_Random(4711)
    {
        // A game folder as the game sees one: the source tree's data beside the built archive.
        namespace fs = std::filesystem;
        m_Folder = fs::temp_directory_path() / ("korvanth-bench-simscale-" + std::to_string(getpid()));
        std::error_code error;
        fs::remove_all(m_Folder, error);
        fs::create_directories(m_Folder, error);
        if (map == kLarge) {
            if (!WriteLargeLevel(m_Folder))
                return;
        } else {
            fs::create_directory_symlink(fs::path(KORVANTH_SOURCE_DIR) / "data", m_Folder / "data", error);
        }
        fs::create_symlink(fs::path(KORVANTH_BINARY_DIR) / "data" / "kvt0.qma", m_Folder / "kvt0.qma", error);
        ResourceArchive().SetFolder(m_Folder.string());
        if (ResourceArchive().Mount("kvt") != CResourceArchive::MOUNT_OK)
            return;
        m_Game = std::make_unique<CGameEngine>();
        if (!m_Game->StartLoadingLevel(map == kLarge ? kLargeLevel : kLevel, false))
            return;
        while (m_Game->LoadNextWldSection(false) >= 0) {
        }
        m_Game->StartLevel(false, true);
        CHandleManager& manager = *m_Game->GetHandleManager();
        // A level's loader gives each player list 1,000 slots; the large level's lists, still
        // empty, take as many more as the soldiers need.
        const int32_t perList = (units + HANDLE_LIST_PLAYER_COUNT - 1) / HANDLE_LIST_PLAYER_COUNT;
        for (int32_t list = 0; list < HANDLE_LIST_PLAYER_COUNT; ++list)
            if (map == kLarge && manager.Registry().GetCapacity(list) < perList)
                manager.Registry().SetCapacity(list, perList);
        m_Width = manager.GetLevelXSize();
        m_Depth = manager.GetLevelZSize();
        m_HeapBefore = HeapBytes();
        // One soldier a free cell, cells drawn at random.
        const PathPlanner& planner = *manager.World().GetPathPlanner();
        std::vector<char> used(static_cast<size_t>(m_Width * m_Depth), 0);
        for (int32_t i = 0; i < 20 * units && static_cast<int32_t>(m_Soldiers.size()) < units; ++i) {
            const int32_t x = m_Random.Below(std::min(m_Width, maxColumn)), z = m_Random.Below(m_Depth);
            char& taken = used[static_cast<size_t>(z * m_Width + x)];
            if (taken || planner.GetCellCost(x, z, 0) != 0)
                continue;
            CreateHandleRequest request;
            request.flags = CREATE_VALID | CREATE_HAS_POSITION;
            request.guid = kSoldier;
            request.handleList = static_cast<int32_t>(m_Soldiers.size()) % HANDLE_LIST_PLAYER_COUNT;
            request.position = Vector3(static_cast<float>((x * 2 + 1) * manager.GetTileSize(0)) / 2, 0.0f,
                                       static_cast<float>((z * 2 + 1) * manager.GetTileSize(2)) / 2);
            if (CHandle* h = manager.CreateHandle(request, "")) {
                taken = 1;
                m_Soldiers.push_back(h);
            }
        }
        m_Ready = static_cast<int32_t>(m_Soldiers.size()) == units;
    }
    ~ScaleLevel()
    {
        m_Game.reset();
        ResourceArchive().SetFolder("");
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
    }
    bool Ready() const { return m_Ready; }
    // Heap bytes in use more than before the soldiers came, per soldier: their objects,
    // behaviours, grid entries, paths and trajectories as they stand now.
    double HeapBytesPerUnit() const
    {
        const double grown = static_cast<double>(HeapBytes()) - static_cast<double>(m_HeapBefore);
        return m_Soldiers.empty() ? 0.0 : grown / static_cast<double>(m_Soldiers.size());
    }
    CGameEngine& Game() { return *m_Game; }
    const std::vector<CHandle*>& Soldiers() const { return m_Soldiers; }

    // Every soldier to the mirror point of its cell across the river (which runs north-south
    // through the middle of the map).
    void OrderAcross()
    {
        for (CHandle* h : m_Soldiers) {
            const Fixed x = IntToFixed(m_Width) - h->GetPosX();
            Order(*h, x, h->GetPosZ());
        }
    }

    // Soldiers that stand get a walk order to a random cell.
    void OrderStanding()
    {
        for (CHandle* h : m_Soldiers)
            if (!h->HasStatus(STATUS_MOVE))
                Order(*h, IntToFixed(m_Random.Below(m_Width)) + FIXED_HALF,
                      IntToFixed(m_Random.Below(m_Depth)) + FIXED_HALF);
    }

    // Every soldier to the middle of one cell.
    void OrderAllTo(int32_t column, int32_t row)
    {
        for (CHandle* h : m_Soldiers)
            Order(*h, IntToFixed(column) + FIXED_HALF, IntToFixed(row) + FIXED_HALF);
    }

private:
    // The objects and behaviours live in the object arena, whose chunks come from the heap:
    // the heap's blocks (those it maps apart too) without the chunks, and the arena's blocks in
    // use instead.
    static size_t HeapBytes()
    {
        const struct mallinfo2 heap = mallinfo2();
        return heap.uordblks + heap.hblkhd - ObjectArena().BytesReserved() + ObjectArena().BytesInUse();
    }
    static void Order(CHandle& h, Fixed x, Fixed z)
    {
        h.IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO, {x, z, 0, walking::NO_DIRECTION, kToleranceDegrees, 0})));
    }

    std::filesystem::path m_Folder;
    std::unique_ptr<CGameEngine> m_Game;
    Random m_Random;
    std::vector<CHandle*> m_Soldiers;
    int32_t m_Width = 0;
    int32_t m_Depth = 0;
    bool m_Ready = false;
    size_t m_HeapBefore = 0;
};

// Where every soldier stands, faces and whether it walks, folded into one word: a change made
// for speed must leave it as it was.
uint32_t StateFingerprint(const std::vector<CHandle*>& soldiers)
{
    uint32_t hash = 2166136261u;
    const auto fold = [&hash](int32_t word) { hash = (hash ^ static_cast<uint32_t>(word)) * 16777619u; };
    for (const CHandle* h : soldiers) {
        fold(h->GetPosX());
        fold(h->GetPosZ());
        fold(h->GetDirection());
        fold(h->HasStatus(STATUS_MOVE) ? 1 : 0);
    }
    return hash;
}

double LoadAverage()
{
    double load[1] = {0.0};
    return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

// The only instrumented part under callgrind: one game step.
[[gnu::noinline]] void TimedStep(CGameEngine& game)
{
    CALLGRIND_START_INSTRUMENTATION;
    game.GameTick();
    CALLGRIND_STOP_INSTRUMENTATION;
}

void BM_SimScale(benchmark::State& state)
{
    const auto units = static_cast<int32_t>(state.range(0));
    const bool cross = state.range(1) == kCross;
    const bool large = state.range(2) == kLarge;
    ScaleLevel level(units, 1 << 30, large ? kLarge : kDemo);
    if (!level.Ready()) {
        state.SkipWithError(large ? "the large level could not be set up" : "the demo level could not be set up");
        return;
    }
    if (cross)
        level.OrderAcross();
    double seconds = 0.0;
    int64_t steps = 0;
    int64_t walking = 0;
    std::vector<double> stepMs;
    for (auto _ : state) {
        if (!cross) {
            state.PauseTiming();
            level.OrderStanding();
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        TimedStep(level.Game());
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += took;
        stepMs.push_back(1000.0 * took);
        ++steps;
        for (const CHandle* h : level.Soldiers())
            walking += h->HasStatus(STATUS_MOVE) ? 1 : 0;
    }
    const double msPerStep = steps > 0 ? 1000.0 * seconds / static_cast<double>(steps) : 0.0;
    const char* levelWord = large ? " level large" : "";
    std::printf("units %d scenario %s ms-per-step %.3f load-average %.2f%s\n", units, cross ? "cross" : "random",
                msPerStep, LoadAverage(), levelWord);
    std::printf("units %d scenario %s steps %lld state %08x\n", units, cross ? "cross" : "random",
                static_cast<long long>(steps), StateFingerprint(level.Soldiers()));
    std::printf("units %d scenario %s heap-bytes-per-unit %.0f%s\n", units, cross ? "cross" : "random",
                level.HeapBytesPerUnit(), levelWord);
    if (large && !stepMs.empty()) {
        // The best of the last five steps: a step's cost with the soldiers well under way.
        const auto last = stepMs.end() - std::min<std::ptrdiff_t>(5, std::ssize(stepMs));
        std::printf("units %d scenario %s best-of-5-ms-per-step %.3f%s\n", units, cross ? "cross" : "random",
                    *std::min_element(last, stepMs.end()), levelWord);
    }
    std::fflush(stdout);
    state.counters["ms_per_step"] = msPerStep;
    state.counters["walking"] = steps > 0 ? static_cast<double>(walking) / static_cast<double>(steps * units) : 0.0;
}

void Cases(benchmark::internal::Benchmark* b)
{
    for (int64_t scenario : {kCross, kRandom})
        for (int64_t units : {200, 1000, 2000, 4000})
            b->Args({units, scenario, kDemo});
    for (int64_t scenario : {kCross, kRandom})
        for (int64_t units : {2000, 10000})
            b->Args({units, scenario, kLarge});
    b->ArgNames({"units", "scenario", "large"});
    b->Iterations(StepsPerCase());
}
BENCHMARK(BM_SimScale)->Apply(Cases)->Unit(benchmark::kMillisecond);

// The top of the knoll at (30, 90) lies above slopes too steep to walk; (30, 38) is open
// meadow as far from the west bank's middle.
constexpr int32_t kKnollColumn = 30, kKnollRow = 90;
constexpr int32_t kMeadowColumn = 30, kMeadowRow = 38;
constexpr int32_t kWestBank = 56;
constexpr int32_t kGoalUnits = 500;

void BM_UnreachableGoal(benchmark::State& state)
{
    const bool unreachable = state.range(0) == 1;
    ScaleLevel level(kGoalUnits, kWestBank);
    if (!level.Ready()) {
        state.SkipWithError("the demo level could not be set up");
        return;
    }
    const PathPlanner& planner = *level.Game().GetHandleManager()->World().GetPathPlanner();
    const CHandle& first = *level.Soldiers().front();
    const auto region = [&planner](int32_t column, int32_t row) { return planner.GetRegionId(0, column, row); };
    const uint16_t own = region(FixedToInt(first.GetPosX()), FixedToInt(first.GetPosZ()));
    if (region(kKnollColumn, kKnollRow) == own || region(kMeadowColumn, kMeadowRow) != own) {
        state.SkipWithError("the knoll's top is reachable or the meadow is not");
        return;
    }
    const int32_t goalColumn = unreachable ? kKnollColumn : kMeadowColumn;
    const int32_t goalRow = unreachable ? kKnollRow : kMeadowRow;
    // How far the soldiers are from the ordered cell, in cells on average: they must have come
    // and crowded round it within the run.
    const auto meanDistance = [&level, goalColumn, goalRow] {
        const CPoint2D goal(IntToFixed(goalColumn) + FIXED_HALF, IntToFixed(goalRow) + FIXED_HALF);
        double sum = 0.0;
        for (const CHandle* h : level.Soldiers())
            sum += FixedToFloat(PointDistance(CPoint2D(h->GetPosX(), h->GetPosZ()), goal));
        return sum / static_cast<double>(level.Soldiers().size());
    };
    const double startDistance = meanDistance();
    level.OrderAllTo(goalColumn, goalRow);
    double seconds = 0.0;
    int64_t steps = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TimedStep(level.Game());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++steps;
    }
    const double msPerStep = steps > 0 ? 1000.0 * seconds / static_cast<double>(steps) : 0.0;
    int32_t walking = 0;
    for (const CHandle* h : level.Soldiers())
        walking += h->HasStatus(STATUS_MOVE) ? 1 : 0;
    std::printf("goal %s units %d steps %lld ms-per-step %.3f load-average %.2f mean-cells-away %.1f -> %.1f "
                "still-walking %d\n",
                unreachable ? "unreachable" : "reachable", kGoalUnits, static_cast<long long>(steps), msPerStep,
                LoadAverage(), startDistance, meanDistance(), walking);
    std::fflush(stdout);
    state.counters["ms_per_step"] = msPerStep;
}
BENCHMARK(BM_UnreachableGoal)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("unreachable")
    ->Iterations(StepsPerCase(kGoalSteps))
    ->Unit(benchmark::kMillisecond);
} // namespace
