// Workers through whole gather cycles on a small flat level: the wood cutter works the trees
// around its first one and the miner its mine, both carry full loads to the nearest
// headquarters, and the player's stock grows by exactly what left the trees and the mine.
#include "KeepDouble.h"
#include "WalkingTestWorld.h"
#include "behaviours/buildings/PropertyBuilding.h"
#include "behaviours/gathering/PropertyGoldMining.h"
#include "behaviours/gathering/PropertyLumbering.h"
#include "behaviours/gathering/PropertyTree.h"
#include "game/GameFeedback.h"
#include "game/Player.h"
#include "objects/FindToMsg.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "support/HandleProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
using gather_test::CKeepDouble;
using walk_test::WalkingTestWorld;

constexpr int32_t kGatherPlayer = 1;
constexpr int32_t kGatherCapacity = 4;
constexpr int32_t kTreeWood = 6;
// 60 per minute: one step a second.
constexpr int32_t kGatherYield = 60;
// Building match bits (code low byte 3): 0x0C gold, 0x14 wood headquarters, 0x01 a mine.
constexpr int32_t kHQForGoldAndWood = 0x1C03;
constexpr int32_t kMineBits = 0x0103;


// What the gatherers show and let be heard.
struct GatherFeedback : IGameFeedback {
    struct Number {
        int32_t number;
        uint32_t colour;
        Vector3 at;
    };
    struct Sound {
        int32_t action, flags;
        Vector3 at;
    };
    void ShowWorldNumber(int32_t number, uint32_t colour, const Vector3& at) override
    {
        numbers.push_back({number, colour, at});
    }
    void PlayActionSound3D(int32_t action, int32_t flags, const Vector3& at, GUID, int32_t) override
    {
        placed.push_back({action, flags, at});
    }
    void PlayActionSound(int32_t action, int32_t, GUID, int32_t, int32_t) override { unplaced.push_back(action); }
    void PlaySoundEvent3D(const std::string& name, const Vector3& at) override { events.emplace_back(name, at); }
    void PlaySoundEvent(const std::string& name) override { events.emplace_back(name, Vector3(-1.0f, -1.0f, -1.0f)); }
    std::vector<Number> numbers;
    std::vector<Sound> placed;
    std::vector<int32_t> unplaced;
    std::vector<std::pair<std::string, Vector3>> events;
};

// A building that answers the lot-region question for one region only: it is reached from there.
class CReachedFromDouble : public CPropertyBuilding {
public:
    using CPropertyBuilding::CPropertyBuilding;
    int32_t HandleMessage(CMessageBlock& msg) override
    {
        if (msg.Id() != PMSG_BUILDING_FINDLOTREGION)
            return CPropertyBuilding::HandleMessage(msg);
        for (int32_t j = 1; j < msg.Count(); ++j)
            if (msg.Param(j) == m_Reached)
                return j - 1;
        return -1;
    }
    int32_t m_Reached = -1;
};

// The walking behaviour's stand-in: it names the unit's plane and keeps the walks it is given.
class CWalkDouble : public CProperty {
public:
    CWalkDouble(CHandle* owner, int32_t plane) : CProperty(owner), m_Plane(plane) {}
    bool Init(const CValueArray* values, int32_t, bool) override { return InitFromValues(values); }
    int32_t HandleMessage(CMessageBlock& msg) override
    {
        return msg.Id() == PMSG_PTTOPT_GETPPHANDLE_NXN ? m_Plane : -1;
    }
    bool OnOrder(const COrder& order) override
    {
        if (order.m_Msg.Id() != PMSG_PTTOPT_FINDTO)
            return false;
        walks.push_back(order);
        return true;
    }
    const int32_t m_Plane;
    std::vector<COrder> walks;
};

