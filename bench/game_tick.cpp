// Steps per second of wall time of a headless game: the frame driver with a clock that moves
// 50 ms a frame (one step and one frame update per frame), with 100, 1,000 and 5,000 demo
// objects (one a map cell) that either idle or run a repeating timer each.
#include "core/ValueArray.h"
#include "behaviours/Property.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

namespace {
// Measures how fast a headless game runs when its time is moved on by the benchmark instead of a
// real clock. Building a BenchGame sets up the level, the type catalogue and the default values,
// then creates the objects, and last hands the engine its clock. Each Frame advances that clock by
// one step and ticks the engine, so the game work per frame does not depend on the machine's
// speed. RunGame keeps one game going for the whole run and turns the number of frames into rates.
constexpr int32_t kTile = 128;
constexpr int32_t kMapSize = 256;
// The largest run deals 5,000 objects in turn to the eight player lists, 625 each, which fits the
// 1000 given here.
constexpr int32_t kCapacities[HANDLE_LIST_COUNT] = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 300, 6000, 5000};
constexpr GUID kTypes[] = {5101, 5102, 5101, 5102, 5201};
constexpr int32_t kTimerGroup = 7;
constexpr int32_t kFramesPerRun = 200;
constexpr int64_t kCellStep = 7919;

void SetDefaults(CHandleManager& hm, GUID guid, std::initializer_list<std::pair<int32_t, int32_t>> values)
{
    auto array = std::make_unique<CValueArray>();
    for (const auto& [id, value] : values) {
        auto entry = std::make_unique<CValueEntry>();
        entry->SetInt(value);
        array->SetAt(static_cast<uint32_t>(id), std::move(entry));
    }
    // The store takes ownership of the array, so each call builds a fresh one.
    hm.GetConfigStore().SetDefaultData(guid, std::move(array));
}

class BenchGame {
public:
    BenchGame(int32_t count, bool timers)
    {
        std::ifstream in(std::string(KORVANTH_SOURCE_DIR) + "/data/gifcon/property.ini", std::ios::binary);
        const std::string types((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        hm().InitLevel(kCapacities, kMapSize, kMapSize, kTile, kTile, kTile, "");
        hm().GetTypeCatalog().ReadText(types);
        // The three GUIDs used in kTypes get their defaults before the first object is created.
        SetDefaults(hm(), 5101, {{14, 120}, {16, 4}, {22, 1}});
        SetDefaults(hm(), 5102, {{14, 60}, {17, 10}, {22, 1}});
        SetDefaults(hm(), 5201, {{14, 800}, {27, 8}});
        for (int32_t i = 0; i < count; ++i) {
            CreateHandleRequest request;
            request.flags = CREATE_VALID | CREATE_HAS_POSITION;
            request.guid = kTypes[static_cast<size_t>(i) % std::size(kTypes)];
            request.handleList = i % HANDLE_LIST_PLAYER_COUNT;
            // Distinct cells: an odd step through all cells of the map visits each once.
            const int32_t cell = static_cast<int32_t>((static_cast<int64_t>(i) * kCellStep) % (kMapSize * kMapSize));
            // The half puts the object in the middle of its cell: object 1 has cell 7919, column
            // 239 of row 30, so x is 30656 and z is 3904.
            request.position = Vector3((static_cast<float>(cell % kMapSize) + 0.5f) * kTile, 0.0f,
                                       (static_cast<float>(cell / kMapSize) + 0.5f) * kTile);
            CHandle* h = hm().CreateHandle(request, "");
            // An object without an enabled property has nothing to hang a timer on and stays idle
            // even in the timer run.
            if (!h || !timers || h->GetEnabledProperties().IsEmpty())
                continue;
            if (CProperty* p = h->GetProperty(*h->GetEnabledProperties().begin()))
                p->AddTimer(300 + (i * 53) % 700, CMessageBlock(PMSG_HANDLE_ADDHITPOINTSPERCENT, {1}), true, kTimerGroup);
        }
        m_Objects = hm().Registry().GetCount(-1);
        // The clock captures this, so the game must stay at its address for as long as the engine
        // may ask the time.
        engine.SetClock([this] { return m_Now; });
        engine.InitTimeCounters();
    }
    CHandleManager& hm() { return *engine.GetHandleManager(); }
    void Frame()
    {
        // The clock moves before the tick, so that the tick finds one step of time to work off.
        m_Now += GAME_STEP_MS;
        engine.Tick();
    }
    int32_t Objects() const { return m_Objects; }

    CGameEngine engine;

private:
    int32_t m_Now = 0;
    int32_t m_Objects = 0;
};

void RunGame(benchmark::State& state, bool timers)
{
    // Built outside the timed loop, so setup is not measured; later iterations carry on from the
    // state earlier ones left.
    BenchGame game(static_cast<int32_t>(state.range(0)), timers);
    for (auto _ : state)
        for (int32_t f = 0; f < kFramesPerRun; ++f)
            game.Frame();
    const int64_t steps = state.iterations() * kFramesPerRun;
    state.SetItemsProcessed(steps);
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
    state.counters["objects"] = game.Objects();
    state.counters["game_s"] = static_cast<double>(game.engine.GetTimeElapsed()) / 1000.0;
}

void BM_GameTickIdle(benchmark::State& state)
{
    RunGame(state, false);
}
BENCHMARK(BM_GameTickIdle)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_GameTickTimers(benchmark::State& state)
{
    RunGame(state, true);
}
BENCHMARK(BM_GameTickTimers)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
} // namespace
