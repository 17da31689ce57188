// Production queues: waiting for producer and payment, build time, one entry per producer at
// a time, cancelling with refunds, and what the local player's buttons are told.
#include "objects/CommandTestWorld.h"

#include "game/ProductionQueue.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {
constexpr int32_t kPlayer = 0;
// The same number stands in the toolbar text of ProductionWorld, as the producer required by the
// button for kFastUnit (3101). If it is changed here alone, the queue finds no producer for that
// unit.
constexpr GUID kBarracks = 3550;
constexpr GUID kFastUnit = 3101;

// A world in which player 0 can order from a house. It grants living space but no gold, so each
// test decides through its own AddResource call whether an entry can be paid.
struct ProductionWorld : CommandWorld {
    ProductionWorld()
    {
        // Ties each button message to the producer it needs. Messages 5101, 5102 and 5109 share
        // producer 5201 and therefore compete for one running entry, while 3101 belongs to 3550.
        // MAKE_MSG entries may pile up; the ONLYONCE_MSG entry 5109 is queued a single time.
        hm().GetEconomy().Toolbar().ReadText("GUID 5201\nBUTTONID 2\nBUTTONMSG 5101\nMAKE_MSG\nREQUIRED_GUID 5201\n"
                                             "BUTTONID 3\nBUTTONMSG 5102\nMAKE_MSG\nREQUIRED_GUID 5201\n"
                                             "BUTTONID 4\nBUTTONMSG 5109\nONLYONCE_MSG\nREQUIRED_GUID 5201\nENDGUID\n"
                                             "GUID 3550\nBUTTONID 5\nBUTTONMSG 3101\nMAKE_MSG\nREQUIRED_GUID 3550\nENDGUID\n");
        // Soldier: 1 s, 50 gold; worker: 2 s, 10 gold.
        world.SetDefaults(GUID_SOLDIER, {{13, 1}, {14, 120}, {22, 1}, {34, 50}});
        world.SetDefaults(GUID_WORKER, {{13, 2}, {14, 60}, {22, 1}, {34, 10}});
        // Has a build time of 1 s but no price, so it starts on the first tick in a world without
        // gold.
        world.SetDefaults(kFastUnit, {{13, 1}});
        house = world.Create(GUID_HOUSE, kPlayer, 10, 10);
        // The queue finds producers through the player's GUID counts. A later test lowers this
        // count by one and the entries are dropped, although the house object still stands.
        hm().Guids().AddGuidCount(kPlayer, GUID_HOUSE, 1);
        // Units need free living space besides their price.
        player(kPlayer).AddResource(RESOURCE_LIVINGSPACE, 10);
    }
    CProductionQueue& queue() { return hm().GetEconomy().ProductionQueue(); }
    // Counts finished units by walking the player's registry slots. Free slots give null and are
    // skipped; an entry still in the queue is no object yet and does not count.
    int32_t Count(GUID guid) const
    {
        int32_t n = 0;
        for (int32_t slot = 0; slot < world.engine.GetHandleManager()->Registry().GetCapacity(kPlayer); ++slot)
            if (const CHandle* h = world.engine.GetHandleManager()->Registry().InSlot(kPlayer, slot))
                n += h->GetTypeGUID() == guid ? 1 : 0;
        return n;
    }
    CHandle* house = nullptr;
};
} // namespace

