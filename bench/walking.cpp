// Walking units: 100, 500 and 2,000 soldiers walking random orders across a level, the unit
// steps per second of wall time. Each soldier gets a new random goal when it reports back.
#include "behaviours/locomotion/PropPtToPtWalking.h"
#include "behaviours/locomotion/WalkingIds.h"
#include "core/ValueArray.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/PropertyIds.h"
#include "path/PathPlanner.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr int32_t kTile = 128;
constexpr int32_t kMapSize = 128;
constexpr GUID kSoldier = 5101;
constexpr int32_t kSpeedValue = 512;
constexpr int32_t kStepMs = 50;
constexpr int32_t kSingleCellPlanes = 0x3;
constexpr int32_t kCapacities[HANDLE_LIST_COUNT] = {3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 300, 6000, 5000};

// The game's generator formula, seeded per run so that every run walks the same orders.
class Random {
public:
    explicit Random(uint32_t seed) : m_State(seed) {}
    int32_t Below(int32_t n)
    {
        m_State = m_State * 214013u + 2531011u;
        return static_cast<int32_t>((m_State >> 16) & 0x7FFF) % n;
    }

private:
    uint32_t m_State;
};

struct Level {
    explicit Level(int32_t units) : random(12345)
    {
        std::ifstream in(std::string(KORVANTH_SOURCE_DIR) + "/data/gifcon/property.ini", std::ios::binary);
        const std::string types((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        hm().InitLevel(kCapacities, kMapSize, kMapSize, kTile, kTile, kTile, "");
        hm().GetTypeCatalog().ReadText(types);
        auto values = std::make_unique<CValueArray>();
        for (auto [id, v] : {std::pair{14, 120}, {16, kSpeedValue}, {28, 100}}) {
            auto entry = std::make_unique<CValueEntry>();
            entry->SetInt(v);
            values->SetAt(static_cast<uint32_t>(id), std::move(entry));
        }
        hm().GetConfigStore().SetDefaultData(kSoldier, std::move(values));
        // A few walls to walk around.
        PathPlanner& planner = *hm().GetPathPlanner();
        planner.BuildPlanes(PATH_MASK_ALL);
        for (int32_t wall = 0; wall < 8; ++wall)
            for (int32_t z = 10 + wall * 14; z < 20 + wall * 14 && z < kMapSize; ++z)
                planner.SetCell(kSingleCellPlanes, 15 * wall + 7, z, true);
        planner.FlushDirtyRegion();
        for (int32_t i = 0; i < units; ++i) {
            CreateHandleRequest request;
            request.flags = CREATE_VALID | CREATE_HAS_POSITION;
            request.guid = kSoldier;
            request.handleList = i % HANDLE_LIST_PLAYER_COUNT;
            request.position = Vector3((random.Below(kMapSize) + 0.5f) * kTile, 0.0f, (random.Below(kMapSize) + 0.5f) * kTile);
            if (CHandle* h = hm().CreateHandle(request, ""))
                soldiers.push_back(h);
        }
    }
    CHandleManager& hm() { return *engine.GetHandleManager(); }

    // Soldiers that stand get a straight walk to a random cell.
    void GiveOrders()
    {
        for (CHandle* h : soldiers) {
            if (h->HasStatus(STATUS_MOVE))
                continue;
            const Fixed x = IntToFixed(random.Below(kMapSize)) + FIXED_HALF;
            const Fixed z = IntToFixed(random.Below(kMapSize)) + FIXED_HALF;
            h->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_PATH, {x, z, 0, 0, 0, walking::NO_DIRECTION, 5})));
        }
    }

    CGameEngine engine;
    Random random;
    std::vector<CHandle*> soldiers;
};

void BM_WalkingUnits(benchmark::State& state)
{
    const auto units = static_cast<int32_t>(state.range(0));
    Level level(units);
    int64_t steps = 0;
    for (auto _ : state) {
        // One round: the manager ticks half of the objects in each of its two 50 ms steps.
        level.GiveOrders();
        level.hm().DoGameTick(kStepMs);
        level.hm().DoGameTick(kStepMs);
        steps += static_cast<int64_t>(level.soldiers.size());
    }
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WalkingUnits)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
} // namespace
