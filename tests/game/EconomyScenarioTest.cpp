// A small game on a fixture map: a worker builds a house, the house trains soldiers through the
// production queue, the worker pools give the workers jobs, and the accounts add up.
#include "objects/CommandTestWorld.h"

#include "game/Accounting.h"
#include "game/ProductionQueue.h"
#include "game/WorkerPool.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"

#include <gtest/gtest.h>

namespace {
constexpr int32_t kMe = 0;
constexpr int32_t kHouseGold = 100, kHouseWood = 50;
constexpr int32_t kSoldierGold = 30;
constexpr int32_t kNoNearnessRule = 0x8000;

struct ScenarioWorld : CommandWorld {
    ScenarioWorld()
    {
        hm().GetEconomy().Toolbar().ReadText("GUID 5201\nBUTTONID 2\nBUTTONMSG 5101\nMAKE_MSG\nREQUIRED_GUID 5201\nENDGUID\n");
        world.SetDefaults(GUID_HOUSE, {{13, 300}, {14, 800}, {34, kHouseGold}, {11, kHouseWood}, {27, 8}});
        world.SetDefaults(GUID_SOLDIER, {{13, 1}, {14, 120}, {22, 1}, {34, kSoldierGold}});
        world.Create(GUID_TREE, HANDLE_LIST_TREES, 40, 40);
        world.Create(GUID_GOLD, HANDLE_LIST_RESOURCES, 45, 45);
        // The gathering itself is not under test: the job behaviours the pool starts are recorders.
        for (int32_t i = 0; i < 4; ++i) {
            workers.push_back(world.Create(GUID_WORKER, kMe, 5 + i, 5));
            for (int32_t job : {int32_t(PROPERTY_LUMBERING), int32_t(PROPERTY_HARVESTING), int32_t(PROPERTY_GOLD_MINING)})
                world.Record(workers.back(), job);
        }
        accounting.OpenAccount(kMe, u"Ich", 0, 0, 0);
        hm().GetEconomy().SetAccounting(&accounting);
        player(kMe).AddResource(RESOURCE_GOLD, 500);
        player(kMe).AddResource(RESOURCE_WOOD, 200);
    }
    ~ScenarioWorld() { hm().GetEconomy().SetAccounting(nullptr); }
    int32_t CountOf(GUID guid)
    {
        int32_t n = 0;
        for (int32_t slot = 0; slot < hm().Registry().GetCapacity(kMe); ++slot)
            if (CHandle* h = hm().Registry().InSlot(kMe, slot))
                n += h->GetTypeGUID() == guid ? 1 : 0;
        return n;
    }
    CHandle* FirstOf(GUID guid)
    {
        for (int32_t slot = 0; slot < hm().Registry().GetCapacity(kMe); ++slot)
            if (CHandle* h = hm().Registry().InSlot(kMe, slot))
                if (h->GetTypeGUID() == guid)
                    return h;
        return nullptr;
    }
    std::vector<CHandle*> workers;
    CAccounting accounting;
};
} // namespace

