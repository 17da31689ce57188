// Worker pools: resource workers and builders, rates, the ratio, alarms, releasing and saving.
#include "objects/CommandTestWorld.h"

#include "behaviours/gathering/PropertyBondSlave.h"
#include "core/DataLines.h"
#include "game/Player.h"
#include "game/WorkerPool.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/TargetDefinitions.h"
#include "objects/HandleManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
constexpr int32_t kPoolPlayer = 2;

// Stone and ore sites as the rule files name them: here any object of the given type (with
// extraMode, only those the mode also lets through).
std::string PoolSiteRules(GUID stone, GUID ore, const std::string& extraMode = std::string())
{
    // Writes one BEGIN/END rule per command, 164 for stone and 165 for ore, which differ in
    // nothing but the command and the GUID. The conditional needs its parentheses, since + binds
    // tighter than ?:, and without an extra mode it adds no line.
    std::string text;
    for (const auto& [command, guid] : {std::pair<int32_t, GUID>{164, stone}, {165, ore}})
        text += "BEGIN\nBUTTONMSG " + std::to_string(command) + "\nMY_MM\nMM_MODE MM_ANDALL\n" +
                (extraMode.empty() ? std::string() : "MM_MODE " + extraMode + "\n") + "MM_MODE MM_CHECKGUID\n"
                "MM_GUID " + std::to_string(guid) + "\nMM_END\nEND\n";
    return text;
}

struct PoolWorld : CommandWorld {
    // Without sites the map has no tree, no deposit and no workplace, and the site rules are not
    // replaced; a test can then set up its own.
    explicit PoolWorld(int32_t workers, bool sites = true)
    {
        if (sites) {
            world.Create(GUID_TREE, HANDLE_LIST_TREES, 30, 30);
            world.Create(GUID_GOLD, HANDLE_LIST_RESOURCES, 40, 40);
            // One gold object serves as the stone site and the ore site alike, because both rules
            // name its type.
            ReadSiteRules(GUID_GOLD, GUID_GOLD);
            // Where the workers the pool sends to stone and ore go to work: a building with the
            // farm's and the mine's match bits.
            if (CHandle* workplace = world.Create(GUID_HOUSE, kPoolPlayer, 44, 44))
                workplace->SetMatchBits(0x0303);
        }
        // The job behaviours are recorders: the pool's split is under test, not the work.
        for (int32_t i = 0; i < workers; ++i) {
            // The workers stand in a row from x = 2 on, and units keeps them in the order of their
            // creation, so units[0] is the first one made.
            units.push_back(world.Create(GUID_WORKER, kPoolPlayer, 2 + i, 5));
            // The casts give the braced list a single element type, which the loop needs to deduce
            // it.
            for (int32_t job : {int32_t(PROPERTY_LUMBERING), int32_t(PROPERTY_HARVESTING), int32_t(PROPERTY_GOLD_MINING)})
                world.Record(units.back(), job);
        }
    }
    CWorkerPool& pool() { return hm().GetEconomy().WorkerPool(); }
    void ReadSiteRules(GUID stone, GUID ore, const std::string& extraMode = std::string())
    {
        CDataLines lines(PoolSiteRules(stone, ore, extraMode));
        // The old rules are removed first, so that the two just built are the ones that decide
        // what counts as a site.
        hm().GetTargets().GetFlowControlTargets().clear();
        hm().GetTargets().ReadDefinitionLines(lines, "sites", hm().GetTargets().GetFlowControlTargets());
    }
    int32_t Size(int32_t kind) { return static_cast<int32_t>(pool().GetResourcePool(kind, kPoolPlayer).size()); }
    // The bond slave behaviour is not among those the constructor replaces with recorders. The
    // cast therefore meets the real class, and the job read here is the one the pool gave.
    int32_t Job(CHandle* h) { return static_cast<CPropertyBondSlave*>(h->GetProperty(PROPERTY_BOND_SLAVE))->GetJob(); }
    std::vector<CHandle*> units;
};
} // namespace

