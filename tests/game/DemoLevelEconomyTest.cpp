// The economy on the demo level: a worker of Westmark builds a second house, the house trains a
// soldier through the production queue, the worker pools give the workers resource jobs, and
// the resources and accounts add up with the level's own prices.
#include "LevelTestSupport.h"

#include "game/Accounting.h"
#include "game/Player.h"
#include "game/ProductionQueue.h"
#include "game/WorkerPool.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/PlayerCommandIds.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Drives one player's economy on a loaded level through player commands and game ticks, and
// compares the outcome with balances and config values read beforehand. The stages share one level
// and depend on their order: the house is paid for first, the soldier's price is then measured
// from the remaining gold, and the job split comes last. Commands are sent as integer words, and
// their effects are read back from the registry, the player, the message queues and the worker
// pools. The accounting object has to be attached before production starts, because the production
// loop waits on its counter.
constexpr const char* kRiverford = "data/levels/multiplayer/riverford.lvl";
constexpr int32_t kWestmark = 0;
constexpr GUID kDemoSoldier = 5101, kDemoWorker = 5102, kDemoHouse = 5201;
constexpr int32_t kNoNearness = 0x8000;

// Command parameters are 32-bit integers, so a float coordinate is passed as its bit pattern
// instead of being rounded: 1.0f becomes 0x3F800000. Copying the bytes avoids the undefined
// behaviour of a pointer cast.
int32_t Bits(float f)
{
    int32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Slots can be empty, so the scan runs to the list's capacity and not to its object count. The
// match in the lowest slot wins; without one the result is null.
CHandle* FirstOf(CHandleManager& hm, int32_t list, GUID guid)
{
    for (int32_t slot = 0; slot < hm.Registry().GetCapacity(list); ++slot)
        if (CHandle* h = hm.Registry().InSlot(list, slot))
            if (h->GetTypeGUID() == guid)
                return h;
    return nullptr;
}

// The first word is the command's ID and the rest move down by one: {PCMD_STOP, 1, hid} becomes a
// block of two parameters, 1 at index 0 and hid at index 1. The list must hold at least the ID.
bool RunCommand(CHandleManager& hm, int32_t sender, const std::vector<int32_t>& words)
{
    CMessageBlock block = CMessageBlock::WithCount(words[0], static_cast<int32_t>(words.size()) - 1);
    for (size_t i = 1; i < words.size(); ++i)
        block.SetParam(static_cast<int32_t>(i - 1), words[i]);
    return hm.Commands().ExecuteCommandFrom(block, sender, true, true);
}
} // namespace