// Follows two soldiers tick by tick. Tick 1 pays 50 gold and already builds 100 ms, tick 10
// finishes the first soldier, tick 11 pays for the second and tick 20 finishes it, so gold goes
// 200, 150, 100.
TEST(ProductionQueues, OneEntryPerProducerAdvancesAndTheNextStartsAfter)
{
    ProductionWorld w;
    w.player(kPlayer).AddResource(RESOURCE_GOLD, 200);
    w.Run(kPlayer, {PCMD_PRODUCE, 0, GUID_SOLDIER, kPlayer});
    w.Run(kPlayer, {PCMD_PRODUCE, 0, GUID_SOLDIER, kPlayer});
    // The making count rises when an entry is queued, not when it is paid, so the waiting second
    // soldier is already included.
    EXPECT_EQ(w.hm().GetGuidGroups().GetMakingGuidCount(kPlayer, GUID_SOLDIER), 2);
    w.queue().Tick();
    EXPECT_EQ(w.player(kPlayer).GetResource(RESOURCE_GOLD), 150) << "only the first is paid";
    // Starts at 1 because the paying tick above has already built the first 100 ms; nine more make
    // up the 1000 ms.
    for (int32_t t = 1; t < 10; ++t)
        w.queue().Tick();
    EXPECT_EQ(w.Count(GUID_SOLDIER), 1) << "1000 ms at 100 ms per tick";
    EXPECT_EQ(w.player(kPlayer).GetResource(RESOURCE_GOLD), 150) << "the second waits for the tick after";
    // Only the finished soldier takes up living space; the waiting one has claimed none.
    EXPECT_EQ(w.player(kPlayer).GetResource(RESOURCE_LIVINGSPACE_USED), 1);
    w.queue().Tick();
    EXPECT_EQ(w.player(kPlayer).GetResource(RESOURCE_GOLD), 100);
    for (int32_t t = 1; t < 10; ++t)
        w.queue().Tick();
    EXPECT_EQ(w.Count(GUID_SOLDIER), 2);
    EXPECT_TRUE(w.queue().GetQueue(kPlayer).empty());
    // Finishing takes each unit back out of the making count, which must end at zero with the
    // empty queue.
    EXPECT_EQ(w.hm().GetGuidGroups().GetMakingGuidCount(kPlayer, GUID_SOLDIER), 0);
}

// The soldier costs 50 gold and can't be paid from 20. The worker behind it costs 10 and could be,
// but both need the same house, so the queue must not let the worker overtake.
TEST(ProductionQueues, AnUnpaidEntryBlocksLaterEntriesOfItsProducer)
{
    ProductionWorld w;
    w.player(kPlayer).AddResource(RESOURCE_GOLD, 20);
    w.queue().Add(GUID_SOLDIER, kPlayer);
    w.queue().Add(GUID_WORKER, kPlayer);
    // 30 ticks are 3000 ms, longer than the worker's 2000 ms. A worker that had started by mistake
    // would be finished and counted below.
    for (int32_t t = 0; t < 30; ++t)
        w.queue().Tick();
    EXPECT_EQ(w.Count(GUID_WORKER), 0);
    // Neither a part payment for the soldier nor the price of the blocked worker may have been
    // taken.
    EXPECT_EQ(w.player(kPlayer).GetResource(RESOURCE_GOLD), 20);
    // The missing gold is told once while the entry waits.
    EXPECT_EQ(w.feedback.CountPrefix("info 4"), 1u);
}

// Without upgrades a tick takes 100 ms off the 1000 ms. The expected values take 11 ms more per
// upgrade: 1000 - 111 = 889, 1000 - 122 = 878, 1000 - 133 = 867.
TEST(ProductionQueues, SpeedUpgradesOfTheFastProducers)
{
    struct Case {
        const char* name;
        std::vector<GUID> upgrades;
        int32_t remainingAfterOneTick;
    };
    const Case cases[] = {{"none", {}, 900}, {"one", {9145}, 889}, {"two", {9145, 9945}, 878}, {"all three", {9145, 9545, 9945}, 867}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProductionWorld w;
        // The unit's producer has to be counted, or the tick would drop the entry instead of
        // advancing it.
        w.hm().Guids().AddGuidCount(kPlayer, kBarracks, 1);
        for (GUID g : c.upgrades)
            w.hm().Guids().AddGuidCount(kPlayer, g, 1);
        w.queue().Add(kFastUnit, kPlayer);
        w.queue().Tick();
        // Stops the test here if the entry is gone, since front() on an empty queue is undefined.
        ASSERT_EQ(w.queue().GetQueue(kPlayer).size(), 1u);
        EXPECT_EQ(w.queue().GetQueue(kPlayer).front().remaining, c.remainingAfterOneTick);
    }
}