TEST(EconomyScenario, BuildTrainCancelAndAssignWorkers)
{
    ScenarioWorld w;
    const float t = static_cast<float>(kTestTile);
    const Vector3 site(t * 12.5f, 0.0f, t * 12.5f);

    // The worker is ordered to build a house where the placement check allows it.
    ASSERT_TRUE(w.hm().Costs().CheckBuildingPlacement(nullptr, Vector3(-t, 0, -t), Vector3(t, 0, t), site, 0.0f, kNoNearnessRule,
                                              kMe, -1, 0));
    const int32_t worker = w.workers[0]->GetHID();
    w.Run(kMe, {PCMD_PLACE_BUILDING, GUID_HOUSE, FloatBits(0.0f), FloatBits(site.x), FloatBits(0.0f), FloatBits(site.z), 1,
                worker});
    CHandle* house = w.FirstOf(GUID_HOUSE);
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(w.player(kMe).GetResource(RESOURCE_GOLD), 500 - kHouseGold);
    EXPECT_EQ(w.player(kMe).GetResource(RESOURCE_WOOD), 200 - kHouseWood);
    EXPECT_EQ(Queued(*w.workers[0]),
              std::vector<std::string>{"order 101 " + std::to_string(house->GetHID()) + " ok 87f fail 87f"});
    // Finished, the house counts for its player and gives living space (what its construction
    // does once the construction behaviour is built).
    w.hm().Guids().AddGuidCount(kMe, GUID_HOUSE, 1);
    w.player(kMe).AddResource(RESOURCE_LIVINGSPACE, 8);

    // Two soldiers through the queue; the second is cancelled while it runs and refunded.
    w.Run(kMe, {PCMD_PRODUCE, 0, GUID_SOLDIER, kMe});
    w.Run(kMe, {PCMD_PRODUCE, 0, GUID_SOLDIER, kMe});
    for (int32_t tick = 0; tick < 10; ++tick)
        w.hm().GetEconomy().DoEconomyTick();
    EXPECT_EQ(w.CountOf(GUID_SOLDIER), 1) << "a 1 s build time takes ten 100 ms steps";
    w.hm().GetEconomy().DoEconomyTick();
    EXPECT_EQ(w.player(kMe).GetResource(RESOURCE_GOLD), 500 - kHouseGold - 2 * kSoldierGold);
    w.Run(kMe, {PCMD_CANCEL_PRODUCTION, 0, 0, kMe, GUID_SOLDIER});
    for (int32_t tick = 0; tick < 20; ++tick)
        w.hm().GetEconomy().DoEconomyTick();
    EXPECT_EQ(w.CountOf(GUID_SOLDIER), 1);
    EXPECT_EQ(w.player(kMe).GetResource(RESOURCE_GOLD), 500 - kHouseGold - kSoldierGold);
    EXPECT_EQ(w.player(kMe).GetResource(RESOURCE_LIVINGSPACE_USED), 1);

    // Half of the four workers gather resources once their wait is over.
    w.Run(kMe, {PCMD_SET_WORKER_RATIO, 50, kMe});
    for (int32_t tick = 0; tick < 21; ++tick)
        w.hm().GetEconomy().DoEconomyTick();
    CWorkerPool& pool = w.hm().GetEconomy().WorkerPool();
    const size_t gathering = pool.GetResourcePool(JOB_LUMBERING, kMe).size() + pool.GetResourcePool(JOB_STONE_CUTTING, kMe).size() +
                             pool.GetResourcePool(JOB_ORE_MINING, kMe).size();
    EXPECT_EQ(gathering, 2u);
    EXPECT_EQ(pool.GetConstructingPool(kMe).size(), 2u);
    EXPECT_EQ(pool.GetWorkerCount(kMe), 4);

    // The accounts: one unit produced, nothing else.
    EXPECT_EQ(w.accounting.GetValue(kMe, ACCOUNT_UNIT_PRODUCED), 1);
    w.accounting.BuildTable(u"");
    ASSERT_EQ(w.accounting.GetRowCount(), 1);
    EXPECT_EQ(w.accounting.GetCell(0, ACCOUNT_UNIT_PRODUCED), u"1");
}

TEST(EconomyScenario, AFailedPlacementGivesThePaymentBack)
{
    ScenarioWorld w;
    constexpr GUID kNoSuchType = 5299;
    w.world.SetDefaults(kNoSuchType, {{34, 100}});
    const int32_t worker = w.workers[0]->GetHID();
    w.Run(kMe, {PCMD_PLACE_BUILDING, kNoSuchType, 0, FloatBits(640.0f), 0, FloatBits(640.0f), 1, worker});
    EXPECT_EQ(w.player(kMe).GetResource(RESOURCE_GOLD), 500);
    EXPECT_TRUE(Queued(*w.workers[0]).empty());
}

TEST(EconomyScenario, PlacementOneShortPaysNothingAndTellsTheLocalPlayer)
{
    ScenarioWorld w;
    w.player(kMe).AddResource(RESOURCE_WOOD, -200 + kHouseWood - 1);
    const int32_t worker = w.workers[0]->GetHID();
    w.Run(kMe, {PCMD_PLACE_BUILDING, GUID_HOUSE, 0, FloatBits(640.0f), 0, FloatBits(640.0f), 1, worker});
    EXPECT_EQ(w.CountOf(GUID_HOUSE), 0);
    EXPECT_EQ(w.player(kMe).GetResource(RESOURCE_GOLD), 500);
    EXPECT_EQ(w.feedback.CountPrefix("info 1 "), 1u) << "message 1: wood is missing";
}