float FlatDistance(const Vector3& a, const Vector3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

class GatheringCycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        w.world.SetDefaults(GUID_WORKER, {{14, 60}, {16, walk_test::kSoldierSpeedValue}, {17, kGatherCapacity}, {22, 1},
                                          {28, 100}, {32, kGatherYield}, {33, kGatherYield}});
        w.world.SetDefaults(GUID_TREE, {{14, 50}, {25, kTreeWood}});
        // Standing as a level places it: loads go only to a finished headquarters.
        keep = w.world.Create(GUID_HOUSE, kGatherPlayer, 30, 30, CREATE_COUNTS_FOR_PLAYER);
        ASSERT_NE(keep, nullptr);
        keep->SetProperty(PROPERTY_BUILDING, std::make_unique<CKeepDouble>(keep));
        keep->SetMatchBits(kHQForGoldAndWood);
        player = w.world.engine.GetPlayer(kGatherPlayer);
        ASSERT_NE(player, nullptr);
    }
    // A worker whose worker behaviour keeps the job it has (the pool's choices stay out).
    CHandle* Worker(int32_t x, int32_t z)
    {
        CHandle* u = w.world.Create(GUID_WORKER, kGatherPlayer, x, z);
        if (u)
            w.world.Record(u, PROPERTY_BOND_SLAVE);
        return u;
    }
    CHandle* Tree(int32_t x, int32_t z) { return w.world.Create(GUID_TREE, HANDLE_LIST_TREES, x, z); }
    static CPropertyLumbering& Cutter(CHandle* u)
    {
        return *static_cast<CPropertyLumbering*>(u->GetProperty(PROPERTY_LUMBERING));
    }
    static CPropertyGoldMining& Miner(CHandle* u)
    {
        return *static_cast<CPropertyGoldMining*>(u->GetProperty(PROPERTY_GOLD_MINING));
    }
    int32_t Load(CHandle* u, int32_t kind)
    {
        int32_t amount = 0, k = -1;
        u->GetLoad(amount, k);
        return k == kind ? amount : 0;
    }
    void Rounds(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            w.Round();
    }

    WalkingTestWorld w;
    CHandle* keep = nullptr;
    CPlayer* player = nullptr;
};

TEST_F(GatheringCycle, WoodCutterFellsTreesAndDeliversWhatItCut)
{
    CHandle* trees[] = {Tree(24, 30), Tree(24, 33), Tree(40, 40)};
    CHandle* cutter = Worker(27, 27);
    const int32_t woodBefore = player->GetResource(LOAD_WOOD);
    ASSERT_TRUE(cutter->IssueOrder(COrder(CMessageBlock(PMSG_LUMBERING, {trees[0]->GetHID()}))));
    EXPECT_EQ(Cutter(cutter).GetStatus(), GATHER_TO_RESOURCE);
    EXPECT_EQ(Cutter(cutter).GetResourceHID(), trees[0]->GetHID());
    EXPECT_TRUE(cutter->HasStatus(STATUS_LUMBERING));

    bool sawChopping = false, sawDelivery = false;
    int32_t firstDeliveryRound = -1;
    for (int32_t round = 0; round < 900; ++round) {
        w.Round();
        sawChopping |= Cutter(cutter).GetStatus() == 200;
        if (!sawDelivery && player->GetResource(LOAD_WOOD) > woodBefore) {
            sawDelivery = true;
            firstDeliveryRound = round;
        }
    }
    EXPECT_TRUE(sawChopping);
    ASSERT_TRUE(sawDelivery);
    // A full load takes at least its four one-second steps of chopping.
    EXPECT_GE(firstDeliveryRound, kGatherCapacity * 10);

    // Conservation: what left the trees is in the stock or still in the cutter's hands.
    int32_t taken = 0;
    for (CHandle* t : trees)
        taken += kTreeWood - t->GetValues().GetCurrent(25);
    EXPECT_EQ(player->GetResource(LOAD_WOOD) - woodBefore + Load(cutter, LOAD_WOOD), taken);
    // The two trees near the first are used up before the far one is touched.
    auto* near0 = static_cast<CPropertyTree*>(trees[0]->GetProperty(PROPERTY_TREE));
    auto* near1 = static_cast<CPropertyTree*>(trees[1]->GetProperty(PROPERTY_TREE));
    EXPECT_NE(near0->GetTreeStatus(), CPropertyTree::STANDING) << "felled";
    EXPECT_NE(near1->GetTreeStatus(), CPropertyTree::STANDING) << "felled";
    EXPECT_GT(taken, 2 * kTreeWood - 1);
}

