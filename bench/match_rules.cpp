// Match evaluation, the filter of every behaviour's search: one chain ("an enemy soldier that
// is no hero, in sight") per object, and the same chain as the filter of an area query, on
// levels of 1,000 and 10,000 objects of eight players.
#include "core/Fixed.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "objects/MatchRule.h"
#include "world/Area.h"
#include "world/ByteGrid.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
// Times a two-part match rule in two uses: asked of each object directly, and passed as the filter
// of an area query. Level builds the map, creates soldiers and workers at pseudo-random places,
// and links the rule chain that both benchmarks share. The timed loops leave the level as it is,
// so each iteration works on the same objects.
constexpr int32_t kTile = 128;
constexpr int32_t kMapSize = 256;
constexpr GUID kSoldier = 5101;
constexpr GUID kWorker = 5102;
constexpr int32_t kMatchSoldier = 0x200FF;
constexpr int32_t kMatchHero = 0x8000FF;
constexpr int32_t kQueryCells = 16;
// At 10,000 objects each of the eight player lists receives 1,250, within its 2000.
constexpr int32_t kCapacities[HANDLE_LIST_COUNT] = {2000, 2000, 2000, 2000, 2000, 2000, 2000, 2000, 300, 100, 100};

struct Level {
    explicit Level(int32_t count)
    {
        std::ifstream in(std::string(KORVANTH_SOURCE_DIR) + "/data/gifcon/property.ini", std::ios::binary);
        const std::string types((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        hm().InitLevel(kCapacities, kMapSize, kMapSize, kTile, kTile, kTile, "");
        hm().GetTypeCatalog().ReadText(types);
        // Spread by the game's generator formula, so every run measures the same level.
        uint32_t seed = 12345;
        // Unsigned arithmetic wraps by definition, which the generator relies on. Results run from
        // 0 to 32767, just the map's extent of 256 * 128 units, so the modulo at the calls below
        // changes nothing unless the map size or tile does.
        const auto next = [&] {
            seed = seed * 214013u + 2531011u;
            return static_cast<int32_t>((seed >> 16) & 0x7FFF);
        };
        for (int32_t i = 0; i < count; ++i) {
            CreateHandleRequest request;
            request.flags = CREATE_VALID | CREATE_HAS_POSITION;
            // Every third object is a worker. As 3 and 8 share no factor, each player gets both
            // types: of any 24 objects in a row, a player owns one worker and two soldiers.
            request.guid = (i % 3) ? kSoldier : kWorker;
            request.handleList = i % HANDLE_LIST_PLAYER_COUNT;
            request.position = Vector3(static_cast<float>(next() % (kMapSize * kTile)), 0.0f,
                                       static_cast<float>(next() % (kMapSize * kTile)));
            if (CHandle* h = hm().CreateHandle(request, "")) {
                // The modifier goes on before Fill, so that Fill sees hit points with the 100
                // already counted.
                h->GetValues().AddModifier(VALUE_HITPOINTS, 100, false, 0);
                h->GetValues().Fill(VALUE_HITPOINTS);
                // These pointers are borrowed from the manager inside engine and are of use only
                // while this Level lives.
                handles.push_back(h);
            }
        }
        // Player 0 sees the whole map.
        hm().World().GetFOGVisible()->Fill(true);
        notHero.m_Mode = MM_CHECKNOTHANDLETYPE;
        notHero.m_MatchCode = kMatchHero;
        rule.m_Mode = MM_ANDALL | MM_HL_ENEMYLIST | MM_CHECKHANDLETYPE | MM_CHECKFOG | MM_ANDNEXTMATCH;
        rule.m_MatchCode = kMatchSoldier;
        rule.m_Player = 0;
        // The chain points into this same Level, so a copied or moved Level would still refer to
        // the old one's notHero. Both benchmarks build theirs in place.
        rule.m_Next = &notHero;
    }
    CHandleManager& hm() { return *engine.GetHandleManager(); }
    CGameEngine engine;
    std::vector<CHandle*> handles;
    MatchRule notHero;
    MatchRule rule;
};

void BM_MatchPerObject(benchmark::State& state)
{
    Level level(static_cast<int32_t>(state.range(0)));
    int64_t matches = 0;
    for (auto _ : state)
        for (const CHandle* h : level.handles)
            matches += h->Match(level.rule, 0, nullptr) ? 1 : 0;
    // Using the total after the loop keeps the compiler from dropping the Match calls as work
    // without effect.
    benchmark::DoNotOptimize(matches);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(level.handles.size()));
}

void BM_MatchAreaQuery(benchmark::State& state)
{
    Level level(static_cast<int32_t>(state.range(0)));
    std::vector<CHandle*> found;
    int32_t corner = 0;
    for (auto _ : state) {
        // Clearing keeps the vector's capacity, so once it has grown the queries are not charged
        // for fresh allocations.
        found.clear();
        // Both corners belong to the rectangle, hence the - 1: corner 0 covers cells 0 to 15, 16 a
        // side.
        const CellRect rect{corner, corner, corner + kQueryCells - 1, corner + kQueryCells - 1};
        level.hm().Areas().CollectHandlesInArea(rect, level.rule, found, 0);
        // The window slides along the diagonal: 0, 37, 74 and so on to 222, then 19. The remainder
        // is at most 239, so the far edge reaches 254 and stays on the map. As 37 and 240 share no
        // factor, all 240 corners come up before one repeats.
        corner = (corner + 37) % (kMapSize - kQueryCells);
        benchmark::DoNotOptimize(found.data());
    }
    // An item here is one whole query, whereas the per-object benchmark counts single objects, so
    // the two item rates cannot be compared directly.
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(BM_MatchPerObject)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchAreaQuery)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
