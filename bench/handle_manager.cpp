// Creation and look-up by HID in the handle manager at a small and a full level.
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
// Times two operations of the handle manager: creating objects and finding them again by HID. Both
// benchmarks start from a Level, which prepares an engine with an empty map and the type
// catalogue, and both use Fill to populate it. Creation needs a fresh Level for each iteration,
// while look-up fills one Level once and then only reads it.
constexpr int32_t kTile = 128;
constexpr int32_t kMapSize = 256;
constexpr GUID kSoldier = 5101;
// The largest run puts 20,000 soldiers into eight player lists, 2,500 each, below the 3000
// allowed.
constexpr int32_t kCapacities[HANDLE_LIST_COUNT] = {3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 300, 6000, 5000};

struct Level {
    Level()
    {
        std::ifstream in(std::string(KORVANTH_SOURCE_DIR) + "/data/gifcon/property.ini", std::ios::binary);
        const std::string types((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        hm().InitLevel(kCapacities, kMapSize, kMapSize, kTile, kTile, kTile, "");
        hm().GetTypeCatalog().ReadText(types);
    }
    CHandleManager& hm() { return *engine.GetHandleManager(); }
    // count soldiers spread over the eight player lists; their HIDs.
    std::vector<HID> Fill(int32_t count)
    {
        std::vector<HID> hids;
        hids.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            CreateHandleRequest request;
            request.flags = CREATE_VALID | CREATE_HAS_POSITION;
            request.guid = kSoldier;
            request.handleList = i % HANDLE_LIST_PLAYER_COUNT;
            // Positions wrap at the map's edge of 32768 units: soldier 1000 stands at x 4232
            // (37000 - 32768) and z 25464 (91000 - 65536).
            request.position = Vector3(static_cast<float>((i * 37) % (kMapSize * kTile)), 0.0f,
                                       static_cast<float>((i * 91) % (kMapSize * kTile)));
            // A refused creation adds no HID, so the result can be shorter than count.
            if (CHandle* h = hm().CreateHandle(request, ""))
                hids.push_back(h->GetHID());
        }
        return hids;
    }
    CGameEngine engine;
};

void BM_CreateHandles(benchmark::State& state)
{
    const auto count = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // Held by pointer so that both building and destroying the level can happen while the
        // timer is paused; only Fill is timed.
        auto level = std::make_unique<Level>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(level->Fill(count));
        state.PauseTiming();
        level.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CreateHandles)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_LookUpByHID(benchmark::State& state)
{
    Level level;
    // The list is a copy of the HIDs, so altering some of them below leaves the objects themselves
    // untouched. With 1,000 entries, 100 are altered.
    std::vector<HID> hids = level.Fill(static_cast<int32_t>(state.range(0)));
    // Every tenth HID stale: the failing path is as common in the game as the finding one.
    for (size_t i = 0; i < hids.size(); i += 10)
        hids[i] ^= 1;
    for (auto _ : state)
        for (HID hid : hids)
            benchmark::DoNotOptimize(level.hm().GetHandle(hid, true));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(hids.size()));
}
BENCHMARK(BM_LookUpByHID)->Arg(1000)->Arg(20000);
} // namespace