// In a wood the cell beside a tree on the cutter's side may hold the next tree: the cutter
// chops from another open cell round its tree instead of giving the job up there.
TEST_F(GatheringCycle, WoodCutterWhoseSideOfTheTreeHoldsAnotherTreeChopsFromAnOpenCell)
{
    struct Row {
        const char* name;
        int32_t treeX, treeZ, blockerX, blockerZ, cutterX, cutterZ;
    };
    const Row rows[] = {
        {"straight", 10, 50, 11, 50, 14, 50},
        {"diagonal", 50, 50, 51, 51, 54, 54},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CHandle* tree = Tree(r.treeX, r.treeZ);
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(Tree(r.blockerX, r.blockerZ), nullptr);
        CHandle* cutter = Worker(r.cutterX, r.cutterZ);
        ASSERT_NE(cutter, nullptr);
        ASSERT_TRUE(cutter->IssueOrder(COrder(CMessageBlock(PMSG_LUMBERING, {tree->GetHID()}))));
        bool gaveUp = false;
        for (int32_t round = 0; round < 200 && Cutter(cutter).GetStatus() != 200; ++round) {
            w.Round();
            gaveUp |= Cutter(cutter).GetStatus() == GATHER_IDLE;
        }
        EXPECT_FALSE(gaveUp);
        EXPECT_EQ(Cutter(cutter).GetStatus(), 200) << "chopping";
        EXPECT_EQ(Cutter(cutter).GetResourceHID(), tree->GetHID());
        // Beside the tree, on none of the two trees' cells.
        const int32_t x = FixedToInt(cutter->GetPosX()), z = FixedToInt(cutter->GetPosZ());
        EXPECT_LE(std::abs(x - r.treeX), 1);
        EXPECT_LE(std::abs(z - r.treeZ), 1);
        EXPECT_FALSE(x == r.blockerX && z == r.blockerZ);
    }
}

TEST_F(GatheringCycle, MinerFillsItsLoadInsideTheMineAndCarriesIt)
{
    CHandle* mine = w.world.Create(GUID_HOUSE, kGatherPlayer, 40, 30);
    ASSERT_NE(mine, nullptr);
    mine->SetMatchBits(kMineBits);
    CHandle* miner = Worker(36, 36);
    const int32_t goldBefore = player->GetResource(LOAD_GOLD);
    ASSERT_TRUE(miner->IssueOrder(COrder(CMessageBlock(PMSG_MINING, {mine->GetHID()}))));
    bool wasInside = false;
    int32_t deliveries = 0, last = goldBefore;
    for (int32_t round = 0; round < 600; ++round) {
        w.Round();
        wasInside |= miner->HasStatus(STATUS_QUARTERED) && HandleProbe(*miner).m_QuarterParent == mine->GetHID();
        if (player->GetResource(LOAD_GOLD) != last) {
            EXPECT_EQ(player->GetResource(LOAD_GOLD) - last, kGatherCapacity) << "one full load per delivery";
            last = player->GetResource(LOAD_GOLD);
            ++deliveries;
        }
    }
    EXPECT_TRUE(wasInside);
    EXPECT_GE(deliveries, 2) << "the miner goes back after a delivery while its worker keeps the job";
    EXPECT_TRUE(miner->HasStatus(STATUS_MINING));
}

