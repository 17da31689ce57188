// Walking units on the demo level: 100, 500 and 2,000 soldiers walking random orders across
// riverford (hills, the river and its ford), the unit steps per second of wall time. Each
// soldier gets a new random goal as soon as it stands (outside the timed part); the planner
// finds its coarse path. Timed: whole game steps (CGameEngine::GameTick).
#include "behaviours/locomotion/WalkingIds.h"
#include "core/ResourceArchive.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr GUID kSoldier = 5101;
constexpr int32_t kToleranceDegrees = 5;
const char* const kLevel = "data/levels/multiplayer/riverford.lvl";

// The game's generator formula, seeded per run so that every run walks the same orders.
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

struct DemoLevel {
    explicit DemoLevel(int32_t units) : random(12345)
    {
        // A game folder as the game sees one: the source tree's data beside the built archive.
        namespace fs = std::filesystem;
        folder = fs::temp_directory_path() / ("korvanth-bench-walking-" + std::to_string(getpid()));
        std::error_code error;
        fs::create_directories(folder, error);
        fs::create_directory_symlink(fs::path(KORVANTH_SOURCE_DIR) / "data", folder / "data", error);
        fs::create_symlink(fs::path(KORVANTH_BINARY_DIR) / "data" / "kvt0.qma", folder / "kvt0.qma", error);
        ResourceArchive().SetFolder(folder.string());
        if (ResourceArchive().Mount("kvt") != CResourceArchive::MOUNT_OK)
            return;
        game = std::make_unique<CGameEngine>();
        if (!game->StartLoadingLevel(kLevel, false))
            return;
        while (game->LoadNextWldSection(false) >= 0) {
        }
        game->StartLevel(false, true);
        CHandleManager& manager = hm();
        width = manager.GetLevelXSize();
        depth = manager.GetLevelZSize();
        for (int32_t i = 0; i < 4 * units && static_cast<int32_t>(soldiers.size()) < units; ++i) {
            CreateHandleRequest request;
            request.flags = CREATE_VALID | CREATE_HAS_POSITION;
            request.guid = kSoldier;
            request.handleList = i % HANDLE_LIST_PLAYER_COUNT;
            request.position = Vector3(static_cast<float>((random.Below(width) * 2 + 1) * manager.GetTileSize(0)) / 2,
                                       0.0f,
                                       static_cast<float>((random.Below(depth) * 2 + 1) * manager.GetTileSize(2)) / 2);
            if (CHandle* h = manager.CreateHandle(request, ""))
                soldiers.push_back(h);
        }
        ready = static_cast<int32_t>(soldiers.size()) == units;
    }
    ~DemoLevel()
    {
        game.reset();
        ResourceArchive().SetFolder("");
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    CHandleManager& hm() { return *game->GetHandleManager(); }

    // Soldiers that stand get a walk order to a random cell; the planner chooses the way (or
    // the nearest reachable place).
    void GiveOrders()
    {
        for (CHandle* h : soldiers) {
            if (h->HasStatus(STATUS_MOVE))
                continue;
            const Fixed x = IntToFixed(random.Below(width)) + FIXED_HALF;
            const Fixed z = IntToFixed(random.Below(depth)) + FIXED_HALF;
            h->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO, {x, z, 0, walking::NO_DIRECTION, kToleranceDegrees, 0})));
        }
    }

    std::filesystem::path folder;
    std::unique_ptr<CGameEngine> game;
    Random random;
    std::vector<CHandle*> soldiers;
    int32_t width = 0;
    int32_t depth = 0;
    bool ready = false;
};

void BM_WalkingUnits(benchmark::State& state)
{
    const auto units = static_cast<int32_t>(state.range(0));
    DemoLevel level(units);
    if (!level.ready) {
        state.SkipWithError("the demo level could not be set up");
        return;
    }
    int64_t steps = 0;
    int64_t walking = 0;
    for (auto _ : state) {
        state.PauseTiming();
        level.GiveOrders();
        state.ResumeTiming();
        // One game step ticks half of the objects; two steps tick every soldier once.
        level.game->GameTick();
        level.game->GameTick();
        steps += static_cast<int64_t>(level.soldiers.size());
        for (CHandle* h : level.soldiers)
            walking += h->HasStatus(STATUS_MOVE) ? 1 : 0;
    }
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
    state.counters["walking"] = benchmark::Counter(static_cast<double>(walking) / static_cast<double>(steps));
}
// Steps per second of wall time.
BENCHMARK(BM_WalkingUnits)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
