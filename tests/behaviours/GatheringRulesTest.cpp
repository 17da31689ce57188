// The numbers of the gather cycle: step intervals with their carried remainders, delivered
// amounts, the tree's wood, work positions and fall, and the deposit's amount.
#include "behaviours/gathering/PropertyGetResource.h"
#include "behaviours/gathering/PropertyResource.h"
#include "behaviours/gathering/PropertyTree.h"
#include "objects/HandleManagerTick.h"
#include "objects/MessageIds.h"
#include "objects/ObjectTestWorld.h"
#include "objects/MatchRule.h"
#include "objects/PropertyIds.h"
#include "world/SectorGrid.h"

#include <gtest/gtest.h>

namespace {

TEST(GatheringRules, StepIntervalsCarryTheirRemainders)
{
    // 60000 / 7 = 8571 ms: the steps move in whole ticks and the remainders add up.
    const int32_t expectedMs[] = {8500, 8600, 8600, 8500, 8600, 8600};
    const int32_t expectedLeak[] = {71, 42, 13, 84, 55, 26};
    int32_t leak = 0;
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(GatherStepInterval(7, 50, leak), expectedMs[i]) << "step " << i;
        EXPECT_EQ(leak, expectedLeak[i]) << "step " << i;
    }
}

TEST(GatheringRules, MoraleScalesTheYield)
{
    struct Row {
        const char* name;
        int32_t yield, morale, ms;
    };
    const Row rows[] = {
        {"morale 100 makes 7 into 10", 7, 100, 6000},
        {"morale 0 makes 7 into 4 (quotient toward zero)", 7, 0, 15000},
        {"no yield counts as one per minute", 0, 50, 60000},
        {"a negative yield counts as one per minute", -5, 50, 60000},
        {"morale 50 keeps the yield", 20, 50, 3000},
    };
    for (const Row& r : rows) {
        int32_t leak = 0;
        EXPECT_EQ(GatherStepInterval(r.yield, r.morale, leak), r.ms) << r.name;
    }
}

TEST(GatheringRules, DeliveredAmountFollowsTheResourceFactor)
{
    struct Row {
        int32_t load, factor, booked;
    };
    const Row rows[] = {{7, 150, 10}, {10, 100, 10}, {0, 150, 0}, {3, 50, 1}, {9, 0, 0}};
    for (const Row& r : rows)
        EXPECT_EQ(GatherDeliveryAmount(r.load, r.factor), r.booked) << r.load << " x " << r.factor;
}

class TreeRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.SetDefaults(GUID_TREE, {{14, 50}, {25, 2}});
        tree = world.Create(GUID_TREE, HANDLE_LIST_TREES, 10, 12);
        ASSERT_NE(tree, nullptr);
        behaviour = static_cast<CPropertyTree*>(tree->GetProperty(PROPERTY_TREE));
        ASSERT_NE(behaviour, nullptr);
    }
    int32_t Ask(int32_t id, std::initializer_list<int32_t> params)
    {
        CMessageBlock msg(id, params);
        return tree->SendMessage(msg);
    }
    ObjectTestWorld world;
    CHandle* tree = nullptr;
    CPropertyTree* behaviour = nullptr;
};

TEST_F(TreeRules, LastWoodFellsTheTreeOnce)
{
    EXPECT_TRUE(behaviour->IsFree());
    EXPECT_EQ(Ask(PMSG_TREE_GETWOOD, {3}), 2) << "a tree of 2 wood gives 2 of 3";
    EXPECT_EQ(behaviour->GetTreeStatus(), CPropertyTree::FALLING);
    EXPECT_EQ(Ask(PMSG_TREE_GETWOOD, {3}), 0) << "a falling tree gives nothing";
    EXPECT_EQ(Ask(PMSG_TREE_GETWOOD, {-4}), 0) << "a negative request gives no wood back";
    EXPECT_EQ(tree->GetValues().GetCurrent(25), 0);
    // 1500 ms of ticks end the fall: the tree vanishes and is not free while it regrows.
    for (int32_t i = 0; i < 16; ++i)
        behaviour->DoGameTick(100);
    EXPECT_EQ(behaviour->GetTreeStatus(), CPropertyTree::REGROWING);
    EXPECT_EQ(tree->GetScale().y, 0.0f);
    EXPECT_EQ(tree->GetZRot(), 0.0f);
    EXPECT_FALSE(behaviour->IsFree());
    // 2500 ticks of growth bring it back full of wood.
    for (int32_t i = 0; i < 2600 && behaviour->GetTreeStatus() == CPropertyTree::REGROWING; ++i)
        behaviour->DoGameTick(100);
    EXPECT_EQ(behaviour->GetTreeStatus(), CPropertyTree::STANDING);
    EXPECT_TRUE(behaviour->IsFree());
    EXPECT_EQ(tree->GetValues().GetCurrent(25), 2);
}