// The gold the miners bring home comes out of the vein: the mine draws it from the vein beside
// it, the stock grows by exactly what the vein held, and once it is spent the miners bring home
// what they carry and their job ends.
TEST_F(GatheringCycle, MinersEmptyTheVeinBesideTheirMineAndStop)
{
    constexpr int32_t kVeinGold = 11;
    CHandle* mine = w.world.Create(GUID_HOUSE, kGatherPlayer, 40, 30);
    CHandle* vein = w.world.Create(GUID_GOLD, HANDLE_LIST_RESOURCES, 46, 30);
    ASSERT_TRUE(mine && vein);
    mine->SetMatchBits(kMineBits);
    vein->GetValues().AddModifier(26, kVeinGold, false, 0);
    vein->GetValues().Fill(26);
    CHandle* miners[] = {Worker(36, 36), Worker(37, 36)};
    const int32_t before = player->GetResource(LOAD_GOLD);
    for (CHandle* m : miners)
        ASSERT_TRUE(m->IssueOrder(COrder(CMessageBlock(PMSG_MINING, {mine->GetHID()}))));
    for (int32_t round = 0; round < 1500; ++round)
        w.Round();
    EXPECT_EQ(vein->GetValues().GetCurrent(26), 0);
    EXPECT_EQ(player->GetResource(LOAD_GOLD) - before, kVeinGold) << "all the vein held, and no more";
    for (CHandle* m : miners) {
        EXPECT_EQ(Miner(m).GetStatus(), GATHER_IDLE);
        EXPECT_EQ(Load(m, LOAD_GOLD), 0);
        EXPECT_FALSE(m->HasStatus(STATUS_MINING | STATUS_QUARTERED));
    }
}

// A miner sent to a vein itself mines it out and goes on at the next vein near it.
TEST_F(GatheringCycle, MinerAtAVeinGoesOnAtTheNextOnceItIsSpent)
{
    const auto vein = [&](int32_t x, int32_t z, int32_t gold) {
        CHandle* v = w.world.Create(GUID_GOLD, HANDLE_LIST_RESOURCES, x, z);
        if (v) {
            v->GetValues().AddModifier(26, gold, false, 0);
            v->GetValues().Fill(26);
        }
        return v;
    };
    CHandle* first = vein(40, 36, 6);
    CHandle* second = vein(44, 40, 3);
    CHandle* miner = Worker(36, 36);
    ASSERT_TRUE(first && second && miner);
    const int32_t before = player->GetResource(LOAD_GOLD);
    ASSERT_TRUE(miner->IssueOrder(COrder(CMessageBlock(PMSG_MINING, {first->GetHID()}))));
    bool atSecond = false;
    for (int32_t round = 0; round < 1500; ++round) {
        w.Round();
        atSecond |= Miner(miner).GetResourceHID() == second->GetHID();
    }
    EXPECT_TRUE(atSecond);
    EXPECT_EQ(first->GetValues().GetCurrent(26), 0);
    EXPECT_EQ(second->GetValues().GetCurrent(26), 0);
    EXPECT_EQ(player->GetResource(LOAD_GOLD) - before, 9);
    EXPECT_EQ(Miner(miner).GetStatus(), GATHER_IDLE);
}

TEST_F(GatheringCycle, ResourceFactorScalesTheDelivery)
{
    w.world.hm().PlayerFactors().SetResourceFactor(kGatherPlayer, 150);
    CHandle* mine = w.world.Create(GUID_HOUSE, kGatherPlayer, 34, 30);
    mine->SetMatchBits(kMineBits);
    w.world.SetDefaults(GUID_WORKER, {{14, 60}, {16, walk_test::kSoldierSpeedValue}, {17, 7}, {22, 1}, {28, 100},
                                      {33, kGatherYield}});
    CHandle* miner = Worker(33, 33);
    const int32_t before = player->GetResource(LOAD_GOLD);
    miner->IssueOrder(COrder(CMessageBlock(PMSG_MINING, {mine->GetHID()})));
    for (int32_t round = 0; round < 400 && player->GetResource(LOAD_GOLD) == before; ++round)
        w.Round();
    EXPECT_EQ(player->GetResource(LOAD_GOLD) - before, 10) << "7 x 150 / 100";
}

