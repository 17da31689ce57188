// Saving and loading the demo level with 2,000 objects: the savegame file written whole
// (text, compression, temporary file and rename) and read whole (parse, level, objects).
// The same with 2,000 soldiers all walking across the river (each writes its window of
// planned steps), five times, printed as "walkers 2000 save-ms <x> load-ms <y> bytes <n>" (the
// means) and "walkers 2000 runs 5 median save-ms <x> load-ms <y> best save-ms <x> load-ms <y>".
#include "game/GameSavegame.h"
#include "behaviours/locomotion/WalkingIds.h"
#include "core/ResourceArchive.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "path/PathPlanner.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>
#include <vector>

namespace {
constexpr int32_t kObjects = 2000;
constexpr GUID kSoldier = 5101;
constexpr GUID kWorker = 5102;
const char* const kLevel = "data/levels/multiplayer/riverford.lvl";

struct DemoGame {
    // walkers: that many soldiers on distinct cells, each walking to its mirror point across
    // the river; otherwise soldiers and workers standing on a grid up to 2,000 objects.
    explicit DemoGame(int32_t walkers = 0)
    {
        // A game folder as the game runs in: the source tree's data/ and the built archive.
        namespace fs = std::filesystem;
        folder = fs::temp_directory_path() / ("korvanth-bench-savegame-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::create_directory_symlink(fs::path(KORVANTH_SOURCE_DIR) / "data", folder / "data");
        fs::create_symlink(fs::path(KORVANTH_BINARY_DIR) / "data" / "kvt0.qma", folder / "kvt0.qma");
        ResourceArchive().SetFolder(folder.string());
        if (ResourceArchive().Mount("kvt") != CResourceArchive::MOUNT_OK) {
            failure = "the demo archive was not built (target demo_data)";
            return;
        }
        root.levelFile = kLevel;
        root.level.SetPath(kLevel);
        game = std::make_unique<CGameEngine>();
        if (!game->StartLoadingLevel(kLevel, false)) {
            failure = "the demo level does not open";
            return;
        }
        while (game->LoadNextWldSection(false) >= 0) {
        }
        game->StartLevel(false, true);
        CHandleManager& hm = *game->GetHandleManager();
        if (walkers > 0) {
            PlaceWalkers(hm, walkers);
            for (int step = 0; step < 10; ++step)
                game->GameTick();
            Finish(walkers);
            return;
        }
        // Units of the eight players on a grid until the level holds 2,000 objects.
        int32_t total = 0;
        for (int32_t l = 0; l < HANDLE_LIST_COUNT; ++l)
            total += hm.Registry().GetCount(l);
        for (int32_t i = 0; total < kObjects && i < 4 * kObjects; ++i) {
            CreateHandleRequest request;
            request.flags = CREATE_VALID | CREATE_HAS_POSITION;
            request.guid = i % 3 ? kSoldier : kWorker;
            request.handleList = i % HANDLE_LIST_PLAYER_COUNT;
            const int32_t x = 8 + (i % 48) * 2;
            const int32_t z = 8 + (i / 48) % 48 * 2;
            request.position = Vector3(static_cast<float>(x * hm.GetTileSize(0)), 0.0f,
                                       static_cast<float>(z * hm.GetTileSize(2)));
            if (hm.CreateHandle(request, ""))
                ++total;
        }
        objects = total;
        for (int step = 0; step < 20; ++step)
            game->GameTick();
        Finish(kObjects);
    }
    void PlaceWalkers(CHandleManager& hm, int32_t count)
    {
        const int32_t width = hm.GetLevelXSize(), depth = hm.GetLevelZSize(), cells = width * depth;
        // An odd step through all cells visits each once; occupied or blocked cells refuse.
        for (int32_t i = 0; i < cells && objects < count; ++i) {
            const int32_t cell = static_cast<int32_t>((static_cast<int64_t>(i) * 7919) % cells);
            const int32_t x = cell % width, z = cell / width;
            if (hm.World().GetPathPlanner()->GetCellCost(x, z, 0) != 0)
                continue;
            CreateHandleRequest request;
            request.flags = CREATE_VALID | CREATE_HAS_POSITION;
            request.guid = kSoldier;
            request.handleList = objects % HANDLE_LIST_PLAYER_COUNT;
            request.position = Vector3(static_cast<float>((x * 2 + 1) * hm.GetTileSize(0)) / 2, 0.0f,
                                       static_cast<float>((z * 2 + 1) * hm.GetTileSize(2)) / 2);
            CHandle* h = hm.CreateHandle(request, "");
            if (!h)
                continue;
            const Fixed goalX = IntToFixed(width) - h->GetPosX();
            h->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO,
                                               {goalX, h->GetPosZ(), 0, walking::NO_DIRECTION, 5, walking::WALKFLAG_OWN})));
            ++objects;
        }
    }
    void Finish(int32_t wanted)
    {
        path = (std::filesystem::temp_directory_path() / ("korvanth-bench-" + std::to_string(getpid()) + ".sav")).string();
        if (objects < wanted)
            failure = "only " + std::to_string(objects) + " objects";
        else if (!CGameSavegame::Write(path, root, *game))
            failure = "the savegame cannot be written";
        ready = failure.empty();
    }
    ~DemoGame()
    {
        std::filesystem::remove(path);
        ResourceArchive().SetFolder("");
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
    SavegameRoot root;
    std::unique_ptr<CGameEngine> game;
    std::string path;
    int32_t objects = 0;
    bool ready = false;
    std::string failure;
};