TEST(WorkerPools, WorkersRegisterAsIdleBuilders)
{
    PoolWorld w(3);
    EXPECT_EQ(w.pool().GetWorkerCount(kPoolPlayer), 3);
    EXPECT_EQ(w.pool().GetConstructingPool(kPoolPlayer).size(), 3u);
    // The same three workers are in both pools: a builder without a job stays in the constructing
    // pool and is listed as idle besides.
    EXPECT_EQ(w.pool().GetIdlePool(kPoolPlayer).size(), 3u);
    w.hm().DeleteHandle(w.units[1]->GetHID());
    EXPECT_EQ(w.pool().GetWorkerCount(kPoolPlayer), 2) << "a worker that goes leaves the pools";
}

TEST(WorkerPools, RatioMakesResourceWorkersSplitByTheRates)
{
    PoolWorld w(10);
    w.pool().Tick(); // the first tick balances every player once
    // 50 percent of ten workers makes five resource workers; the other five remain builders.
    w.Run(kPoolPlayer, {PCMD_SET_WORKER_RATIO, 50, kPoolPlayer});
    // Half of them wait 20 pool ticks before they get their resource jobs.
    EXPECT_EQ(w.pool().GetIdleResourcePool(kPoolPlayer).size(), 5u);
    // One tick more than the waiting time of 20, so that the jobs have been handed out when the
    // sizes are read.
    for (int32_t t = 0; t < 21; ++t)
        w.pool().Tick();
    EXPECT_EQ(w.Size(JOB_LUMBERING), 2) << "(5 x 33 + 50) / 100";
    EXPECT_EQ(w.Size(JOB_STONE_CUTTING), 2);
    // Ore gets what the other two leave, 5 - 2 - 2 = 1. Taking the remainder keeps the sum at five
    // whatever the rounding of the first two shares does.
    EXPECT_EQ(w.Size(JOB_ORE_MINING), 1);
    EXPECT_EQ(w.pool().GetConstructingPool(kPoolPlayer).size(), 5u);
    for (int32_t kind : {JOB_LUMBERING, JOB_STONE_CUTTING, JOB_ORE_MINING})
        for (HID hid : w.pool().GetResourcePool(kind, kPoolPlayer))
            EXPECT_EQ(w.Job(w.hm().GetHandle(hid, false)), kind) << "each worker was given its pool's job";
    EXPECT_EQ(w.pool().GetWorkerCount(kPoolPlayer), 10);
}