// A delivery shows the amount booked rising from above the unit in the colour of its kind, but
// only to the player whose unit it is; another player's deliveries show nothing here.
TEST_F(GatheringCycle, TheLocalPlayersDeliveriesShowTheAmountBookedAboveTheUnit)
{
    w.world.hm().PlayerFactors().SetResourceFactor(kGatherPlayer, 150);
    w.world.SetDefaults(GUID_WORKER, {{14, 60}, {16, walk_test::kSoldierSpeedValue}, {17, 7}, {22, 1}, {28, 100},
                                      {33, kGatherYield}});
    struct Row {
        const char* name;
        int32_t localPlayer;
        bool shown;
    };
    const Row rows[] = {{"the local player's miner", kGatherPlayer, true}, {"another player's miner", 0, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        GatherFeedback feedback;
        w.hm().GetEconomy().SetFeedback(&feedback);
        w.hm().SetLocalPlayer(r.localPlayer);
        CHandle* mine = w.world.Create(GUID_HOUSE, kGatherPlayer, 34, 30);
        ASSERT_NE(mine, nullptr);
        mine->SetMatchBits(kMineBits);
        CHandle* miner = Worker(33, 33);
        const int32_t before = player->GetResource(LOAD_GOLD);
        miner->IssueOrder(COrder(CMessageBlock(PMSG_MINING, {mine->GetHID()})));
        Vector3 deliveredAt;
        for (int32_t round = 0; round < 400 && player->GetResource(LOAD_GOLD) == before; ++round) {
            w.Round();
            deliveredAt = miner->GetPosition();
        }
        ASSERT_EQ(player->GetResource(LOAD_GOLD) - before, 10);
        if (r.shown) {
            ASSERT_EQ(feedback.numbers.size(), 1u);
            EXPECT_EQ(feedback.numbers[0].number, 10) << "7 x 150 / 100, as booked";
            EXPECT_EQ(feedback.numbers[0].colour, 0xFFFF00u) << "gold";
            EXPECT_FLOAT_EQ(feedback.numbers[0].at.y, deliveredAt.y + 120.0f);
            EXPECT_LT(FlatDistance(feedback.numbers[0].at, deliveredAt), 1.0f);
        } else {
            EXPECT_TRUE(feedback.numbers.empty());
        }
        w.hm().KillHandle(miner->GetHID());
        w.hm().KillHandle(mine->GetHID());
        w.Round();
        w.hm().GetEconomy().SetFeedback(nullptr);
    }
}

// The pick in the mine, the axe and the falling tree are heard where they are, not everywhere.
TEST_F(GatheringCycle, MiningChoppingAndTheFallingTreeAreHeardWhereTheyHappen)
{
    GatherFeedback feedback;
    w.hm().GetEconomy().SetFeedback(&feedback);
    CHandle* mine = w.world.Create(GUID_HOUSE, kGatherPlayer, 40, 30);
    ASSERT_NE(mine, nullptr);
    mine->SetMatchBits(kMineBits);
    CHandle* tree = Tree(24, 36);
    CHandle* miner = Worker(36, 36);
    CHandle* cutter = Worker(26, 36);
    ASSERT_TRUE(tree && miner && cutter);
    const Vector3 treeAt = tree->GetWorldPos(tree->GetPos());
    const Vector3 mineAt = mine->GetWorldPos(mine->GetPos());
    ASSERT_TRUE(miner->IssueOrder(COrder(CMessageBlock(PMSG_MINING, {mine->GetHID()}))));
    ASSERT_TRUE(cutter->IssueOrder(COrder(CMessageBlock(PMSG_LUMBERING, {tree->GetHID()}))));
    Rounds(600);
    w.hm().GetEconomy().SetFeedback(nullptr);
    struct Row {
        const char* name;
        int32_t action;
        Vector3 near;
    };
    // A cell is 128 world units; the miner works inside the mine, the cutter beside his tree.
    const Row rows[] = {{"the pick", 108, mineAt}, {"the axe", 105, treeAt}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        int32_t heard = 0;
        for (const GatherFeedback::Sound& s : feedback.placed)
            if (s.action == r.action) {
                ++heard;
                EXPECT_EQ(s.flags, 17);
                EXPECT_LT(FlatDistance(s.at, r.near), 3.0f * 128.0f);
            }
        EXPECT_GT(heard, 0);
        EXPECT_EQ(std::count(feedback.unplaced.begin(), feedback.unplaced.end(), r.action), 0) << "heard everywhere";
    }
    int32_t falls = 0;
    for (const auto& [name, at] : feedback.events)
        if (name == "SFX_TREEFALL") {
            ++falls;
            EXPECT_LT(FlatDistance(at, treeAt), 1.0f) << "at the tree";
        }
    EXPECT_EQ(falls, 1);
}

// A cutter inside the wood stands where no region is. The tree he looks for must be reached
// from the side of his first tree that his camp is reached from, and with a full load he first
// steps one cell out on the side his keep is reached from, then goes on to the keep.
class CutterInsideTheWood : public GatheringCycle {
protected:
    void SetUp() override
    {
        GatheringCycle::SetUp();
        auto reached = std::make_unique<CReachedFromDouble>(keep);
        keepSide = reached.get();
        keep->SetProperty(PROPERTY_BUILDING, std::move(reached));
        keep->SetMatchBits(kHQForGoldAndWood);
        cutter = Worker(20, 40);
        ASSERT_NE(cutter, nullptr);
        plane = cutter->SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_NXN, {}));
        // The cutter's cell and a one-cell pocket east of it closed in; west of him the open land.
        w.BlockRect(20, 39, 22, 39);
        w.BlockRect(20, 41, 22, 41);
        w.Block(20, 40);
        w.Block(22, 40);
        open = cutter->GetPathRegion(plane, 30, 36);
        pocket = cutter->GetPathRegion(plane, 21, 40);
        keepSide->m_Reached = open;
    }
    CReachedFromDouble* keepSide = nullptr;
    CHandle* cutter = nullptr;
    int32_t plane = -1, open = -1, pocket = -1;
};

