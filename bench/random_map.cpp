// Generating a random map of the largest size the set-up offers (256 x 256 cells), four
// players, each demo script, with the models of the built archive: under 2 s each is the aim.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/ResourceArchive.h"
#include "engine/models/ModelManager.h"
#include "engine/models/ModelService.h"
#include "world/randommap/RandomMapLevel.h"

namespace {

// Times random map generation for three scripts against a temporary game folder made of links to
// the source data and the built archive. The folder is mounted once per process; a failed mount is
// tried again on the next call. Link errors are not reported separately, as the mount result alone
// decides whether a benchmark runs or is skipped.
bool MountDemoFolder()
{
    namespace fs = std::filesystem;
    static bool mounted = false;
    if (mounted)
        return true;
    const fs::path folder = fs::temp_directory_path() / ("korvanth-bench-randommap-" + std::to_string(getpid()));
    std::error_code error;
    fs::create_directories(folder, error);
    fs::create_directory_symlink(fs::path(KORVANTH_SOURCE_DIR) / "data", folder / "data", error);
    fs::create_symlink(fs::path(KORVANTH_BINARY_DIR) / "data" / "kvt0.qma", folder / "kvt0.qma", error);
    ResourceArchive().SetFolder(folder.string());
    mounted = ResourceArchive().Mount("kvt") == CResourceArchive::MOUNT_OK;
    return mounted;
}

void BM_GenerateLargestMap(benchmark::State& state, const char* script)
{
    if (!MountDemoFolder()) {
        state.SkipWithError("the demo archive is missing");
        return;
    }
    CModelManager models;
    CModelManagerService service(&models);
    RandomMapRequest request;
    request.script = std::string("data/randommapscripts/") + script + ".rnd";
    request.size = 2;
    request.players = 4;
    int32_t seed = 1;
    size_t objects = 0;
    for (auto _ : state) {
        // Seeds restart at 1 on each call and rise per iteration, so the time is a mean over
        // different maps and every script meets the same seeds.
        request.seed = seed++;
        const RandomMapResult result = GenerateRandomMapLevel(request, &service);
        if (!result.ok) {
            state.SkipWithError("the map was not generated");
            return;
        }
        // Overwritten each time, so the counter shows the last map's objects, not an average.
        objects = result.map->Objects().size();
        benchmark::DoNotOptimize(result.hash);
    }
    state.counters["objects"] = static_cast<double>(objects);
}

// The second argument becomes part of the benchmark's name, the third picks the script, here
// data/randommapscripts/flusstal.rnd.
BENCHMARK_CAPTURE(BM_GenerateLargestMap, flusstal, "flusstal")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GenerateLargestMap, hochland, "hochland")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GenerateLargestMap, seen, "seen")->Unit(benchmark::kMillisecond);

} // namespace