// The felled tree through its states, a 100 ms tick at a time from the moment its last wood is
// taken: it falls for 1500 ms (keeping the free mark it had), vanishes, is nobody's work place
// and out of every search for a free tree while it grows (0.0004 of its size a tick, so 2500
// ticks), and stands again full of wood, to be found as before.
TEST_F(TreeRules, FelledTreeFallsVanishesAndGrowsBack)
{
    MatchRule freeTree;
    freeTree.m_Mode = MM_HL_TREELIST | MM_ANDALL | MM_CHECKPROPERTY | MM_CHECKHANDLETYPE;
    freeTree.m_PropertyId = PROPERTY_TREE;
    freeTree.m_MatchCode = 0x0104;
    const auto found = [&] {
        return world.hm().GetSectorGrid()->FindNearest(CPoint2D(tree->GetPosX(), tree->GetPosZ()), freeTree, -1, 1,
                                                       -1) == tree;
    };
    ASSERT_TRUE(found()) << "a standing tree is found";
    ASSERT_EQ(Ask(PMSG_TREE_GETWOOD, {2}), 2);
    struct Row {
        int32_t tick; // ticks after the last wood was taken
        int32_t status;
        bool free;
        float scale;
        int32_t wood;
    };
    // The growth sums 0.0004 in float: the step on which it reaches full size may move by one.
    const Row rows[] = {
        {0, CPropertyTree::FALLING, true, 1.0f, 0},      {10, CPropertyTree::FALLING, true, 1.0f, 0},
        {15, CPropertyTree::FALLING, true, 1.0f, 0},     {16, CPropertyTree::REGROWING, false, 0.0f, 0},
        {1266, CPropertyTree::REGROWING, false, 0.5f, 0}, {2514, CPropertyTree::REGROWING, false, 0.9992f, 0},
        {2520, CPropertyTree::STANDING, true, 1.0f, 2},
    };
    int32_t tick = 0;
    for (const Row& r : rows) {
        for (; tick < r.tick; ++tick)
            behaviour->DoGameTick(100);
        SCOPED_TRACE(::testing::Message() << "tick " << r.tick);
        EXPECT_EQ(behaviour->GetTreeStatus(), r.status);
        EXPECT_EQ(behaviour->IsFree(), r.free);
        EXPECT_EQ(found(), r.free) << "a tree is found by the search for free trees while it is free";
        EXPECT_NEAR(tree->GetScale().y, r.scale, 0.001f);
        EXPECT_EQ(tree->GetValues().GetCurrent(25), r.wood);
    }
    EXPECT_EQ(Ask(PMSG_TREE_GETWOOD, {1}), 1) << "the grown tree gives wood again";
}