TEST_F(CutterInsideTheWood, WithAFullLoadHeStepsOutWhereHisKeepIsReachedFromAndGoesOnThere)
{
    ASSERT_EQ(cutter->GetPathRegion(plane, -1, -1), 0xFFFF) << "inside the wood";
    ASSERT_NE(pocket, open);
    auto walk = std::make_unique<CWalkDouble>(cutter, plane);
    CWalkDouble* walks = walk.get();
    cutter->SetProperty(PROPERTY_WALKING, std::move(walk));
    cutter->SetLoad(kGatherCapacity, LOAD_WOOD);
    // No tree anywhere: the cutter with his load goes to deliver it.
    cutter->IssueOrder(COrder(CMessageBlock(PMSG_LUMBERING, {-1})));
    ASSERT_EQ(walks->walks.size(), 1u);
    const COrder step = walks->walks[0];
    ASSERT_EQ(step.m_Msg.Count(), 6) << "a walk to a point";
    EXPECT_EQ(step.m_Msg.Param(0), IntToFixed(19) + 2048) << "one cell west, into the open land";
    EXPECT_EQ(step.m_Msg.Param(1), IntToFixed(40) + 2048);
    EXPECT_EQ(step.m_Msg.Param(3), DIRECTION_NONE);
    EXPECT_EQ(step.m_Msg.Param(5), 32);
    ASSERT_TRUE(step.m_SuccessMsg.has_value());
    EXPECT_EQ(step.m_SuccessMsg->Id(), PMSG_LUMBERING_DELIVER);
    ASSERT_TRUE(step.m_FaultMsg.has_value());
    EXPECT_EQ(step.m_FaultMsg->Id(), PMSG_LUMBERING_ABORT);
    // Out of the wood, the step's success sends him on to the keep it named.
    CMessageBlock arrived = *step.m_SuccessMsg;
    ASSERT_EQ(arrived.Param(0), static_cast<int32_t>(keep->GetHID()));
    cutter->SendMessage(arrived);
    ASSERT_EQ(walks->walks.size(), 2u);
    EXPECT_EQ(walks->walks[1].m_Msg.Param(0), static_cast<int32_t>(keep->GetHID()));
    EXPECT_EQ(Cutter(cutter).GetHQHID(), keep->GetHID());
    EXPECT_EQ(Load(cutter, LOAD_WOOD), kGatherCapacity) << "the load goes with him";

    // A keep reached from none of his sides: the job ends, the load stays with him.
    keepSide->m_Reached = -2;
    cutter->IssueOrder(COrder(CMessageBlock(PMSG_LUMBERING, {-1})));
    EXPECT_EQ(walks->walks.size(), 2u);
    EXPECT_EQ(Cutter(cutter).GetStatus(), GATHER_IDLE);
    EXPECT_EQ(Load(cutter, LOAD_WOOD), kGatherCapacity);
}

