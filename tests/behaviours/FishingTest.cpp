// A fisherman on a small flat level: it takes one fish a step from its ground and carries full
// loads to a headquarters for fish; an empty ground is tried once a step until the misses in a
// row outnumber what the fisherman carries, when it takes one fish anyway and goes home.
#include "KeepDouble.h"
#include "WalkingTestWorld.h"
#include "behaviours/gathering/PropertyFishing.h"
#include "game/Player.h"
#include "objects/MessageIds.h"

#include <gtest/gtest.h>

namespace {
using gather_test::CKeepDouble;
using walk_test::WalkingTestWorld;

constexpr int32_t kFishPlayer = 1;
// 60 per minute: one try a second.
constexpr int32_t kFishYield = 60;
// Building match code of a finished headquarters for fish.
constexpr int32_t kFishHQBits = 0x8403;
// The deposit's value the ground hands out (a gold vein's: a deposit gives from its own value
// whatever it is asked for).
constexpr int32_t kGroundValue = 26;
// The deposit's match code of a field of food: fishermen fish only there.
constexpr int32_t kFishingGroundBits = 0x0206;

class Fishing : public ::testing::Test {
protected:
    void SetUp() override
    {
        keep = w.world.Create(GUID_HOUSE, kFishPlayer, 30, 30, CREATE_COUNTS_FOR_PLAYER);
        ASSERT_NE(keep, nullptr);
        keep->SetProperty(PROPERTY_BUILDING, std::make_unique<CKeepDouble>(keep));
        keep->SetMatchBits(kFishHQBits);
        player = w.world.engine.GetPlayer(kFishPlayer);
        ASSERT_NE(player, nullptr);
    }
    CHandle* Fisherman(int32_t capacity, int32_t x, int32_t z)
    {
        w.world.SetDefaults(GUID_WORKER, {{14, 60}, {16, walk_test::kSoldierSpeedValue}, {17, capacity}, {22, 1},
                                          {28, 100}, {31, kFishYield}});
        CHandle* u = w.world.Create(GUID_WORKER, kFishPlayer, x, z);
        if (!u)
            return nullptr;
        // A fisherman answers to no worker pool: its worker behaviour keeps whatever job it has.
        w.world.Record(u, PROPERTY_BOND_SLAVE);
        auto job = std::make_unique<CPropertyFishing>(u);
        job->SetPropertyId(PROPERTY_FISHING);
        job->Init(nullptr, kFishPlayer, true);
        u->SetProperty(PROPERTY_FISHING, std::move(job));
        // Switched on by the next tick, as a behaviour the object gains in play.
        u->RequestPropertyEnable(PROPERTY_FISHING, true);
        w.Round();
        return u;
    }
    CHandle* Ground(int32_t fish, int32_t x, int32_t z)
    {
        CHandle* g = w.world.Create(GUID_GOLD, HANDLE_LIST_NEUTRAL, x, z);
        if (g)
            g->SetMatchBits(kFishingGroundBits);
        if (g && fish > 0) {
            g->GetValues().AddModifier(kGroundValue, fish, false, 1);
            g->GetValues().Fill(kGroundValue);
        }
        return g;
    }
    static CPropertyFishing& Job(CHandle* u) { return *static_cast<CPropertyFishing*>(u->GetProperty(PROPERTY_FISHING)); }
    static int32_t Food(const CHandle* u)
    {
        int32_t amount = 0, kind = -1;
        u->GetLoad(amount, kind);
        return kind == LOAD_FOOD ? amount : 0;
    }

    WalkingTestWorld w;
    CHandle* keep = nullptr;
    CPlayer* player = nullptr;
};

TEST_F(Fishing, FullLoadsFromTheGroundGoToTheHeadquarters)
{
    CHandle* ground = Ground(12, 40, 36);
    ASSERT_NE(ground, nullptr);
    ASSERT_EQ(ground->GetValues().GetCurrent(kGroundValue), 12);
    CHandle* fisher = Fisherman(5, 36, 36);
    const int32_t before = player->GetResource(LOAD_FOOD);
    ASSERT_TRUE(fisher->IssueOrder(COrder(CMessageBlock(PMSG_FISHING, {ground->GetHID()}))));
    EXPECT_TRUE(fisher->HasStatus(STATUS_MINING)) << "the fisherman raises the miner's bit";
    bool fished = false;
    for (int32_t round = 0; round < 600 && player->GetResource(LOAD_FOOD) - before < 10; ++round) {
        w.Round();
        fished |= Job(fisher).GetStatus() == CPropertyFishing::FISHING;
    }
    EXPECT_TRUE(fished);
    EXPECT_EQ(player->GetResource(LOAD_FOOD) - before, 10) << "two loads of five";
    EXPECT_EQ(ground->GetValues().GetCurrent(kGroundValue) + Food(fisher), 2) << "what was not delivered";
}

TEST_F(Fishing, AnEmptyGroundGivesOneFishAfterMoreMissesThanTheFishermanCarries)
{
    struct Row {
        const char* name;
        int32_t capacity;
        int32_t fish;
        int32_t delivered;  // the first delivery
    };
    const Row rows[] = {
        {"capacity 5, nothing there: six misses, then one fish", 5, 0, 1},
        {"capacity 5, two fish: then six misses and one more", 5, 2, 3},
        {"capacity 1, nothing there: two misses, then one fish", 1, 0, 1},
    };
    int32_t z = 20;
    for (const Row& r : rows) {
        z += 6;
        CHandle* ground = Ground(r.fish, 44, z);
        CHandle* fisher = Fisherman(r.capacity, 40, z);
        const int32_t before = player->GetResource(LOAD_FOOD);
        fisher->IssueOrder(COrder(CMessageBlock(PMSG_FISHING, {ground->GetHID()})));
        int32_t mostMisses = 0;
        for (int32_t round = 0; round < 900 && player->GetResource(LOAD_FOOD) == before; ++round) {
            w.Round();
            mostMisses = std::max(mostMisses, Job(fisher).GetMisses());
        }
        EXPECT_EQ(player->GetResource(LOAD_FOOD) - before, r.delivered) << r.name;
        EXPECT_EQ(mostMisses, r.capacity) << r.name << ": the last miss takes the fish and starts counting anew";
        fisher->SendMessage(CMessageBlock(PMSG_FISHING_ABORT, {}));
    }
}

TEST_F(Fishing, AGroundThatIsGoneEndsTheJob)
{
    CHandle* fisher = Fisherman(5, 36, 36);
    fisher->IssueOrder(COrder(CMessageBlock(PMSG_FISHING, {0x7FFFFF})));
    w.Round();
    EXPECT_EQ(Job(fisher).GetStatus(), GATHER_IDLE);
    EXPECT_FALSE(fisher->HasStatus(STATUS_MINING));
}

TEST_F(Fishing, SaveAndLoadMidTripGoOnAlike)
{
    CHandle* ground = Ground(12, 40, 36);
    CHandle* fisher = Fisherman(5, 36, 36);
    fisher->IssueOrder(COrder(CMessageBlock(PMSG_FISHING, {ground->GetHID()})));
    for (int32_t i = 0; i < 40; ++i)
        w.Round();
    const std::string saved = SaveObject(Job(fisher));
    CPropertyFishing copy(fisher);
    ASSERT_TRUE(LoadObject(saved, copy));
    EXPECT_EQ(SaveObject(copy), saved);
    EXPECT_NE(saved.find("m_FishingAnim"), std::string::npos);
}

} // namespace
