// Fighting units on the demo level: 100 against 100, 500 against 500 and 1,000 against 1,000
// soldiers and archers (two soldiers to an archer) in two blocks facing each other across the
// ford, each unit ordered once at the enemy across from it; milliseconds of simulation per step
// (one 50 ms call of the game tick) while they fight. For the record: the aim is 2,000 units at
// 2.5 ms a step.
#include "core/ResourceArchive.h"
#include "game/GameEngine.h"
#include "objects/CreateHandleRequest.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {
const char* const kLevel = "data/levels/multiplayer/riverford.lvl";
constexpr int32_t kSteps = 200;
constexpr int32_t kTile = 128;
constexpr GUID kSoldier = 5101;
constexpr GUID kArcher = 5105;

bool MountDemoFolder()
{
    namespace fs = std::filesystem;
    static bool mounted = false;
    if (mounted)
        return true;
    const fs::path folder = fs::temp_directory_path() / ("korvanth-bench-battle-" + std::to_string(getpid()));
    std::error_code error;
    fs::create_directories(folder, error);
    fs::create_directory_symlink(fs::path(KORVANTH_SOURCE_DIR) / "data", folder / "data", error);
    fs::create_symlink(fs::path(KORVANTH_BINARY_DIR) / "data" / "kvt0.qma", folder / "kvt0.qma", error);
    ResourceArchive().SetFolder(folder.string());
    mounted = ResourceArchive().Mount("kvt") == CResourceArchive::MOUNT_OK;
    return mounted;
}

std::unique_ptr<CGameEngine> LoadDemoLevel()
{
    if (!MountDemoFolder())
        return nullptr;
    auto game = std::make_unique<CGameEngine>();
    if (!game->StartLoadingLevel(kLevel, false))
        return nullptr;
    while (game->LoadNextWldSection(false) >= 0) {
    }
    return game;
}

// A block of units of one camp: columns from x going away from the river (step -1 or +1), rows
// upwards from z; every third one an archer.
std::vector<CHandle*> Block(CHandleManager& hm, int32_t list, int32_t count, int32_t x, int32_t step, int32_t z)
{
    constexpr int32_t kRows = 50;
    std::vector<CHandle*> units;
    for (int32_t i = 0; i < count; ++i) {
        CreateHandleRequest request;
        request.flags = CREATE_VALID | CREATE_HAS_POSITION;
        request.guid = i % 3 == 2 ? kArcher : kSoldier;
        request.handleList = list;
        request.color = list;
        const int32_t cx = x + step * (i / kRows), cz = z + i % kRows;
        request.position = Vector3((static_cast<float>(cx) + 0.5f) * kTile, 0.0f, (static_cast<float>(cz) + 0.5f) * kTile);
        if (CHandle* h = hm.CreateHandle(request, ""))
            units.push_back(h);
    }
    return units;
}

void BM_Battle(benchmark::State& state)
{
    const int32_t perSide = static_cast<int32_t>(state.range(0));
    int64_t steps = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CGameEngine> game = LoadDemoLevel();
        if (!game) {
            state.SkipWithError("the demo level did not load");
            return;
        }
        CHandleManager& hm = *game->GetHandleManager();
        const std::vector<CHandle*> west = Block(hm, 0, perSide, 58, -1, 39);
        const std::vector<CHandle*> east = Block(hm, 1, perSide, 70, 1, 39);
        for (size_t i = 0; i < west.size() && i < east.size(); ++i) {
            west[i]->IssueOrder(COrder(CMessageBlock(PMSG_ATTACK, {east[i]->GetHID(), 0})));
            east[i]->IssueOrder(COrder(CMessageBlock(PMSG_ATTACK, {west[i]->GetHID(), 0})));
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int32_t s = 0; s < kSteps; ++s)
            hm.DoGameTick(50);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        steps += kSteps;
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
    state.counters["ms_per_step"] = steps > 0 ? seconds * 1000.0 / static_cast<double>(steps) : 0.0;
    state.counters["units"] = static_cast<double>(2 * perSide);
}
BENCHMARK(BM_Battle)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace
