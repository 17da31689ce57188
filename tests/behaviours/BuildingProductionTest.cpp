// Production of units: an item is paid once when it starts and comes out when its build time has
// run; an item whose type gives no build time (or a negative one) comes out at the next step.
#include "objects/CommandTestWorld.h"

#include "behaviours/buildings/PropertyBuilding.h"
#include "objects/CreateHandleRequest.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace building_production_test {

constexpr int32_t kOwner = 0;
constexpr int32_t kGoldCostId = 34;
constexpr int32_t kWorkerGold = 50;
constexpr int32_t kTickLimit = 400;

int32_t CountOf(CHandleManager& hm, GUID guid, int32_t player = kOwner)
{
    int32_t n = 0;
    for (int32_t slot = 0; slot < hm.Registry().GetCapacity(player); ++slot)
        if (CHandle* h = hm.Registry().InSlot(player, slot); h && h->GetTypeGUID() == guid)
            ++n;
    return n;
}

struct Made {
    int32_t workers = 0;
    int32_t goldPaid = 0;
    int32_t livingSpaceUsed = 0;
    std::vector<int32_t> ticksOut; // the manager's tick at which each worker came out
};

// A finished house of the owner makes `queued` workers whose type gives buildTime seconds.
Made Produce(int32_t buildTime, int32_t queued)
{
    CommandWorld w;
    w.hm().GetEconomy().Toolbar().ReadText(ReadDemoFile("data/gifcon/toolbar.ini"));
    w.world.SetDefaults(GUID_WORKER, {{13, buildTime}, {14, 60}, {22, 1}, {kGoldCostId, kWorkerGold}});
    CPlayer& owner = w.player(kOwner);
    owner.SetResource(RESOURCE_GOLD, 1000);
    owner.SetResource(RESOURCE_LIVINGSPACE, 20);
    CHandle* house = w.world.Create(GUID_HOUSE, kOwner, 20, 20, CREATE_COUNTS_FOR_PLAYER);
    EXPECT_NE(house, nullptr);
    if (!house)
        return {};
    for (int32_t i = 0; i < queued; ++i)
        EXPECT_EQ(house->SendMessage(CMessageBlock(PMSG_BUILDING_ADDMAKEGUID, {GUID_WORKER})), 1);
    Made made;
    for (int32_t tick = 1; tick <= kTickLimit && made.workers < queued; ++tick) {
        w.hm().DoGameTick(100);
        const int32_t now = CountOf(w.hm(), GUID_WORKER);
        for (; made.workers < now; ++made.workers)
            made.ticksOut.push_back(tick);
    }
    // Some steps more: nothing further comes out and nothing more is charged.
    for (int32_t i = 0; i < 20; ++i)
        w.hm().DoGameTick(100);
    made.workers = CountOf(w.hm(), GUID_WORKER);
    made.goldPaid = 1000 - owner.GetResource(RESOURCE_GOLD);
    made.livingSpaceUsed = owner.GetResource(RESOURCE_LIVINGSPACE_USED);
    return made;
}

TEST(BuildingProduction, EveryItemIsPaidOnceAndComesOutAfterItsBuildTime)
{
    // A house's behaviours run on every second tick of the manager, a production step of 0.1 s
    // each: a whole second is 20 ticks.
    struct Case {
        const char* name;
        int32_t buildTime;
        int32_t queued;
        int32_t firstOutMin, firstOutMax;
    };
    const Case cases[] = {
        {"no build time: out at the next step", 0, 1, 1, 4},
        {"a negative build time is taken as none", -7, 1, 1, 4},
        {"two items of no build time, one after the other", 0, 2, 1, 4},
        {"one second", 1, 1, 20, 24},
        {"three seconds, two queued", 3, 2, 60, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Made made = Produce(c.buildTime, c.queued);
        EXPECT_EQ(made.workers, c.queued);
        EXPECT_EQ(made.goldPaid, kWorkerGold * c.queued) << "charged once per item";
        EXPECT_EQ(made.livingSpaceUsed, c.queued) << "living space taken once per item";
        ASSERT_EQ(made.ticksOut.size(), static_cast<size_t>(c.queued));
        EXPECT_GE(made.ticksOut[0], c.firstOutMin);
        EXPECT_LE(made.ticksOut[0], c.firstOutMax);
        if (c.queued == 2) {
            EXPECT_GT(made.ticksOut[1], made.ticksOut[0]) << "the second starts after the first is out";
        }
    }
}

// The production buttons of a selected building: each step shows the item's share done, queued
// items at 0; a refresh asks for the same; a cancel shows the button full and uncounted. A
// building that is not selected shows nothing.
TEST(BuildingProduction, TheSelectedBuildingShowsItsItemsShareDoneOnTheButtons)
{
    CommandWorld w;
    w.hm().GetEconomy().Toolbar().ReadText(ReadDemoFile("data/gifcon/toolbar.ini"));
    w.world.SetDefaults(GUID_WORKER, {{13, 1}, {14, 60}, {22, 1}, {kGoldCostId, kWorkerGold}});
    CPlayer& owner = w.player(kOwner);
    owner.SetResource(RESOURCE_GOLD, 1000);
    owner.SetResource(RESOURCE_LIVINGSPACE, 20);
    CHandle* house = w.world.Create(GUID_HOUSE, kOwner, 20, 20, CREATE_COUNTS_FOR_PLAYER);
    ASSERT_NE(house, nullptr);
    const std::string item = "progress " + std::to_string(GUID_WORKER) + " ";
    // The share shown by each progress line of the item, in order; the lines are taken.
    auto shown = [&]() {
        std::vector<std::string> out;
        for (const std::string& c : w.feedback.calls)
            if (c.rfind("progress", 0) == 0)
                out.push_back(c.substr(item.size()));
        w.feedback.calls.clear();
        return out;
    };
    ASSERT_EQ(house->SendMessage(CMessageBlock(PMSG_BUILDING_ADDMAKEGUID, {GUID_WORKER})), 1);
    w.hm().DoGameTick(100);
    w.hm().DoGameTick(100);
    EXPECT_TRUE(shown().empty()) << "not selected";

    house->SetSelected(true);
    ASSERT_EQ(house->SendMessage(CMessageBlock(PMSG_BUILDING_ADDMAKEGUID, {GUID_WORKER})), 1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"0 1"})) << "the queued item";
    for (int32_t i = 0; i < 8; ++i)
        w.hm().DoGameTick(100);
    const std::vector<std::string> steps = shown();
    ASSERT_FALSE(steps.empty());
    // Item, then the queued one, each step; the share grows.
    int64_t last = 0;
    for (size_t i = 0; i + 1 < steps.size(); i += 2) {
        EXPECT_EQ(steps[i + 1], "0 1");
        const int64_t share = std::stoll(steps[i]);
        EXPECT_GT(share, last);
        EXPECT_LT(share, int64_t(0x7FFFFFFF));
        last = share;
    }
    ASSERT_EQ(house->SendMessage(CMessageBlock(PMSG_BUILDING_REFRESHPROGRESS, std::initializer_list<int32_t>{})), 1);
    EXPECT_EQ(shown(), (std::vector<std::string>{std::to_string(last) + " 1", "0 1"})) << "the refresh shows the same";
    ASSERT_EQ(house->SendMessage(CMessageBlock(PMSG_BUILDING_DELMAKEGUID, {0, GUID_WORKER})), 1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"2147483647 0"})) << "the queued one cancelled";

    house->SetSelected(false);
    house->SendMessage(CMessageBlock(PMSG_BUILDING_REFRESHPROGRESS, std::initializer_list<int32_t>{}));
    EXPECT_TRUE(shown().empty());
}

