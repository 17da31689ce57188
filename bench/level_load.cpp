// Loading the demo level headless (no device, no textures): the level file, the project
// catalogue, the level description with its terrain, height map and tile map, the map cells,
// default.dat and the players, and every object the level places.
#include "core/ResourceArchive.h"
#include "game/GameEngine.h"
#include "objects/HandleManager.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kDemoLevel = "data/levels/multiplayer/riverford.lvl";

// A game folder as scripts/play builds one: the source data and the built archive.
class DemoFolder {
public:
    DemoFolder()
        : m_Folder(std::filesystem::temp_directory_path() / ("korvanth_bench_level_" + std::to_string(getpid())))
    {
        namespace fs = std::filesystem;
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
        fs::create_directory_symlink(fs::path(KORVANTH_SOURCE_DIR) / "data", m_Folder / "data");
        fs::create_symlink(fs::path(KORVANTH_BINARY_DIR) / "data" / "kvt0.qma", m_Folder / "kvt0.qma");
        ResourceArchive().SetFolder(m_Folder.string());
        m_Ok = ResourceArchive().Mount("kvt") == CResourceArchive::MOUNT_OK;
    }
    ~DemoFolder()
    {
        ResourceArchive().SetFolder("");
        std::filesystem::remove_all(m_Folder);
    }
    bool Ok() const { return m_Ok; }

private:
    std::filesystem::path m_Folder;
    bool m_Ok = false;
};

void BM_LoadDemoLevel(benchmark::State& state)
{
    DemoFolder folder;
    if (!folder.Ok()) {
        state.SkipWithError("the demo archive was not built (target demo_data)");
        return;
    }
    int32_t objects = 0;
    for (auto _ : state) {
        CGameEngine engine;
        if (!engine.StartLoadingLevel(kDemoLevel, false)) {
            state.SkipWithError("the demo level does not open");
            return;
        }
        while (engine.LoadNextWldSection(false) >= 0) {
        }
        if (engine.HasLevelFailed()) {
            state.SkipWithError("the demo level was refused");
            return;
        }
        objects = engine.GetHandleManager()->Registry().GetCount(-1);
        benchmark::DoNotOptimize(objects);
    }
    state.counters["objects"] = objects;
}
BENCHMARK(BM_LoadDemoLevel)->Unit(benchmark::kMillisecond);

} // namespace
