// The building click: who may place what, what it costs, and the site it leaves on the map.
#include "objects/CommandTestWorld.h"

#include "behaviours/buildings/PropertyBuilding.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/PropertyIds.h"

#include <gtest/gtest.h>

namespace building_click_test {

// Runs building commands in a small command world and checks which of them leave a barracks site,
// where it stands and how much gold is gone. ClickWorld loads the toolbar and sets the price,
// Click builds the words of a command, Run executes them for a sender, and Barracks then searches
// the player lists for the outcome. Worker count and gold have to be set before Run, since both
// decide whether the click is accepted.
constexpr int32_t kOwner = 0, kRival = 1;
constexpr GUID kBarracks = 5203;
constexpr int32_t kGoldCostId = 34;
// Positions in the click count 4096 to a cell, so cell 20 begins at 81920.
constexpr int32_t kFixedOne = 4096;

struct ClickWorld : CommandWorld {
    ClickWorld()
    {
        hm().GetEconomy().Toolbar().ReadText(ReadDemoFile("data/gifcon/toolbar.ini"));
        // 200 under the gold id is the price all cases rest on: 500 gold becomes 300, and 199 is
        // one short.
        world.SetDefaults(kBarracks, {{kGoldCostId, 200}, {14, 1200}, {18, 4}});
    }
    // Walks every slot of every player list and passes over empty ones, so a site that landed on
    // the wrong player's list is found too and fails the owner check.
    std::vector<CHandle*> Barracks()
    {
        std::vector<CHandle*> found;
        for (int32_t list = 0; list < HANDLE_LIST_PLAYER_COUNT; ++list)
            for (int32_t slot = 0; slot < hm().Registry().GetCapacity(list); ++slot)
                if (CHandle* h = hm().Registry().InSlot(list, slot); h && h->GetTypeGUID() == kBarracks)
                    found.push_back(h);
        return found;
    }
};

// The cell goes in twice, once as a plain cell and once as its centre in fixed point: cell 20
// gives 20 * 4096 + 2048 = 83968, which FixedToInt brings back to 20.
std::vector<int32_t> Click(int32_t player, GUID guid, int32_t cx, int32_t cz)
{
    return {PCMD_SET_BUILDING_CLICK, player, cx, cz, guid, cx * kFixedOne + kFixedOne / 2, cz * kFixedOne + kFixedOne / 2,
            100, 0, 200, 0, 0};
}

TEST(BuildingClick, PlacesAPaidSiteOnlyWhereThePlayerMay)
{
    struct Case {
        const char* name;
        int32_t sender;
        std::vector<int32_t> words;
        bool ownsWorker; // the barracks' button requires a worker
        int32_t gold;
        size_t sites;
        int32_t goldAfter;
    };
    const Case cases[] = {
        {"own click", kOwner, Click(kOwner, kBarracks, 20, 24), true, 500, 1, 300},
        {"click for another player", kOwner, Click(kRival, kBarracks, 20, 24), true, 500, 0, 500},
        {"too poor", kOwner, Click(kOwner, kBarracks, 20, 24), true, 199, 0, 199},
        {"without the required worker", kOwner, Click(kOwner, kBarracks, 20, 24), false, 500, 0, 500},
        {"a type without a build button", kOwner, Click(kOwner, GUID_SOLDIER, 20, 24), true, 500, 0, 500},
        {"unknown type", kOwner, Click(kOwner, 4711, 20, 24), true, 500, 0, 500},
        {"outside the map: nothing stands, nothing is paid", kOwner, Click(kOwner, kBarracks, 900, 24), true, 500, 0, 500},
        {"cut short", kOwner, {PCMD_SET_BUILDING_CLICK, kOwner, 20, 24, kBarracks, 0, 0}, true, 500, 0, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, so no site or gold carries over from the one before.
        ClickWorld w;
        if (c.ownsWorker)
            w.hm().Guids().AddGuidCount(kOwner, GUID_WORKER, 1);
        w.player(kOwner).SetResource(RESOURCE_GOLD, c.gold);
        w.Run(c.sender, c.words);
        const std::vector<CHandle*> sites = w.Barracks();
        // Stops the test on a wrong count; with zero sites expected, the loop below has nothing to
        // look at and the gold check carries the case.
        ASSERT_EQ(sites.size(), c.sites);
        EXPECT_EQ(w.player(kOwner).GetResource(RESOURCE_GOLD), c.goldAfter);
        for (CHandle* site : sites) {
            EXPECT_EQ(site->GetHandleList(), kOwner);
            EXPECT_EQ(FixedToInt(site->GetPosX()), 20);
            EXPECT_EQ(FixedToInt(site->GetPosZ()), 24);
            auto* building = dynamic_cast<CPropertyBuilding*>(site->GetProperty(PROPERTY_BUILDING));
            ASSERT_NE(building, nullptr);
            EXPECT_FALSE(building->IsFinished()) << "a site for the workers, not a finished building";
        }
    }
}

// The click's last word widens the site's blocked ground by as many cells on every side.
TEST(BuildingClick, TheExtraWordWidensTheSitesBlockedGround)
{
    // Counts blocked cells from the click's column 20 westwards along row 24, the centre included,
    // up to the first free one. The limit of 20 ends the walk at column 1, still on the map. Each
    // call uses its own world, so the two measurements can't touch each other.
    const auto markedWest = [](int32_t extra) {
        ClickWorld w;
        w.hm().Guids().AddGuidCount(kOwner, GUID_WORKER, 1);
        w.player(kOwner).SetResource(RESOURCE_GOLD, 500);
        std::vector<int32_t> words = Click(kOwner, kBarracks, 20, 24);
        words.back() = extra;
        w.Run(kOwner, words);
        EXPECT_EQ(w.Barracks().size(), 1u);
        int32_t marked = 0;
        while (marked < 20 && w.hm().Costs().GetBuildingGridCell(20 - marked, 24))
            ++marked;
        return marked;
    };
    const int32_t plain = markedWest(0);
    EXPECT_GT(plain, 0) << "the site blocks its own ground";
    EXPECT_EQ(markedWest(3), plain + 3);
}

TEST(BuildingClick, AtAnObjectsPlace)
{
    ClickWorld w;
    w.hm().Guids().AddGuidCount(kOwner, GUID_WORKER, 1);
    w.player(kOwner).SetResource(RESOURCE_GOLD, 1000);
    CHandle* neutral = w.world.Create(GUID_GOLD, HANDLE_LIST_NEUTRAL, 30, 12);
    CHandle* foreign = w.world.Create(GUID_HOUSE, kRival, 40, 40);
    // Player 0 names an object of player 1; the worker and 1000 gold are there, so the owner of
    // the object is what stands in the way.
    w.Run(kOwner, {PCMD_BUILD_AT_HANDLE, kOwner, static_cast<int32_t>(foreign->GetHID()), kBarracks});
    EXPECT_TRUE(w.Barracks().empty()) << "never at another player's object";
    w.Run(kOwner, {PCMD_BUILD_AT_HANDLE, kOwner, static_cast<int32_t>(neutral->GetHID()), kBarracks});
    const std::vector<CHandle*> sites = w.Barracks();
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_EQ(FixedToInt(sites[0]->GetPosX()), 30);
    EXPECT_EQ(FixedToInt(sites[0]->GetPosZ()), 12);
    // 1000 less one price of 200: the refused command before it took nothing.
    EXPECT_EQ(w.player(kOwner).GetResource(RESOURCE_GOLD), 800);
}

} // namespace building_click_test