// A building of the local player's shows its production on the shortcut buttons to its type,
// selected or not: the item's share done with the number of items it has to make, full with
// the rest when an item is out, full and none at the end. Another player's building shows
// nothing on this machine.
TEST(BuildingProduction, TheLocalPlayersBuildingCountsItsItemsOnTheShortcutsToItsType)
{
    struct Row {
        const char* name;
        int32_t player;
        bool shown;
    };
    const Row rows[] = {{"the local player's", kOwner, true}, {"another player's", 1, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CommandWorld w;
        w.hm().GetEconomy().Toolbar().ReadText(ReadDemoFile("data/gifcon/toolbar.ini"));
        w.world.SetDefaults(GUID_WORKER, {{13, 1}, {14, 60}, {22, 1}, {kGoldCostId, kWorkerGold}});
        CPlayer& owner = w.player(row.player);
        owner.SetResource(RESOURCE_GOLD, 1000);
        owner.SetResource(RESOURCE_LIVINGSPACE, 20);
        CHandle* house = w.world.Create(GUID_HOUSE, row.player, 20, 20, CREATE_COUNTS_FOR_PLAYER);
        ASSERT_NE(house, nullptr);
        ASSERT_EQ(house->SendMessage(CMessageBlock(PMSG_BUILDING_ADDMAKEGUID, {GUID_WORKER})), 1);
        ASSERT_EQ(house->SendMessage(CMessageBlock(PMSG_BUILDING_ADDMAKEGUID, {GUID_WORKER})), 1);
        for (int32_t i = 0; i < 60; ++i)
            w.hm().DoGameTick(100);
        ASSERT_EQ(CountOf(w.hm(), GUID_WORKER, row.player), 2) << "both made";

        const std::string prefix = "toolbar 52 4 " + std::to_string(GUID_HOUSE) + " ";
        const std::string flags = " " + std::to_string(0x15000000);
        std::vector<std::pair<int64_t, int32_t>> counter;  // share done, items to make
        for (const std::string& c : w.feedback.calls) {
            if (c.rfind(prefix, 0) != 0)
                continue;
            ASSERT_EQ(c.substr(c.size() - flags.size()), flags) << c;
            int64_t share = 0;
            int32_t count = 0;
            ASSERT_EQ(std::sscanf(c.c_str() + prefix.size(), "%lld %d", reinterpret_cast<long long*>(&share), &count), 2);
            counter.emplace_back(share, count);
        }
        if (!row.shown) {
            EXPECT_TRUE(counter.empty());
            continue;
        }
        ASSERT_GE(counter.size(), 4u);
        constexpr int64_t kFull = 0x7FFFFFFF;
        EXPECT_EQ(counter.front().second, 2) << "two to make";
        EXPECT_LT(counter.front().first, kFull);
        const auto firstOut = std::find(counter.begin(), counter.end(), std::pair<int64_t, int32_t>{kFull, 1});
        ASSERT_NE(firstOut, counter.end()) << "the first out, one to make";
        ASSERT_NE(firstOut + 1, counter.end());
        EXPECT_EQ((firstOut + 1)->second, 1) << "the second one under way";
        EXPECT_LT((firstOut + 1)->first, kFull);
        EXPECT_EQ(counter.back(), (std::pair<int64_t, int32_t>{kFull, 0})) << "nothing left to make";
    }
}

} // namespace building_production_test
