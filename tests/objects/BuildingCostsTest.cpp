// Prices of object types, the building grid and the footprint of a building.
#include "objects/CommandTestWorld.h"

#include "game/GameEngine.h"
#include "game/Player.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "objects/ObjectTestWorld.h"
#include "path/PathPlanner.h"
#include "world/Area.h"

#include <gtest/gtest.h>

namespace {
// Checks prices, the building grid and building placement through the manager's Costs object. The
// price tests give a type its default costs, count one cheapening object where a discount is
// wanted, and compare gold, wood and feedback calls after asking and paying. The grid tests turn a
// box of two by two tiles and a position into a cell rectangle, then ask for placement while
// changing one condition at a time: flags, blocked cells, a headquarters nearby, or a path region.
constexpr GUID kDiscountedUnit = 1110;
// One counted object of this type takes a quarter off the price of kDiscountedUnit: 100 gold
// becomes 75, 40 wood becomes 30.
constexpr GUID kCheapener = 8010;
} // namespace

TEST(BuildingCosts, PercentAffordAndCharge)
{
    struct Case {
        const char* name;
        bool discount;
        int32_t gold;
        int32_t freeLiving;
        int32_t livingCost;
        bool affordable;
        int32_t goldAfterPay;
    };
    const Case cases[] = {
        {"full price", false, 100, 5, 1, true, 0},
        {"full price one short", false, 99, 5, 1, false, 99},
        {"discount: 75 of 100", true, 75, 5, 1, true, 0},
        {"discount one short", true, 74, 5, 1, false, 74},
        {"living space is never discounted", true, 100, 2, 3, false, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandWorld w;
        // Here 34 is the gold price and 22 the living space needed; the discount touches the first
        // but not the second.
        w.world.SetDefaults(kDiscountedUnit, {{34, 100}, {22, c.livingCost}});
        if (c.discount)
            w.hm().Guids().AddGuidCount(0, kCheapener, 1);
        w.player(0).AddResource(RESOURCE_GOLD, c.gold);
        w.player(0).AddResource(RESOURCE_LIVINGSPACE, c.freeLiving);
        w.feedback.calls.clear();  // the count's toolbar refresh
        EXPECT_EQ(w.hm().Costs().CanAfford(0, kDiscountedUnit, false, -1), c.affordable);
        // The last argument is a signed percentage of the price: -100 takes all of it, a positive
        // value pays back. It is called only when affordable, so the refused cases must keep their
        // gold.
        if (c.affordable)
            w.hm().Costs().ChargeCosts(0, kDiscountedUnit, -100);
        EXPECT_EQ(w.player(0).GetResource(RESOURCE_GOLD), c.goldAfterPay);
        EXPECT_EQ(w.player(0).GetResource(RESOURCE_LIVINGSPACE_USED), 0) << "living space is checked, not paid";
        // The local player is told what is missing.
        EXPECT_EQ(w.feedback.calls.size(), c.affordable ? 0u : 1u);
    }
}

TEST(BuildingCosts, RefundReturnsTheDiscountedPrice)
{
    CommandWorld w;
    w.world.SetDefaults(kDiscountedUnit, {{34, 100}, {11, 40}});
    w.hm().Guids().AddGuidCount(0, kCheapener, 1);
    // Pays back all of the price to a player who had nothing, so the stock afterwards is the
    // discounted price itself.
    w.hm().Costs().ChargeCosts(0, kDiscountedUnit, 100);
    EXPECT_EQ(w.player(0).GetResource(RESOURCE_GOLD), 75);
    EXPECT_EQ(w.player(0).GetResource(RESOURCE_WOOD), 30);
    // Half of 75 is 37.5, and the fraction is dropped: 37 is taken and 38 stays.
    w.hm().Costs().ChargeCosts(0, kDiscountedUnit, -50);
    EXPECT_EQ(w.player(0).GetResource(RESOURCE_GOLD), 75 - 37);
}

TEST(BuildingCosts, OtherPlayersAreToldNothing)
{
    CommandWorld w;
    w.world.SetDefaults(GUID_HOUSE, {{34, 100}});
    // Player 3 was given no gold and is refused like anyone else, but is not the local player, so
    // no message goes out.
    EXPECT_FALSE(w.hm().Costs().CanAfford(3, GUID_HOUSE, false, -1));
    EXPECT_TRUE(w.feedback.calls.empty());
}

TEST(BuildingGrid, RectanglesAndFootprints)
{
    CommandWorld w;
    // Both ends of the rectangle belong to it: columns 2 to 4 and rows 3 to 5 are marked, which is
    // why (4, 5) is taken and (5, 5) is free.
    w.hm().Costs().SetBuildingGridRect(CellRect{2, 3, 4, 5}, true, false);
    EXPECT_TRUE(w.hm().Costs().GetBuildingGridCell(2, 3));
    EXPECT_TRUE(w.hm().Costs().GetBuildingGridCell(4, 5));
    EXPECT_FALSE(w.hm().Costs().GetBuildingGridCell(5, 5));
    EXPECT_FALSE(w.hm().Costs().GetBuildingGridCell(-1, 0)) << "outside reads as free";
    w.hm().Costs().SetBuildingGridCell(3, 4, false, false);
    EXPECT_FALSE(w.hm().Costs().GetBuildingGridCell(3, 4));

    const float t = static_cast<float>(kTestTile);
    struct Case {
        const char* name;
        Vector3 position;
        bool ok;
        CellRect rect;
    };
    // The box reaches one tile to each side of the position. At one tile it spans 0 to 2 and
    // covers cells 0 and 1, as the far edge doesn't count as a further cell. One tile before the
    // map size it ends exactly on the border and is still accepted. A footprint that leaves the
    // map is refused, not clipped.
    const Case cases[] = {
        {"touches column and row 0", Vector3(t, 0, t), true, {0, 0, 1, 1}},
        {"right column just inside", Vector3(t * (kTestMapSize - 1), 0, t), true, {kTestMapSize - 2, 0, kTestMapSize - 1, 1}},
        {"right column at the map size", Vector3(t * kTestMapSize, 0, t), false, {}},
        {"left of the map", Vector3(0, 0, t), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellRect rect;
        EXPECT_EQ(w.hm().Costs().GetFootprintFromBox(Vector3(-t, 0, -t), Vector3(t, 0, t), c.position, 0.0f, rect), c.ok);
        // The rectangle is compared only for an accepted footprint; a refused one promises nothing
        // about it.
        if (c.ok) {
            EXPECT_EQ(rect.left, c.rect.left);
            EXPECT_EQ(rect.top, c.rect.top);
            EXPECT_EQ(rect.right, c.rect.right);
            EXPECT_EQ(rect.bottom, c.rect.bottom);
        }
    }
}

TEST(BuildingGrid, PlacementNeedsFreeCellsAndAFinishedBuildingNearby)
{
    CommandWorld w;
    const float t = static_cast<float>(kTestTile);
    const Vector3 c1(-t, 0, -t), c2(t, 0, t);
    // Centred on 10, the box covers columns 9 and 10 and rows 9 and 10.
    const Vector3 here(t * 10, 0, t * 10);
    // Without a building of the player nearby, only buildings free of the nearness rule stand.
    EXPECT_FALSE(w.hm().Costs().CheckBuildingPlacement(nullptr, c1, c2, here, 0.0f, 0, 0, -1, 0));
    // Same place and box as above; only the flag 0x8000 differs, and it lifts the nearness rule.
    EXPECT_TRUE(w.hm().Costs().CheckBuildingPlacement(nullptr, c1, c2, here, 0.0f, 0x8000, 0, -1, 0));
    // One taken cell out of the footprint's four is enough to refuse the building.
    w.hm().Costs().SetBuildingGridCell(10, 10, true, false);
    EXPECT_FALSE(w.hm().Costs().CheckBuildingPlacement(nullptr, c1, c2, here, 0.0f, 0x8000, 0, -1, 0));
    EXPECT_FALSE(w.hm().Costs().CheckBuildingPlacement(nullptr, c1, c2, here, 0.0f, 0x10000003, 0, -1, 0))
        << "castle buildings need a castle plot of their own";
}

TEST(BuildingGrid, TheHeadquartersRuleCountsOnlyTheHeadquartersOfThePlayersNation)
{
    // The headquarters of nations 0 and 1, buildings of the players' lists.
    const std::string types = ReadDemoFile("data/gifcon/property.ini") + "\nGUID 1500\nNAME Burg\nVALUEID 100 0 0 2621440\nPROPID 3\n" +
                              "\nGUID 2500\nNAME Burg2\nVALUEID 100 0 0 2621440\nPROPID 3\n";
    constexpr int32_t kNearHeadquarters = 0x400;
    struct Case {
        const char* name;
        int32_t nation;
        GUID headquarters;
        bool allowed;
    };
    // Each nation is tried beside both headquarters, so a rule that accepted any headquarters
    // would fail the second and fourth case.
    const Case cases[] = {
        {"nation 0 beside its own", 0, 1500, true},
        {"nation 0 beside nation 1's", 0, 2500, false},
        {"nation 1 beside its own", 1, 2500, true},
        {"nation 1 beside nation 0's", 1, 1500, false},
    };
    const float t = static_cast<float>(kTestTile);
    const Vector3 c1(-t, 0, -t), c2(t, 0, t);
    const Vector3 here(t * 10, 0, t * 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectTestWorld world(types);
        ASSERT_TRUE(world.ready);
        // The two types differ only in GUID and name, so the player's nation alone decides which
        // of them counts.
        world.engine.GetPlayer(0)->SetNationID(c.nation);
        // The headquarters belongs to player 0 and stands ten columns east of the building place,
        // clear of its footprint.
        ASSERT_NE(world.Create(c.headquarters, 0, 20, 10), nullptr);
        EXPECT_EQ(world.hm().Costs().CheckBuildingPlacement(nullptr, c1, c2, here, 0.0f, kNearHeadquarters, 0, -1, 0), c.allowed);
    }
}

TEST(BuildingGrid, PlacementOnAPathPlaneMustTouchTheGivenRegion)
{
    CommandWorld w;
    PathPlanner& planner = *w.hm().World().GetPathPlanner();
    // The planes have to exist before the wall is drawn into them.
    if (!planner.IsBuilt())
        planner.BuildPlanes(PATH_MASK_ALL);
    // Column 10 walls the map in two on every plane; the footprint (columns 9 and 10) reaches
    // the western region with column 9 only.
    for (int32_t row = 0; row < kTestMapSize; ++row)
        planner.SetCell(PATH_MASK_ALL, 10, row, true);
    // The wall must have reached the regions before their numbers are read below; if west and east
    // shared a number, the cases could not tell the sides apart.
    planner.FlushDirtyRegion();
    constexpr int32_t kPlane = 0;
    const int32_t west = planner.GetRegionId(kPlane, 5, 10);
    const int32_t east = planner.GetRegionId(kPlane, 20, 10);
    ASSERT_NE(west, east);
    ASSERT_NE(west, PATH_CELL_BLOCKED);

    const float t = static_cast<float>(kTestTile);
    const Vector3 c1(-t, 0, -t), c2(t, 0, t);
    const Vector3 here(t * 10, 0, t * 10);
    struct Case {
        const char* name;
        int32_t plane;
        int32_t region;
        bool ok;
    };
    // With plane -1 the region is not looked at, so even the eastern one passes. On plane 0 a
    // single footprint cell in the region is enough: column 9 is western, column 10 is wall, and
    // no cell is eastern.
    const Case cases[] = {
        {"no plane asked", -1, east, true},
        {"one column in the region", kPlane, west, true},
        {"region on the other side of the wall", kPlane, east, false},
        {"a region number nowhere on the map", kPlane, 0x7777, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The wall is on the path planes and not in the building grid, and 0x8000 lifts the
        // nearness rule, so the region alone decides the result.
        EXPECT_EQ(w.hm().Costs().CheckBuildingPlacement(nullptr, c1, c2, here, 0.0f, 0x8000, 0, c.plane, c.region), c.ok);
    }
}