TEST(WorkerPools, Rates)
{
    struct Case {
        const char* name;
        int32_t lumbering, stone;
        int32_t storedLumbering, storedStone;
    };
    // Lumbering is cut to 100 first, then stone to what is left of 100. So 60/60 becomes 60/40,
    // 100/50 becomes 100/0, and 150 becomes 100.
    const Case cases[] = {{"100/50 keeps no stone", 100, 50, 100, 0}, {"60/60 gives stone the rest", 60, 60, 60, 40},
                          {"30/30", 30, 30, 30, 30}, {"above 100", 150, 0, 100, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No workers are needed, but the sites are: a missing site changes the stored rates, as a
        // test further down shows.
        PoolWorld w(0);
        // The 0 sent for ore has no influence. With 30/30 the ore rate reads back as 40, the
        // remainder to 100.
        w.Run(kPoolPlayer, {PCMD_SET_WORKER_RATES, c.lumbering, c.stone, 0, kPoolPlayer});
        int32_t l = 0, s = 0, o = 0;
        w.pool().GetRates(kPoolPlayer, l, s, o);
        EXPECT_EQ(l, c.storedLumbering);
        EXPECT_EQ(s, c.storedStone);
        EXPECT_EQ(o, 100 - l - s);
    }
}

TEST(WorkerPools, WithoutResourceSitesTheFactorFallsToZero)
{
    PoolWorld w(4, false);
    w.pool().Tick();
    w.Run(kPoolPlayer, {PCMD_SET_WORKER_RATIO, 50, kPoolPlayer});
    EXPECT_EQ(w.pool().GetResourceWorkerFactor(kPoolPlayer), 0);
    // The full waiting time is run through, so that workers given a job late would still be
    // noticed.
    for (int32_t t = 0; t < 21; ++t)
        w.pool().Tick();
    EXPECT_EQ(w.Size(JOB_LUMBERING) + w.Size(JOB_STONE_CUTTING) + w.Size(JOB_ORE_MINING), 0);
    EXPECT_EQ(w.pool().GetConstructingPool(kPoolPlayer).size(), 4u);
}

TEST(WorkerPools, BuildersTakeJobsByPriorityButNotDuringAnAlarm)
{
    PoolWorld w(2);
    CHandle* house = w.world.Create(GUID_HOUSE, kPoolPlayer, 20, 20);
    w.pool().Tick();
    // The order is placed before the alarm and not repeated afterwards. That the builders take it
    // up once the alarm ends shows that the alarm holds the order back without losing it.
    w.pool().AddConstructingOrder(house->GetHID(), kPoolPlayer);
    w.Run(kPoolPlayer, {PCMD_RING_ALARM, 0, static_cast<int32_t>(house->GetHID())});
    EXPECT_EQ(w.pool().GetAlarm(kPoolPlayer), house->GetHID());
    w.pool().Tick();
    EXPECT_EQ(w.Job(w.units[0]), JOB_IDLE) << "no jobs during the alarm";
    w.Run(kPoolPlayer, {PCMD_END_ALARM, 0, static_cast<int32_t>(house->GetHID())});
    w.pool().Tick();
    EXPECT_EQ(w.Job(w.units[0]), JOB_CONSTRUCTING);
    EXPECT_EQ(w.Job(w.units[1]), JOB_CONSTRUCTING);
    EXPECT_TRUE(w.pool().GetIdlePool(kPoolPlayer).empty());

    // The player's priorities put idling first: nobody constructs any more.
    w.Run(kPoolPlayer, {PCMD_SET_WORKER_PRIORITIES, kPoolPlayer, JOB_IDLE, 5, 6, 7, 8});
    // Both builders are already constructing and the order still stands, so this tick has to take
    // a job away and not merely refrain from giving one.
    w.pool().Tick();
    EXPECT_EQ(w.Job(w.units[0]), JOB_IDLE);
    EXPECT_EQ(w.pool().GetIdlePool(kPoolPlayer).size(), 2u);
}

TEST(WorkerPools, SavedAndLoadedPoolsMatch)
{
    PoolWorld w(3);
    w.pool().Tick();
    w.Run(kPoolPlayer, {PCMD_SET_WORKER_PRIORITIES, kPoolPlayer, 8, 7, 6, 5, 4});
    w.Run(kPoolPlayer, {PCMD_SET_WORKER_RATIO, 70, kPoolPlayer});
    const std::string text = SaveObject(w.pool());
    // A second pool on the same handle manager, so that the saved handle ids mean the same workers
    // in both.
    CWorkerPool loaded(&w.hm());
    ASSERT_TRUE(LoadObject(text, loaded));
    // Saving the loaded pool again and comparing the texts covers the saved members that the
    // checks below do not name.
    EXPECT_EQ(SaveObject(loaded), text);
    EXPECT_EQ(std::vector<int32_t>(loaded.GetPriorities(kPoolPlayer), loaded.GetPriorities(kPoolPlayer) + 5),
              (std::vector<int32_t>{8, 7, 6, 5, 4}));
    EXPECT_EQ(loaded.GetResourceWorkerFactor(kPoolPlayer), 70);
    // No tick has followed the ratio command, so the pool is saved while its new resource workers
    // are still waiting for their jobs.
    EXPECT_EQ(loaded.GetIdleResourcePool(kPoolPlayer).size(), w.pool().GetIdleResourcePool(kPoolPlayer).size());
}

TEST(WorkerPools, ALoadedPoolSharesOutItsWorkersOnlyWhenTheSavedOneWould)
{
    // Ten workers, half of them gatherers (2 + 2 + 1); then a builder leaves. The pool does not
    // share out again by itself, so a game that goes on keeps 2 + 2 + 1; a first tick that
    // rebalances would make 1 + 1 + 2 of the 4 that 9 workers at 50 % want.
    struct Case {
        const char* name;
        bool oldSavegame;
        int32_t lumbering, stone, ore;
    };
    // Nine workers at 50 percent want 9 x 50 / 100 = 4 gatherers. Lumbering and stone get (4 x 33
    // + 50) / 100 = 1 each, and ore the remaining 2.
    const Case cases[] = {{"saved after its first tick", false, 2, 2, 1},
                          {"older savegame without the flag rebalances once", true, 1, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PoolWorld w(10);
        w.pool().Tick();
        w.Run(kPoolPlayer, {PCMD_SET_WORKER_RATIO, 50, kPoolPlayer});
        for (int32_t t = 0; t < 21; ++t)
            w.pool().Tick();
        ASSERT_EQ(w.Size(JOB_LUMBERING) + w.Size(JOB_STONE_CUTTING) + w.Size(JOB_ORE_MINING), 5);
        // The worker is taken from the constructing pool, so the five gatherers stay and just the
        // number they are measured against falls from ten to nine.
        w.hm().DeleteHandle(w.pool().GetConstructingWorker(kPoolPlayer, 0));
        w.pool().Tick();
        ASSERT_EQ(w.Size(JOB_LUMBERING), 2);
        ASSERT_EQ(w.Size(JOB_ORE_MINING), 1);
        std::string text = SaveObject(w.pool());
        // Cutting the flag out of the text gives what a savegame without that member looks like.
        // The assert on the position comes first, because erase throws when it is given npos.
        if (c.oldSavegame) {
            const std::string member = "<m_FirstTickDone>1</>";
            const size_t at = text.find(member);
            ASSERT_NE(at, std::string::npos) << text;
            text.erase(at, member.size());
        }
        // The text goes back into the running pool, whose first tick is long past. Loading
        // therefore has to reset the flag when the text lacks it; if the old value stayed, the
        // second case would keep 2 + 2 + 1.
        ASSERT_TRUE(LoadObject(text, w.pool()));
        w.pool().Tick();
        EXPECT_EQ(w.Size(JOB_LUMBERING), c.lumbering);
        EXPECT_EQ(w.Size(JOB_STONE_CUTTING), c.stone);
        EXPECT_EQ(w.Size(JOB_ORE_MINING), c.ore);
    }
}

namespace {

TEST(WorkerPools, ResourceSitesAreTheTargetsOfTheStoneAndOreRules)
{
    // A type that no object on this map has, so a rule naming it finds no site.
    constexpr GUID kNoDeposit = 5499;
    struct Case {
        const char* name;
        bool tree;
        GUID stone, ore;
        bool ok;
        int32_t lumbering, stoneRate;
    };
    // The rates start at 40 lumbering and 30 stone cutting.
    const Case cases[] = {
        {"every site", true, GUID_GOLD, GUID_GOLD, true, 40, 30},
        {"no stone site: no stone cutting", true, kNoDeposit, GUID_GOLD, true, 40, 0},
        {"no ore site: the trees take the rest", true, GUID_GOLD, kNoDeposit, true, 70, 30},
        {"no ore and no stone", true, kNoDeposit, kNoDeposit, true, 100, 0},
        {"no tree and no ore: nothing to gather", false, GUID_GOLD, kNoDeposit, false, 0, 30},
        {"no tree: no lumbering", false, GUID_GOLD, GUID_GOLD, true, 0, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PoolWorld w(4, false);
        if (c.tree)
            w.world.Create(GUID_TREE, HANDLE_LIST_TREES, 30, 30);
        w.world.Create(GUID_GOLD, HANDLE_LIST_RESOURCES, 40, 40);
        // The gold object is there in every case. Whether it counts as a stone or an ore site
        // depends on the GUID that these rules name.
        w.ReadSiteRules(c.stone, c.ore);
        w.pool().Tick();
        w.Run(kPoolPlayer, {PCMD_SET_WORKER_RATES, 40, 30, 0, kPoolPlayer});
        // The rates are set before the ratio, and they are read back after it, adjusted to the
        // sites found. Without an ore site lumbering takes over the ore share, 40 + 30 = 70, and
        // without a stone site as well it reaches 100.
        w.Run(kPoolPlayer, {PCMD_SET_WORKER_RATIO, 50, kPoolPlayer});
        // A stone site alone is not enough: without a tree and an ore site the factor falls to 0,
        // although the stone rate keeps its 30.
        EXPECT_EQ(w.pool().GetResourceWorkerFactor(kPoolPlayer), c.ok ? 50 : 0);
        int32_t l = 0, s = 0, o = 0;
        w.pool().GetRates(kPoolPlayer, l, s, o);
        EXPECT_EQ(l, c.lumbering);
        EXPECT_EQ(s, c.stoneRate);
    }
}

} // namespace

TEST(WorkerPools, AHumanPlayerLooksForResourceSitesOnlyAmongHisOwn)
{
    // Stone and ore sites are houses of the asking player's own list; no tree on the map, so
    // without an ore site nothing can be gathered.
    struct Case {
        const char* name;
        int32_t type;
        int32_t siteList;
        int32_t factor;
    };
    // The rules are the same in the three cases and ask for the player's own list. The last two
    // also have the same site, in the list of the next player, so the player type alone makes the
    // difference between 0 and 50.
    const Case cases[] = {
        {"a human with a site of his own", PLAYER_TYPE_HUMAN, kPoolPlayer, 50},
        {"a human with another player's site only", PLAYER_TYPE_HUMAN, kPoolPlayer + 1, 0},
        {"a computer player searches every list", PLAYER_TYPE_COMPUTER, kPoolPlayer + 1, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PoolWorld w(4, false);
        // Type, site and rules have to be in place before the ratio command below, whose factor
        // depends on the sites found.
        w.player(kPoolPlayer).SetType(c.type);
        ASSERT_NE(w.world.Create(GUID_HOUSE, c.siteList, 40, 40), nullptr);
        w.ReadSiteRules(GUID_HOUSE, GUID_HOUSE, "MM_HL_MYLIST");
        w.pool().Tick();
        w.Run(kPoolPlayer, {PCMD_SET_WORKER_RATIO, 50, kPoolPlayer});
        EXPECT_EQ(w.pool().GetResourceWorkerFactor(kPoolPlayer), c.factor);
    }
}

TEST(WorkerPools, TheWorkerDisplayReadsThePoolsSizesRatesAndPriorities)
{
    PoolWorld w(10);
    w.pool().Tick();
    w.Run(kPoolPlayer, {PCMD_SET_WORKER_RATES, 40, 30, 0, kPoolPlayer});
    w.Run(kPoolPlayer, {PCMD_SET_WORKER_RATIO, 50, kPoolPlayer});
    w.Run(kPoolPlayer, {PCMD_SET_WORKER_PRIORITIES, kPoolPlayer, 8, 7, 6, 5, 4});
    // The steps run on one world, so their ticks add up; the second goes on where the first
    // stopped.
    struct Step {
        const char* name;
        int32_t ticks;
        int32_t builders, resourceWorkers;
    };
    // Half of the ten wait in the idle-resource pool before they get their jobs; they count as
    // resource workers all the same.
    const Step steps[] = {{"waiting for their jobs", 0, 5, 5}, {"at their jobs", 21, 5, 5}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        for (int32_t t = 0; t < s.ticks; ++t)
            w.pool().Tick();
        // Starting from -1 shows up a count that the call did not write.
        int32_t builders = -1, resourceWorkers = -1;
        EXPECT_EQ(w.hm().Services().GetWorkerCounts(kPoolPlayer, builders, resourceWorkers), 50) << "the factor";
        EXPECT_EQ(builders, s.builders);
        EXPECT_EQ(resourceWorkers, s.resourceWorkers);
    }
    // The counts are the same in both steps. This sum is what proves that the five have really
    // left the waiting pool for their jobs.
    EXPECT_EQ(w.Size(JOB_LUMBERING) + w.Size(JOB_STONE_CUTTING) + w.Size(JOB_ORE_MINING), 5);
    int32_t lumbering = 0, stone = 0, rest = 0;
    w.hm().GetEconomy().WorkerPool().GetRates(kPoolPlayer, lumbering, stone, rest);
    EXPECT_EQ(lumbering, 40);
    EXPECT_EQ(stone, 30);
    EXPECT_EQ(rest, 30);
    // The caller provides room for the five priorities, which the call fills in.
    int32_t priorities[5] = {};
    w.hm().Services().GetWorkerPriorities(kPoolPlayer, priorities);
    EXPECT_EQ(std::vector<int32_t>(priorities, priorities + 5), (std::vector<int32_t>{8, 7, 6, 5, 4}));
}