// The fall is shown from the step's fall time (500 ms from the tenth tick on) less the time
// since the tree's last step: frames only show it, so many frames show the same angle.
TEST(TreeFall, TheFallIsShownFromTheStepsFallTimeAndTheTimeSinceTheStep)
{
    constexpr float kThreePi = 9.424778f;
    struct Row {
        const char* name;
        int32_t ticksFalling;  // after the tenth tick
        int32_t since;         // ms since the tree's step
        float seconds;         // of the fall shown
    };
    const Row rows[] = {
        {"the fall begins", 0, 0, 0.0f},
        {"half a step into it", 0, 50, 0.05f},
        {"two steps on, a whole step since", 2, 100, 0.3f},
        {"at its end", 4, 100, 0.5f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ObjectTestWorld world;
        world.SetDefaults(GUID_TREE, {{14, 50}, {25, 2}});
        CHandle* tree = world.Create(GUID_TREE, HANDLE_LIST_TREES, 10, 12);
        ASSERT_NE(tree, nullptr);
        auto* behaviour = static_cast<CPropertyTree*>(tree->GetProperty(PROPERTY_TREE));
        CMessageBlock take(PMSG_TREE_GETWOOD, {2});
        tree->SendMessage(take);
        for (int32_t i = 0; i < 10 + row.ticksFalling; ++i)
            behaviour->DoGameTick(100);
        // The frame clock starts a step behind the first step.
        world.hm().Tick().AddFrameTime(100 + row.since);
        for (int32_t frame = 0; frame < 3; ++frame) {
            behaviour->DoFrameTick(20);
            EXPECT_NEAR(tree->GetZRot(), row.seconds * row.seconds * kThreePi, 1e-4f);
        }
    }
}

TEST_F(TreeRules, TwoWorkPositions)
{
    const Fixed x = tree->GetPosX(), z = tree->GetPosZ();
    EXPECT_EQ(x, IntToFixed(10) + 2048) << "the tree stands on its cell's centre";
    CMessageBlock first(PMSG_TREE_REGPOS, {0, 501});
    EXPECT_EQ(tree->SendMessage(first), 0);
    EXPECT_EQ(first.Param(0), x - 1024);
    EXPECT_EQ(first.Param(1), z - 1024);
    EXPECT_TRUE(behaviour->IsFree());
    CMessageBlock second(PMSG_TREE_REGPOS, {0, 502});
    EXPECT_EQ(tree->SendMessage(second), 1);
    EXPECT_EQ(second.Param(0), x + 1024);
    EXPECT_FALSE(behaviour->IsFree()) << "both positions held";
    EXPECT_EQ(Ask(PMSG_TREE_REGPOS, {0, 503}), -1) << "a third unit finds no position";
    EXPECT_EQ(Ask(PMSG_TREE_REGPOS, {0, 502}), 1) << "a unit registering again gets its own slot";
    EXPECT_EQ(Ask(PMSG_TREE_UNREGPOS, {503}), 0);
    EXPECT_EQ(Ask(PMSG_TREE_UNREGPOS, {501}), 1);
    EXPECT_TRUE(behaviour->IsFree());
    EXPECT_EQ(Ask(PMSG_TREE_REGPOS, {0}), -1) << "a short message registers nobody";
    EXPECT_EQ(Ask(0x0504, {}), -1);
}

TEST_F(TreeRules, NearestPositionIsTheNeighbourCellTowardsTheAsker)
{
    struct Row {
        const char* name;
        int32_t x, z, cx, cz;
    };
    const Row rows[] = {
        {"west", 3, 12, 9, 12}, {"north-east", 20, 2, 11, 11}, {"own cell", 10, 12, 10, 12}, {"south", 10, 40, 10, 13},
    };
    for (const Row& r : rows) {
        CMessageBlock msg(PMSG_TREE_GETNEARESTPOS, {IntToFixed(r.x) + 100, IntToFixed(r.z) + 100});
        EXPECT_EQ(tree->SendMessage(msg), 0) << r.name;
        EXPECT_EQ(msg.Param(0), IntToFixed(r.cx) + 2048) << r.name;
        EXPECT_EQ(msg.Param(1), IntToFixed(r.cz) + 2048) << r.name;
    }
}

TEST_F(TreeRules, SavedTreeComesBackAlike)
{
    Ask(PMSG_TREE_REGPOS, {0, 501});
    Ask(PMSG_TREE_GETWOOD, {2});
    behaviour->DoGameTick(100);
    const std::string saved = SaveObject(*behaviour);
    CPropertyTree copy(tree);
    ASSERT_TRUE(LoadObject(saved, copy));
    EXPECT_EQ(SaveObject(copy), saved);
    EXPECT_EQ(copy.GetTreeStatus(), CPropertyTree::FALLING);
}

TEST(DepositRules, TakesAtMostWhatIsLeft)
{
    ObjectTestWorld world;
    CHandle* gold = world.Create(GUID_GOLD, HANDLE_LIST_RESOURCES, 20, 20);
    ASSERT_NE(gold, nullptr);
    auto* deposit = static_cast<CPropertyResource*>(gold->GetProperty(PROPERTY_RESOURCE));
    ASSERT_NE(deposit, nullptr);
    ASSERT_EQ(deposit->GetResourceID(), 26) << "the demo vein is a gold deposit";
    EXPECT_EQ(gold->GetValues().GetCurrent(26), 0) << "no level value: empty";
    EXPECT_EQ(gold->SendMessage(CMessageBlock(PMSG_RESOURCE_GETGOLD, {5})), 0);
    gold->GetValues().AddModifier(26, 30, false, 0);
    gold->GetValues().Fill(26);
    struct Row {
        int32_t id, asked, answer, left;
    };
    const Row rows[] = {
        {PMSG_RESOURCE_GETGOLD, -7, 0, 30}, {PMSG_RESOURCE_GETGOLD, 50, 30, 0},
        {PMSG_RESOURCE_GETFOOD, 50, 0, 0},  {0x0306, 1, -1, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(gold->SendMessage(CMessageBlock(r.id, {r.asked})), r.answer) << r.asked;
        EXPECT_EQ(gold->GetValues().GetCurrent(26), r.left) << r.asked;
    }
}

// A mine takes its gold from the nearest vein within nine cells of it that still holds some;
// a vein beyond reach is not the mine's, and a mine with no vein in reach gives one unit a time.
TEST(MineRules, AMineDrawsFromTheNearestVeinInReachThatHoldsGold)
{
    ObjectTestWorld world;
    CHandle* mine = world.Create(GUID_HOUSE, 1, 20, 20);
    CHandle* lonelyMine = world.Create(GUID_HOUSE, 1, 56, 56);
    ASSERT_TRUE(mine && lonelyMine);
    mine->SetMatchBits(0x0103);
    lonelyMine->SetMatchBits(0x0103);
    const auto vein = [&](int32_t x, int32_t z, int32_t gold) {
        CHandle* v = world.Create(GUID_GOLD, HANDLE_LIST_RESOURCES, x, z);
        if (v) {
            v->GetValues().AddModifier(26, gold, false, 0);
            v->GetValues().Fill(26);
        }
        return v;
    };
    // Centre distances 5, 7 and 25 cells: the third lies beyond reach of any outline.
    CHandle* nearVein = vein(25, 20, 3);
    CHandle* farVein = vein(20, 27, 5);
    CHandle* outOfReach = vein(45, 20, 100);
    ASSERT_TRUE(nearVein && farVein && outOfReach);
    struct Row {
        const char* name;
        CHandle* asked;
        int32_t amount, answer, nearLeft, farLeft;
    };
    const Row rows[] = {
        {"the nearest vein first", mine, 2, 2, 1, 5},
        {"what is left of it", mine, 2, 1, 0, 5},
        {"then the next vein in reach", mine, 2, 2, 0, 3},
        {"all it has", mine, 5, 3, 0, 0},
        {"both spent: nothing, the far vein stays out of reach", mine, 1, 0, 0, 0},
        {"a mine with no vein in reach gives one", lonelyMine, 4, 1, 0, 0},
        {"and goes on giving one", lonelyMine, 4, 1, 0, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.asked->SendMessage(CMessageBlock(PMSG_BUILDING_GETGOLD, {r.amount})), r.answer) << r.name;
        EXPECT_EQ(nearVein->GetValues().GetCurrent(26), r.nearLeft) << r.name;
        EXPECT_EQ(farVein->GetValues().GetCurrent(26), r.farLeft) << r.name;
    }
    EXPECT_EQ(outOfReach->GetValues().GetCurrent(26), 100);
    EXPECT_EQ(mine->SendMessage(CMessageBlock(PMSG_BUILDING_GETGOLD, {})), -1) << "a request without its amount";
}

} // namespace

// A farm takes its food from the fertile land within nine cells of its centre, found once and
// kept while it lasts; without land in reach it gives one unit a time. The refresh takes up
// land only for a building that has none yet: a farm the nearest fertile land, a mine the
// nearest gold deposit.
TEST(FarmRules, AFarmDrawsFromTheFertileLandItTakesUp)
{
    constexpr GUID kFertileLand = 3503;
    constexpr int32_t kFood = 24;
    ObjectTestWorld world;
    CHandle* farm = world.Create(GUID_HOUSE, 1, 20, 20);
    CHandle* lonelyFarm = world.Create(GUID_HOUSE, 1, 56, 56);
    CHandle* refreshed = world.Create(GUID_HOUSE, 1, 20, 44);
    CHandle* plain = world.Create(GUID_HOUSE, 1, 44, 20);
    ASSERT_TRUE(farm && lonelyFarm && refreshed && plain);
    for (CHandle* building : {farm, lonelyFarm, refreshed})
        building->SetMatchBits(0x0203);
    const auto land = [&](int32_t x, int32_t z, int32_t food) {
        CHandle* l = world.Create(kFertileLand, HANDLE_LIST_RESOURCES, x, z);
        if (l) {
            l->GetValues().AddModifier(kFood, food, false, 0);
            l->GetValues().Fill(kFood);
        }
        return l;
    };
    // Centre distances 4 and 10 cells from the farm: the second lies out of its reach.
    CHandle* near = land(24, 20, 5);
    CHandle* far = land(20, 30, 50);
    // Nine cells from the refreshed farm.
    CHandle* third = land(29, 44, 8);
    ASSERT_TRUE(near && far && third);
    ASSERT_EQ(static_cast<CPropertyResource*>(near->GetProperty(PROPERTY_RESOURCE))->GetResourceID(), kFood)
        << "the demo land is a field";
    struct Row {
        const char* name;
        CHandle* asked;
        int32_t id, amount, answer, nearLeft, thirdLeft;
    };
    const Row rows[] = {
        {"a building without the farm or mine bit takes up nothing", plain, PMSG_BUILDING_REFRESHFOOD, 0, 1, 5, 8},
        {"the nearest land in reach first", farm, PMSG_BUILDING_GETFOOD, 2, 2, 3, 8},
        {"what is left of it", farm, PMSG_BUILDING_GETFOOD, 5, 3, 0, 8},
        {"spent: nothing, the far land stays out of reach", farm, PMSG_BUILDING_GETFOOD, 1, 0, 0, 8},
        {"a refresh keeps the spent land while it stands", farm, PMSG_BUILDING_REFRESHFOOD, 0, 1, 0, 8},
        {"a farm with no land in reach gives one", lonelyFarm, PMSG_BUILDING_GETFOOD, 4, 1, 0, 8},
        {"the refresh takes up land nine cells away", refreshed, PMSG_BUILDING_REFRESHFOOD, 0, 1, 0, 8},
        {"and the farm draws from it", refreshed, PMSG_BUILDING_GETFOOD, 3, 3, 0, 5},
    };
    for (const Row& r : rows) {
        CMessageBlock msg = r.id == PMSG_BUILDING_GETFOOD ? CMessageBlock(r.id, {r.amount}) : CMessageBlock(r.id, {});
        EXPECT_EQ(r.asked->SendMessage(msg), r.answer) << r.name;
        EXPECT_EQ(near->GetValues().GetCurrent(kFood), r.nearLeft) << r.name;
        EXPECT_EQ(third->GetValues().GetCurrent(kFood), r.thirdLeft) << r.name;
    }
    EXPECT_EQ(far->GetValues().GetCurrent(kFood), 50);
    EXPECT_EQ(farm->SendMessage(CMessageBlock(PMSG_BUILDING_GETFOOD, {})), -1) << "a request without its amount";
}