DemoGame& Demo()
{
    static DemoGame demo;
    return demo;
}

void BM_SaveDemoLevel(benchmark::State& state)
{
    DemoGame& demo = Demo();
    if (!demo.ready) {
        state.SkipWithError(("the demo level could not be set up: " + demo.failure).c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(CGameSavegame::Write(demo.path, demo.root, *demo.game));
    state.counters["objects"] = demo.objects;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(demo.path));
}
BENCHMARK(BM_SaveDemoLevel)->Unit(benchmark::kMillisecond);

void BM_LoadDemoLevel(benchmark::State& state)
{
    DemoGame& demo = Demo();
    if (!demo.ready) {
        state.SkipWithError(("the demo level could not be set up: " + demo.failure).c_str());
        return;
    }
    for (auto _ : state) {
        SavegameRoot root;
        std::unique_ptr<CGameEngine> loaded = CGameSavegame::Read(demo.path, root);
        benchmark::DoNotOptimize(loaded.get());
    }
    state.counters["objects"] = demo.objects;
}
BENCHMARK(BM_LoadDemoLevel)->Unit(benchmark::kMillisecond);

void BM_SaveAndLoadWalkers(benchmark::State& state)
{
    // Its own game after the standing one is gone: one level at a time in the archive folder.
    const auto walkers = static_cast<int32_t>(state.range(0));
    DemoGame demo(walkers);
    if (!demo.ready) {
        state.SkipWithError(("the walkers could not be set up: " + demo.failure).c_str());
        return;
    }
    std::vector<double> saves, loads;
    bool loadedAll = true;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const bool written = CGameSavegame::Write(demo.path, demo.root, *demo.game);
        saves.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        start = std::chrono::steady_clock::now();
        SavegameRoot root;
        std::unique_ptr<CGameEngine> loaded = CGameSavegame::Read(demo.path, root);
        loads.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        loadedAll = loadedAll && written && loaded != nullptr;
    }
    if (!loadedAll || saves.empty()) {
        state.SkipWithError("the savegame of the walkers did not load");
        return;
    }
    const auto mean = [](const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / double(v.size()); };
    // The middle run: one slow run on a busy machine does not decide it, nor one quick one.
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2.0;
    };
    double load[1] = {-1.0};
    getloadavg(load, 1);
    std::printf("walkers %d save-ms %.0f load-ms %.0f bytes %llu load-average %.2f\n", walkers, mean(saves),
                mean(loads), static_cast<unsigned long long>(std::filesystem::file_size(demo.path)), load[0]);
    std::printf("walkers %d runs %zu median save-ms %.0f load-ms %.0f best save-ms %.0f load-ms %.0f\n", walkers,
                saves.size(), median(saves), median(loads), *std::min_element(saves.begin(), saves.end()),
                *std::min_element(loads.begin(), loads.end()));
    std::fflush(stdout);
    state.counters["save_ms"] = mean(saves);
    state.counters["load_ms"] = mean(loads);
    state.counters["save_ms_median"] = median(saves);
    state.counters["load_ms_median"] = median(loads);
}
BENCHMARK(BM_SaveAndLoadWalkers)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
