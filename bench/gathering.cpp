// Gathering at scale: 500 workers on a flat 64 x 64 level, half cutting a forest and half
// mining, with a keep to carry to; the time of one game step (every object ticked once).
#include "behaviours/buildings/PropertyBuilding.h"
#include "behaviours/gathering/PropertyGetResource.h"
#include "behaviours/locomotion/WalkingIds.h"
#include "objects/MessageIds.h"
#include "objects/ObjectTestWorld.h"
#include "objects/PropertyIds.h"
#include "path/PathPlanner.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {
constexpr int32_t kBenchPlayer = 1;
constexpr int32_t kBenchStepMs = 50;

// The building behaviour as it stands, answering the headquarters search's region question.
class CBenchKeep : public CPropertyBuilding {
public:
    using CPropertyBuilding::CPropertyBuilding;
    int32_t HandleMessage(CMessageBlock& msg) override
    {
        return msg.Id() == PMSG_BUILDING_FINDLOTREGION ? 0 : CPropertyBuilding::HandleMessage(msg);
    }
};

struct GatheringLevel {
    explicit GatheringLevel(int32_t workers)
    {
        world.SetDefaults(GUID_WORKER, {{14, 60}, {16, 512}, {17, 5}, {22, 1}, {28, 100}, {32, 30}, {33, 30}});
        world.SetDefaults(GUID_TREE, {{14, 50}, {25, 20}});
        world.hm().GetPathPlanner()->BuildPlanes(PATH_MASK_ALL);
        CHandle* keep = world.Create(GUID_HOUSE, kBenchPlayer, 32, 32);
        keep->SetProperty(PROPERTY_BUILDING, std::make_unique<CBenchKeep>(keep));
        keep->SetMatchBits(0x1C03);
        std::vector<CHandle*> trees, mines;
        for (int32_t z = 4; z < 60; z += 3)
            for (int32_t x = 4; x < 20; x += 3)
                trees.push_back(world.Create(GUID_TREE, HANDLE_LIST_TREES, x, z));
        for (int32_t i = 0; i < 4; ++i) {
            CHandle* mine = world.Create(GUID_HOUSE, kBenchPlayer, 50, 10 + i * 14);
            mine->SetMatchBits(0x0103);
            mines.push_back(mine);
        }
        for (int32_t i = 0; i < workers; ++i) {
            CHandle* u = world.Create(GUID_WORKER, kBenchPlayer, 22 + i % 20, 4 + (i / 20) * 2 % 56);
            if (!u)
                continue;
            world.Record(u, PROPERTY_BOND_SLAVE);
            if (i % 2 == 0)
                u->IssueOrder(COrder(CMessageBlock(PMSG_LUMBERING, {trees[static_cast<size_t>(i) % trees.size()]->GetHID()})));
            else
                u->IssueOrder(COrder(CMessageBlock(PMSG_MINING, {mines[static_cast<size_t>(i) % mines.size()]->GetHID()})));
        }
    }
    ObjectTestWorld world;
};

void BM_GatheringStep(benchmark::State& state)
{
    GatheringLevel level(static_cast<int32_t>(state.range(0)));
    for (auto _ : state)
        level.world.hm().DoGameTick(kBenchStepMs);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GatheringStep)->Arg(500)->Unit(benchmark::kMillisecond);
} // namespace