TEST_F(CutterInsideTheWood, HisNextTreeIsOneReachedFromTheSideOfHisTreeHisCampIsReachedFrom)
{
    // A walled glade with a tree in it, nearer to his first tree than a tree on the open land.
    w.BlockRect(40, 40, 44, 40);
    w.BlockRect(40, 44, 44, 44);
    w.BlockRect(40, 41, 40, 43);
    w.BlockRect(44, 41, 44, 43);
    CHandle* first = Tree(36, 42);
    CHandle* glade = Tree(42, 42);
    CHandle* openTree = Tree(36, 50);
    ASSERT_TRUE(first && glade && openTree);
    // Both work positions of the first tree are held: it is not free.
    for (int32_t holder : {0x7001, 0x7002}) {
        CMessageBlock reg(PMSG_TREE_REGPOS, {0, holder});
        ASSERT_GE(first->SendMessage(reg), 0);
    }
    ASSERT_EQ(cutter->GetPathRegion(plane, -1, -1), 0xFFFF);
    ASSERT_TRUE(cutter->IssueOrder(COrder(CMessageBlock(PMSG_LUMBERING, {first->GetHID()}))));
    EXPECT_EQ(Cutter(cutter).GetResourceHID(), openTree->GetHID()) << "not the tree in the glade, which is nearer";
}

TEST_F(GatheringCycle, BadOrdersEndTheJob)
{
    CHandle* enemyMine = w.world.Create(GUID_HOUSE, 2, 40, 30);
    enemyMine->SetMatchBits(kMineBits);
    struct Row {
        const char* name;
        int32_t id;
        HID target;
    };
    const Row rows[] = {
        {"mining at nothing", PMSG_MINING, 0x7FFFFF},
        {"lumbering with no tree on the map", PMSG_LUMBERING, -1},
        {"an order without its word", PMSG_MINING, HID_INVALID},
    };
    for (const Row& r : rows) {
        CHandle* u = Worker(20, 20);
        u->IssueOrder(COrder(r.target == HID_INVALID && r.id == PMSG_MINING ? CMessageBlock(r.id, {})
                                                                            : CMessageBlock(r.id, {r.target})));
        Rounds(2);
        EXPECT_EQ(Cutter(u).GetStatus(), GATHER_IDLE) << r.name;
        EXPECT_EQ(Miner(u).GetStatus(), GATHER_IDLE) << r.name;
        EXPECT_FALSE(u->HasStatus(STATUS_MINING | STATUS_LUMBERING)) << r.name;
    }
}

TEST_F(GatheringCycle, NoHeadquartersKeepsTheLoad)
{
    keep->ClearMatchBits(kHQForGoldAndWood);
    CHandle* mine = w.world.Create(GUID_HOUSE, kGatherPlayer, 34, 30);
    mine->SetMatchBits(kMineBits);
    CHandle* miner = Worker(33, 33);
    miner->IssueOrder(COrder(CMessageBlock(PMSG_MINING, {mine->GetHID()})));
    Rounds(300);
    EXPECT_EQ(Miner(miner).GetStatus(), GATHER_IDLE);
    EXPECT_EQ(Load(miner, LOAD_GOLD), kGatherCapacity) << "the unit keeps its load";
    EXPECT_FALSE(miner->HasStatus(STATUS_QUARTERED));
}

TEST_F(GatheringCycle, SaveAndLoadMidTripGoOnAlike)
{
    CHandle* tree = Tree(24, 30);
    CHandle* cutter = Worker(27, 27);
    cutter->IssueOrder(COrder(CMessageBlock(PMSG_LUMBERING, {tree->GetHID()})));
    Rounds(30);
    const std::string saved = SaveObject(Cutter(cutter));
    CPropertyLumbering copy(cutter);
    ASSERT_TRUE(LoadObject(saved, copy));
    EXPECT_EQ(SaveObject(copy), saved);
}

} // namespace