// Checks both sides of the limit: with 200 ms left the price comes back, with exactly 100 ms left
// it is lost. The entry leaves the queue in either case.
TEST(ProductionQueues, CancellingRefundsOnlyWithMoreThan100MsLeft)
{
    struct Case {
        const char* name;
        int32_t ticks;
        // Starts from 100 gold with a worker costing 10. With no ticks nothing has been paid, so
        // 100 is the untouched sum; after 18 ticks it is 90 plus the refund of 10; after 19 ticks
        // it stays 90.
        int32_t goldAfter;
    };
    // A worker takes 2000 ms: 18 ticks leave 200 ms, 19 leave 100 ms.
    const Case cases[] = {{"not started", 0, 100}, {"200 ms left", 18, 100}, {"100 ms left", 19, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProductionWorld w;
        w.player(kPlayer).AddResource(RESOURCE_GOLD, 100);
        w.queue().Add(GUID_WORKER, kPlayer);
        for (int32_t t = 0; t < c.ticks; ++t)
            w.queue().Tick();
        // The unit to cancel is the last value of the command and the third stays 0, whereas
        // PCMD_PRODUCE carries its unit in the third.
        w.Run(kPlayer, {PCMD_CANCEL_PRODUCTION, 0, 0, kPlayer, GUID_WORKER});
        EXPECT_TRUE(w.queue().GetQueue(kPlayer).empty());
        EXPECT_EQ(w.player(kPlayer).GetResource(RESOURCE_GOLD), c.goldAfter);
        // 2147483647 is the largest int32_t, and a waiting entry saves the same value as its time
        // left. This must be the last call, so that no later message puts progress back on the
        // button.
        EXPECT_EQ(w.feedback.calls.back(), "progress 5102 2147483647 0") << "the button shows no production";
    }
}

// A second order of the ONLYONCE_MSG button is ignored while the first is queued, and a tick
// removes the entries whose producer the player no longer has.
TEST(ProductionQueues, OnlyOnceEntriesAndMissingProducers)
{
    ProductionWorld w;
    w.queue().Add(5109, kPlayer);
    w.queue().Add(5109, kPlayer);
    EXPECT_EQ(w.queue().GetQueue(kPlayer).size(), 1u);
    // Without the house the entries are dropped.
    w.hm().Guids().AddGuidCount(kPlayer, GUID_HOUSE, -1);
    w.queue().Add(GUID_SOLDIER, kPlayer);
    w.queue().Tick();
    EXPECT_TRUE(w.queue().GetQueue(kPlayer).empty());
    // A dropped entry must not leave a making count behind, or the player would seem to be
    // building a soldier forever.
    EXPECT_EQ(w.hm().GetGuidGroups().GetMakingGuidCount(kPlayer, GUID_SOLDIER), 0);
}

TEST(ProductionQueues, SavedAndLoadedQueuesMatch)
{
    ProductionWorld w;
    w.player(kPlayer).AddResource(RESOURCE_GOLD, 200);
    w.queue().Add(GUID_SOLDIER, kPlayer);
    w.queue().Add(GUID_WORKER, kPlayer);
    // One tick pays for the soldier and leaves the worker waiting, so the saved text holds both a
    // running and a waiting entry.
    w.queue().Tick();
    const std::string text = SaveObject(w.queue());
    CProductionQueue loaded(&w.hm());
    ASSERT_TRUE(LoadObject(text, loaded));
    // Comparing the text of a second save covers the saved fields that the checks below don't
    // name.
    EXPECT_EQ(SaveObject(loaded), text);
    ASSERT_EQ(loaded.GetQueue(kPlayer).size(), 2u);
    EXPECT_EQ(loaded.GetQueue(kPlayer).front().remaining, 900);
    // The counts per unit are saved beside the entries, so they have to come back as well as the
    // queue itself.
    EXPECT_EQ(loaded.GetStackCount(kPlayer, GUID_WORKER), 1);
}

// Each case damages one value of a valid save. Loading must then fail as a whole, leave the queue
// empty and log a single warning.
TEST(ProductionQueues, ImpossibleSavedQueuesAreRefused)
{
    ProductionWorld w;
    w.player(kPlayer).AddResource(RESOURCE_GOLD, 200);
    w.queue().Add(GUID_SOLDIER, kPlayer);
    w.queue().Add(GUID_WORKER, kPlayer);
    w.queue().Tick();
    const std::string text = SaveObject(w.queue());
    // The soldier runs (1000 ms, 900 left), the worker waits.
    ASSERT_NE(text.find("<ProductionTime>1000</><ProductionTimeLeft>900<"), std::string::npos) << text;
    struct Case {
        const char* name;
        std::string from;
        std::string to;
    };
    // The running entry may have at most its build time left, so 1001 of 1000 ms is out of range.
    // A waiting entry has to carry 2147483647 as its time left, and the stored count of workers
    // has to match the one worker queued.
    const Case cases[] = {
        {"more time left than the build time", "<ProductionTimeLeft>900<", "<ProductionTimeLeft>1001<"},
        {"negative time left", "<ProductionTimeLeft>900<", "<ProductionTimeLeft>-5<"},
        {"a waiting entry with time left", "<ProductionTimeLeft>2147483647<", "<ProductionTimeLeft>10<"},
        {"a count the queue does not hold", "<k0001>" + std::to_string(GUID_WORKER) + "</><v0001>1<",
         "<k0001>" + std::to_string(GUID_WORKER) + "</><v0001>3<"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bad = text;
        const size_t at = bad.find(c.from);
        // If the save format changes and the pattern is no longer found, the test stops here
        // instead of loading undamaged text.
        ASSERT_NE(at, std::string::npos);
        bad.replace(at, c.from.size(), c.to);
        CProductionQueue loaded(&w.hm());
        // Created just before the load, so the count below holds the warnings of this case alone.
        LogCapture log;
        EXPECT_FALSE(LoadObject(bad, loaded));
        EXPECT_TRUE(loaded.GetQueue(kPlayer).empty()) << "nothing of a refused queue is taken";
        EXPECT_EQ(log.Count(LOG_WARNING), 1u);
    }
}

namespace {

// REQUIRED_GUID_NATION names a base from which the producer is worked out for the player's nation.
// An entry with the right building stays queued, and one without it is dropped by the first tick.
TEST(ProductionQueues, NationButtonsAreProducedByTheBuildingOfThePlayersNation)
{
    constexpr GUID kNationUnit = 5108;
    struct Case {
        const char* name;
        int32_t nation;
        GUID owned;
        bool waits;
    };
    // Base 550: 550 + 1000 x (nation + 1).
    const Case cases[] = {
        {"first nation owns its building", 0, 1550, true},
        {"second nation owns its building", 1, 2550, true},
        {"second nation owns the first's building", 1, 1550, false},
        {"the base itself is no producer", 1, 550, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandWorld w;
        w.hm().GetEconomy().Toolbar().ReadText("GUID 5201\nBUTTONID 6\nBUTTONMSG 5108\nMAKE_MSG\n"
                                               "REQUIRED_GUID_NATION 550\nENDGUID\n");
        // With 5 s of build time a single tick can't finish the unit, so an empty queue below
        // means the entry was dropped and not completed.
        w.world.SetDefaults(kNationUnit, {{13, 5}});
        w.player(kPlayer).SetNationID(c.nation);
        w.hm().Guids().AddGuidCount(kPlayer, c.owned, 1);
        w.hm().GetEconomy().ProductionQueue().Add(kNationUnit, kPlayer);
        w.hm().GetEconomy().ProductionQueue().Tick();
        EXPECT_EQ(w.hm().GetEconomy().ProductionQueue().GetQueue(kPlayer).size(), c.waits ? 1u : 0u);
    }
}

} // namespace
