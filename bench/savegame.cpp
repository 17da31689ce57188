// Saving and loading the demo level with 2,000 objects: the savegame file written whole
// (text, compression, temporary file and rename) and read whole (parse, level, objects).
#include "app/GameSavegame.h"
#include "core/ResourceArchive.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

namespace {
constexpr int32_t kObjects = 2000;
constexpr GUID kSoldier = 5101;
constexpr GUID kWorker = 5102;
const char* const kLevel = "data/levels/multiplayer/riverford.lvl";

struct DemoGame {
    DemoGame()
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
        // Units of the eight players on a grid until the level holds 2,000 objects.
        int32_t total = 0;
        for (int32_t l = 0; l < HANDLE_LIST_COUNT; ++l)
            total += hm.GetHandleCount(l);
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
        path = (std::filesystem::temp_directory_path() / ("korvanth-bench-" + std::to_string(getpid()) + ".sav")).string();
        if (objects < kObjects)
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
} // namespace