TEST(DemoLevelEconomy, WestmarkBuildsTrainsAndGathers)
{
    GameFolder folder("demo_economy");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    CGameEngine engine;
    LoadWholeLevel(engine, kRiverford);
    ASSERT_FALSE(engine.HasLevelFailed());
    CHandleManager& hm = *engine.GetHandleManager();
    CPlayer& west = *engine.GetPlayer(kWestmark);
    CAccounting accounting;
    accounting.OpenAccount(kWestmark, west.GetName(), 0, 0, 0);
    hm.GetEconomy().SetAccounting(&accounting);

    // A free place for a second house, found with the placement check.
    CHandle* worker = FirstOf(hm, kWestmark, kDemoWorker);
    ASSERT_NE(worker, nullptr);
    const float tx = static_cast<float>(hm.GetTileSize(0)), tz = static_cast<float>(hm.GetTileSize(2));
    Vector3 site;
    bool found = false;
    // Tries up to 144 sites, 3 to 14 tiles from the worker on both axes. Both loops test the flag,
    // so the search stops at once and site keeps the accepted position.
    for (int32_t dz = 0; dz < 12 && !found; ++dz)
        for (int32_t dx = 0; dx < 12 && !found; ++dx) {
            site = Vector3(worker->GetPosition().x + tx * (3 + dx), 0.0f, worker->GetPosition().z + tz * (3 + dz));
            found = hm.Costs().CheckBuildingPlacement(nullptr, Vector3(-tx, 0, -tz), Vector3(tx, 0, tz), site, 0.0f, kNoNearness,
                                              kWestmark, -1, 0);
        }
    ASSERT_TRUE(found);

    // Balances, prices and the object count are read before the command, so the checks hold
    // whatever amounts the level files set.
    const int32_t gold = west.GetResource(RESOURCE_GOLD), wood = west.GetResource(RESOURCE_WOOD);
    const int32_t houseGold = hm.GetConfigStore().GetConfigValue(kWestmark, kDemoHouse, 34), houseWood = hm.GetConfigStore().GetConfigValue(kWestmark, kDemoHouse, 11);
    const int32_t houses = hm.Registry().GetCount(kWestmark);
    // The site goes in as float bits; the last two words are the number of workers and the
    // worker's handle ID.
    RunCommand(hm, kWestmark, {PCMD_PLACE_BUILDING, kDemoHouse, 0, Bits(site.x), 0, Bits(site.z), 1, static_cast<int32_t>(worker->GetHID())});
    EXPECT_EQ(hm.Registry().GetCount(kWestmark), houses + 1);
    EXPECT_EQ(west.GetResource(RESOURCE_GOLD), gold - houseGold);
    EXPECT_EQ(west.GetResource(RESOURCE_WOOD), wood - houseWood);
    // No tick has run yet, so the building order still waits in the worker's queue.
    ASSERT_EQ(worker->GetMessageQueue().GetCount(), 1);

    // Ostfurt cannot order Westmark's workers.
    CHandle* second = nullptr;
    // The first worker already holds an order, so a different one is needed to show that a foreign
    // command leaves the queue empty.
    for (int32_t slot = 0; slot < hm.Registry().GetCapacity(kWestmark) && !second; ++slot)
        if (CHandle* h = hm.Registry().InSlot(kWestmark, slot))
            if (h->GetTypeGUID() == kDemoWorker && h != worker)
                second = h;
    ASSERT_NE(second, nullptr);
    RunCommand(hm, 1, {PCMD_STOP, 1, static_cast<int32_t>(second->GetHID())});
    RunCommand(hm, 1, {PCMD_MINE_GOLD, 0, 1, static_cast<int32_t>(second->GetHID())});
    EXPECT_EQ(second->GetMessageQueue().GetCount(), 0);

    // A soldier through the queue at the level's first house.
    ASSERT_GT(hm.GetGuidGroups().GetGuidCount(kWestmark, kDemoHouse), 0) << "the level's house counts for its player";
    const int32_t soldierGold = hm.GetConfigStore().GetConfigValue(kWestmark, kDemoSoldier, 34);
    const int32_t goldBefore = west.GetResource(RESOURCE_GOLD);
    // The level starts with more units than living space; the new house (once built) gives room.
    west.SetResource(RESOURCE_LIVINGSPACE, west.GetResource(RESOURCE_LIVINGSPACE_USED) + 5);
    RunCommand(hm, kWestmark, {PCMD_PRODUCE, 0, kDemoSoldier, kWestmark});
    // The config value is in seconds; 30 gives 30000 ms.
    const int32_t buildTime = hm.GetConfigStore().GetConfigValue(kWestmark, kDemoSoldier, 13) * 1000;
    int32_t steps = 0;
    // Two calls of DoGameTick take 100 ms off the build time. For 30000 ms that is at least 600
    // steps, and the limit of 2 * (300 + 4) = 608 leaves four spare cycles while keeping a stuck
    // queue from looping forever.
    while (accounting.GetValue(kWestmark, ACCOUNT_UNIT_PRODUCED) == 0 && steps < 2 * (buildTime / 100 + 4)) {
        hm.DoGameTick(100);
        ++steps;
    }
    EXPECT_EQ(accounting.GetValue(kWestmark, ACCOUNT_UNIT_PRODUCED), 1);
    EXPECT_GE(steps, 2 * (buildTime / 100)) << "the build time runs down in 100 ms per tick cycle";
    EXPECT_EQ(west.GetResource(RESOURCE_GOLD), goldBefore - soldierGold);
    EXPECT_TRUE(hm.GetEconomy().ProductionQueue().GetQueue(kWestmark).empty());

    // Half of the workers gather resources once their wait is over.
    west.SetActive(true);
    const int32_t workers = hm.GetEconomy().WorkerPool().GetWorkerCount(kWestmark);
    ASSERT_GT(workers, 0);
    RunCommand(hm, kWestmark, {PCMD_SET_WORKER_RATIO, 50, kWestmark});
    for (int32_t step = 0; step < 2 * 22; ++step)
        hm.DoGameTick(100);
    const CWorkerPool& pool = hm.GetEconomy().WorkerPool();
    // The split between the three jobs is left open; only their sum is checked.
    const int32_t gathering = static_cast<int32_t>(pool.GetResourcePool(JOB_LUMBERING, kWestmark).size() +
                                                   pool.GetResourcePool(JOB_STONE_CUTTING, kWestmark).size() +
                                                   pool.GetResourcePool(JOB_ORE_MINING, kWestmark).size());
    // Integer division rounds down: five workers at 50 percent give 250 / 100 = 2.
    EXPECT_EQ(gathering, workers * 50 / 100);
    EXPECT_EQ(pool.GetWorkerCount(kWestmark), workers);
    // The accounting object is declared after the engine and so is destroyed first; detaching it
    // keeps the economy from holding a dangling pointer.
    hm.GetEconomy().SetAccounting(nullptr);
}
