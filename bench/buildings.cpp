// Buildings producing at once on the demo level: 200 standing barracks of the two players,
// each with a full queue of pikemen, and the milliseconds one game step takes while they
// count down, pay, and send their units out to their meeting points. Queues are topped up
// outside the timed part. Timed: whole game steps (CGameEngine::GameTick). Prints
// "buildings <n> producing ms-per-step <x> units-made <y> load-average <z>" for the record.
#include "core/ResourceArchive.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
constexpr GUID kBarracks = 5203, kPikeman = 5104;
constexpr int32_t kPlayers = 2;
constexpr int32_t kQueued = 5;
// Well inside Fixed's range of whole units.
constexpr int32_t kPlenty = 100000;
// Barracks stand this many cells apart, so their footprints and exits stay clear.
constexpr int32_t kSpacing = 8;
const char* const kLevel = "data/levels/multiplayer/riverford.lvl";

struct ProducingLevel {
    explicit ProducingLevel(int32_t count)
    {
        // A game folder as the game sees one: the source tree's data beside the built archive.
        namespace fs = std::filesystem;
        folder = fs::temp_directory_path() / ("korvanth-bench-buildings-" + std::to_string(getpid()));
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
        const int32_t width = manager.GetLevelXSize(), depth = manager.GetLevelZSize();
        for (int32_t z = kSpacing / 2; z < depth && static_cast<int32_t>(buildings.size()) < count; z += kSpacing)
            for (int32_t x = kSpacing / 2; x < width && static_cast<int32_t>(buildings.size()) < count; x += kSpacing) {
                CreateHandleRequest request;
                // Made standing, as a level's buildings are.
                request.flags = CREATE_VALID | CREATE_HAS_POSITION | CREATE_COUNTS_FOR_PLAYER;
                request.guid = kBarracks;
                request.handleList = static_cast<int32_t>(buildings.size()) % kPlayers;
                request.position = Vector3((static_cast<float>(x) + 0.5f) * static_cast<float>(manager.GetTileSize(0)), 0.0f,
                                           (static_cast<float>(z) + 0.5f) * static_cast<float>(manager.GetTileSize(2)));
                if (CHandle* h = manager.CreateHandle(request, ""))
                    buildings.push_back(h);
            }
        ready = static_cast<int32_t>(buildings.size()) == count;
        for (int32_t list = 0; list < kPlayers; ++list)
            for (int32_t slot = 0; slot < manager.Registry().GetCapacity(list); ++slot)
                if (CHandle* h = manager.Registry().InSlot(list, slot))
                    levelObjects.insert(h->GetHID());
    }
    ~ProducingLevel()
    {
        game.reset();
        ResourceArchive().SetFolder("");
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    CHandleManager& hm() { return *game->GetHandleManager(); }

    // Every player can pay for everything; the units made leave the game again, so that the
    // houses (the living space is recounted from them) never stop production; every queue
    // holds kQueued. Returns the units that left.
    int32_t TopUp()
    {
        int32_t made = 0;
        for (int32_t list = 0; list < kPlayers; ++list)
            for (int32_t slot = 0; slot < hm().Registry().GetCapacity(list); ++slot)
                if (CHandle* h = hm().Registry().InSlot(list, slot))
                    if (h->GetTypeGUID() == kPikeman && !levelObjects.count(h->GetHID()) && !h->HasStatus(STATUS_DIED)) {
                        hm().KillHandle(h->GetHID());
                        ++made;
                    }
        for (int32_t p = 0; p < kPlayers; ++p)
            if (CPlayer* player = game->GetPlayer(p)) {
                for (int32_t r = 0; r < RESOURCE_LIVINGSPACE_USED; ++r)
                    player->SetResource(r, kPlenty);
                player->SetResource(RESOURCE_LIVINGSPACE, player->GetResource(RESOURCE_LIVINGSPACE_USED) + kPlenty);
            }
        for (CHandle* h : buildings) {
            CMessageBlock ask = CMessageBlock::WithCount(PMSG_BUILDING_GETMAKEQUEUE, 64);
            h->SendMessage(ask);
            int32_t queued = 0;
            for (int32_t i = 0; i < ask.Count() && ask.Param(i) == kPikeman; ++i)
                ++queued;
            // As the player orders it: the command also has every machine load the unit's model.
            for (; queued < kQueued; ++queued) {
                CMessageBlock produce = CMessageBlock::WithCount(PCMD_PRODUCE, 3);
                produce.SetParam(0, h->GetHID());
                produce.SetParam(1, kPikeman);
                produce.SetParam(2, h->GetHandleList());
                hm().Commands().ExecuteCommandFrom(produce, h->GetHandleList(), true, true);
            }
        }
        return made;
    }

    std::filesystem::path folder;
    std::unique_ptr<CGameEngine> game;
    std::vector<CHandle*> buildings;
    std::set<HID> levelObjects;
    bool ready = false;
};

void BM_BuildingsProducing(benchmark::State& state)
{
    const auto count = static_cast<int32_t>(state.range(0));
    ProducingLevel level(count);
    if (!level.ready) {
        state.SkipWithError("the demo level could not be set up");
        return;
    }
    int64_t made = 0;
    int64_t steps = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        made += level.TopUp();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        level.game->GameTick();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++steps;
    }
    const double msPerStep = steps > 0 ? 1000.0 * seconds / static_cast<double>(steps) : 0.0;
    // The machine's load beside the figure: a figure taken on a busy machine says little.
    double load[1] = {-1.0};
    getloadavg(load, 1);
    std::printf("buildings %d producing ms-per-step %.3f units-made %lld load-average %.2f\n", count, msPerStep,
                static_cast<long long>(made), load[0]);
    std::fflush(stdout);
    state.counters["units made"] = benchmark::Counter(static_cast<double>(made));
    state.counters["ms_per_step"] = msPerStep;
}
// Milliseconds per game step.
BENCHMARK(BM_BuildingsProducing)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
