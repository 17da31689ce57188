// A skirmish of two computer players on the demo level (seed 1), played to its end or to 60
// game minutes: game time per wall time over the whole game, and the milliseconds of the
// busiest game second (20 steps) per step. Prints "skirmish realtime-factor <x>"; the goal is
// at least 150.
#include "SimRun.h"
#include "core/ResourceArchive.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {
constexpr int32_t kStepMs = 50;
constexpr int32_t kWindow = 20;

// The game reads its level below the working folder and its archive from the resource folder.
bool EnterDemoFolder()
{
    namespace fs = std::filesystem;
    static bool entered = false;
    if (entered)
        return true;
    const fs::path folder = fs::temp_directory_path() / ("korvanth-bench-skirmish-" + std::to_string(getpid()));
    std::error_code error;
    fs::create_directories(folder, error);
    fs::create_directory_symlink(fs::path(KORVANTH_SOURCE_DIR) / "data", folder / "data", error);
    fs::create_symlink(fs::path(KORVANTH_BINARY_DIR) / "data" / "kvt0.qma", folder / "kvt0.qma", error);
    fs::current_path(folder, error);
    if (error)
        return false;
    ResourceArchive().SetFolder(folder.string());
    entered = ResourceArchive().Mount("kvt") == CResourceArchive::MOUNT_OK;
    return entered;
}

void BM_Skirmish(benchmark::State& state)
{
    double seconds = 0.0;
    double busiest = 0.0;
    int64_t steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SimRunOptions options;
        std::string error;
        CSimRun run;
        if (!EnterDemoFolder() ||
            !ParseSimRunOptions({"--level", "riverford", "--ai", "0,1", "--seed", "1", "--steps", "72000"}, options, error) ||
            !run.Start(options)) {
            state.SkipWithError("the demo skirmish did not start");
            return;
        }
        state.ResumeTiming();
        while (run.GetStep() < options.steps && run.GetWinner() < 0) {
            const auto start = std::chrono::steady_clock::now();
            const int32_t before = run.GetStep();
            for (int32_t i = 0; i < kWindow && run.GetWinner() < 0; ++i)
                run.Step();
            const double window = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const int32_t done = run.GetStep() - before;
            if (done <= 0)
                break;
            seconds += window;
            steps += done;
            busiest = std::max(busiest, window * 1000.0 / done);
        }
    }
    const double factor = seconds > 0.0 ? static_cast<double>(steps) * kStepMs / 1000.0 / seconds : 0.0;
    state.counters["realtime_factor"] = factor;
    state.counters["busiest_ms_per_step"] = busiest;
    state.counters["steps"] = static_cast<double>(steps);
    std::printf("skirmish realtime-factor %.1f\n", factor);
}
BENCHMARK(BM_Skirmish)->Unit(benchmark::kSecond)->Iterations(1);
} // namespace
