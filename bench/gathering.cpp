// Gathering at scale: 500 workers on a flat 64 x 64 level, half cutting a forest and half
// mining, with a keep to carry to; the time of one game step (every object ticked once). The
// counters show the work was done: wood and gold brought home, workers on the job, carrying a
// load and walking at the end. Every worker runs the game's own behaviours, the worker behaviour
// and its pool included.
#include "behaviours/buildings/PropertyBuilding.h"
#include "behaviours/gathering/PropertyGetResource.h"
#include "behaviours/locomotion/WalkingIds.h"
#include "game/Player.h"
#include "objects/HandleManagerWorld.h"
#include "objects/MessageIds.h"
#include "objects/ObjectTestWorld.h"
#include "objects/PropertyIds.h"
#include "objects/TargetDefinitions.h"
#include "path/PathPlanner.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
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
    explicit GatheringLevel(int32_t count)
    {
        // The test level holds 100 objects a player; this one holds every worker.
        int32_t capacities[HANDLE_LIST_COUNT];
        for (int32_t& c : capacities)
            c = count + 100;
        world.hm().InitLevel(capacities, kTestMapSize, kTestMapSize, kTestTile, kTestTile, kTestTile, "");
        world.hm().GetTypeCatalog().ReadText(ReadDemoFile("data/gifcon/property.ini"));
        // The pool shares its workers out by the game's rule files, as in a level: read as the
        // game reads them, from its folder (an absolute path finds no file, and without the
        // rules the pool sees no mine on the map and sends every miner to the trees).
        {
            namespace fs = std::filesystem;
            std::error_code ignored;
            const fs::path here = fs::current_path(ignored);
            fs::current_path(KORVANTH_SOURCE_DIR, ignored);
            rulesRead = world.hm().GetTargets().ReadRuleFiles();
            fs::current_path(here, ignored);
        }
        world.SetDefaults(GUID_HOUSE, {{13, 300}, {14, 800}, {23, 6}, {27, 8}, {38, 5}});
        world.SetDefaults(GUID_WORKER, {{14, 60}, {16, 512}, {17, 5}, {22, 1}, {28, 100}, {32, 30}, {33, 30}});
        world.SetDefaults(GUID_TREE, {{14, 50}, {25, 20}});
        world.hm().World().GetPathPlanner()->BuildPlanes(PATH_MASK_ALL);
        CHandle* keep = world.Create(GUID_HOUSE, kBenchPlayer, 32, 32, CREATE_COUNTS_FOR_PLAYER);
        if (!keep)
            return;
        keep->SetProperty(PROPERTY_BUILDING, std::make_unique<CBenchKeep>(keep));
        keep->SetMatchBits(0x1C03);
        std::vector<CHandle*> trees, mines;
        for (int32_t z = 4; z < 60; z += 3)
            for (int32_t x = 4; x < 20; x += 3)
                if (CHandle* tree = world.Create(GUID_TREE, HANDLE_LIST_TREES, x, z))
                    trees.push_back(tree);
        for (int32_t i = 0; i < 4; ++i) {
            if (CHandle* mine = world.Create(GUID_HOUSE, kBenchPlayer, 50, 10 + i * 14)) {
                mine->SetMatchBits(0x0103);
                mines.push_back(mine);
            }
        }
        treeCount = static_cast<int32_t>(trees.size());
        if (trees.empty() || mines.empty())
            return;
        for (int32_t i = 0; i < count; ++i) {
            CHandle* u = world.Create(GUID_WORKER, kBenchPlayer, 22 + i % 20, 4 + (i / 20) * 2 % 56);
            if (!u)
                continue;
            ++placed;
            workers.push_back(u->GetHID());
            if (i % 2 == 0)
                u->IssueOrder(COrder(CMessageBlock(PMSG_LUMBERING, {trees[static_cast<size_t>(i) % trees.size()]->GetHID()})));
            else
                u->IssueOrder(COrder(CMessageBlock(PMSG_MINING, {mines[static_cast<size_t>(i) % mines.size()]->GetHID()})));
        }
    }
    ObjectTestWorld world;
    bool rulesRead = false;
    int32_t placed = 0;
    std::vector<HID> workers;
    int32_t treeCount = 0;
};

void BM_GatheringStep(benchmark::State& state)
{
    GatheringLevel level(static_cast<int32_t>(state.range(0)));
    if (level.placed != state.range(0) || !level.rulesRead) {
        const std::string why = "set up " + std::to_string(level.placed) + " workers and " + std::to_string(level.treeCount) +
                                " trees, rule files " + (level.rulesRead ? "read" : "not read");
        state.SkipWithError(why.c_str());
        return;
    }
    const CPlayer* player = level.world.engine.GetPlayer(kBenchPlayer);
    const int32_t woodBefore = player->GetResource(LOAD_WOOD), goldBefore = player->GetResource(LOAD_GOLD);
    int64_t steps = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        level.world.hm().DoGameTick(kBenchStepMs);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++steps;
    }
    state.SetItemsProcessed(state.iterations());
    // What was brought home meanwhile, to show the workers gathered.
    state.counters["wood"] = player->GetResource(LOAD_WOOD) - woodBefore;
    state.counters["gold"] = player->GetResource(LOAD_GOLD) - goldBefore;
    int32_t busy = 0, loaded = 0, moving = 0;
    for (HID hid : level.workers)
        if (const CHandle* u = level.world.hm().GetHandle(hid, false)) {
            busy += u->HasStatus(STATUS_LUMBERING | STATUS_MINING) ? 1 : 0;
            moving += u->HasStatus(STATUS_MOVE) ? 1 : 0;
            int32_t load = 0, kind = -1;
            u->GetLoad(load, kind);
            loaded += load > 0 ? 1 : 0;
        }
    state.counters["busy"] = busy;
    state.counters["loaded"] = loaded;
    state.counters["moving"] = moving;
    const double msPerStep = steps > 0 ? 1000.0 * seconds / static_cast<double>(steps) : 0.0;
    // The machine's load beside the figure: a figure taken on a busy machine says little.
    double load[1] = {-1.0};
    getloadavg(load, 1);
    std::printf("gathering %d workers ms-per-step %.3f wood %d gold %d load-average %.2f\n", level.placed, msPerStep,
                player->GetResource(LOAD_WOOD) - woodBefore, player->GetResource(LOAD_GOLD) - goldBefore, load[0]);
    std::fflush(stdout);
}
BENCHMARK(BM_GatheringStep)->Arg(500)->Unit(benchmark::kMillisecond);
} // namespace
