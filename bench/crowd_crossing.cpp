// The crossing of the crowd test with 200, 1,000 and 4,000 soldiers on the demo level: two
// blocks ordered through each other (the orders outside the timed part); whole game steps
// (CGameEngine::GameTick) per second while they walk.
#include "CrowdCrossing.h"

#include "core/ResourceArchive.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include <memory>

namespace {
const char* const kLevel = "data/levels/multiplayer/riverford.lvl";
// Game steps of 50 ms; two tick every object once.
constexpr int32_t kSteps = 300;

// A game folder as the game sees one: the source tree's data and the built demo archive.
bool MountDemoFolder()
{
    namespace fs = std::filesystem;
    static bool mounted = false;
    if (mounted)
        return true;
    const fs::path folder = fs::temp_directory_path() / ("korvanth-bench-crowd-" + std::to_string(getpid()));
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

void BM_CrowdCrossing(benchmark::State& state)
{
    const int32_t perSide = static_cast<int32_t>(state.range(0)) / 2;
    // West of the river: 20 columns a block, 15 cells apart, from the south edge up.
    const int32_t columns = perSide > 100 ? 20 : 10;
    const crowd::Block west{2, 2, columns}, east{2 + columns + 15, 2, columns};
    int64_t steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CGameEngine> game = LoadDemoLevel();
        auto crossing = game ? std::make_unique<crowd::Crossing>(*game) : nullptr;
        if (!crossing) {
            state.SkipWithError("the demo level did not load");
            return;
        }
        if (!crossing->SetUp(perSide, west, east) || !crossing->OrderAll()) {
            state.SkipWithError("the blocks have too few free cells");
            return;
        }
        state.ResumeTiming();
        for (int32_t s = 0; s < kSteps; ++s)
            game->GameTick();
        steps += kSteps;
        state.PauseTiming();
        crossing.reset();
        game.reset();
        state.ResumeTiming();
    }
    state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
    state.counters["units"] = static_cast<double>(2 * perSide);
}
BENCHMARK(BM_CrowdCrossing)->Arg(200)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace
