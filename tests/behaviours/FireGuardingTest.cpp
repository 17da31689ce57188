// Fire guards on a small flat level: the guard fills its bucket at its player's well, walks to
// the burning house and throws the water; the delivery lowers the fire by the player's fire
// values (efficiency, douseability) as the rows compute by hand.
#include "WalkingTestWorld.h"
#include "behaviours/buildings/PropertyBuilding.h"
#include "behaviours/gathering/PropertyFireGuarding.h"
#include "game/GameFeedback.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MessageIds.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {
using walk_test::WalkingTestWorld;

// The three constants belong together: SetUp gives this type its values, and Guard() creates every
// guard from it for kGuardPlayer.
constexpr GUID GUID_FIRE_GUARD = 5107;
constexpr int32_t kGuardPlayer = 1;
// SetUp writes this into the guard type's value 17, and the first test compares the carried load
// with it. The rows' expected numbers are worked out for 20, so a change here means working them
// out again.
constexpr int32_t kBucket = 20;
// Fire values by index: efficiency, douseability.
constexpr int32_t kEfficiency = 1, kDouseability = 2, kBackdraftThreshold = 6;
// Match codes: a well (building bits 0x200004), a burnable and burning object (own 0x200000, 0x4000).
constexpr int32_t kWellBits = 0x20000403;
// The test without a fire uses 0x2000FF for its cold building, which is this value less 0x4000, so
// burning is the only difference between the two.
constexpr int32_t kBurningBits = 0x2040FF;

// Answers the question for a lot region with 0 before the real behaviour sees it; every other
// message takes the normal way through CPropertyBuilding.
class CBuildingDouble : public CPropertyBuilding {
public:
    using CPropertyBuilding::CPropertyBuilding;
    int32_t HandleMessage(CMessageBlock& msg) override
    {
        return msg.Id() == PMSG_BUILDING_FINDLOTREGION ? 0 : CPropertyBuilding::HandleMessage(msg);
    }
};

// The numbers the deliveries show, with their colours.
struct ShownNumbers : IGameFeedback {
    // Keeps number and colour in the order they arrive and drops the position, so one delivery can
    // be told from two by the size of the list.
    void ShowWorldNumber(int32_t number, uint32_t colour, const Vector3&) override { shown.emplace_back(number, colour); }
    std::vector<std::pair<int32_t, uint32_t>> shown;
};

// Each test gets a fresh fixture and so a fresh world; the rows inside one test share it and have
// to clear up after themselves.
class FireGuarding : public ::testing::Test {
protected:
    void SetUp() override
    {
        w.world.SetDefaults(GUID_FIRE_GUARD,
                            {{14, 60}, {16, walk_test::kSoldierSpeedValue}, {17, kBucket}, {22, 1}, {28, 100}});
        // No fire of its own growth or decay: only the water changes it.
        for (int32_t i = 0; i < FIRE_SETTING_COUNT; ++i)
            w.hm().Fire().SetFireSetting(kGuardPlayer, i, 0);
        // Has to follow the loop, which sets every fire value to 0, this one included. Efficiency
        // and douseability stay 0 until a test sets them.
        w.hm().Fire().SetFireSetting(kGuardPlayer, kBackdraftThreshold, 100);
    }
    CHandle* Building(int32_t x, int32_t z, int32_t bits)
    {
        CHandle* b = w.world.Create(GUID_HOUSE, kGuardPlayer, x, z, CREATE_COUNTS_FOR_PLAYER);
        if (b) {
            // The double takes the place of the building behaviour, and the match bits that make
            // the house a well or a fire are set on the handle afterwards.
            b->SetProperty(PROPERTY_BUILDING, std::make_unique<CBuildingDouble>(b));
            b->SetMatchBits(bits);
        }
        return b;
    }
    CHandle* Guard(int32_t x, int32_t z) { return w.world.Create(GUID_FIRE_GUARD, kGuardPlayer, x, z); }
    // The cast is unchecked and the result is dereferenced, so pass only a unit that has the fire
    // guarding behaviour, such as one made by Guard().
    static CPropertyFireGuarding& Job(CHandle* u)
    {
        return *static_cast<CPropertyFireGuarding*>(u->GetProperty(PROPERTY_FIRE_GUARDING));
    }

    WalkingTestWorld w;
};

TEST_F(FireGuarding, ABucketOfWaterLowersTheFireByThePlayersFireValues)
{
    // The fire value is the one before the delivery, `after` the one left by a single delivery,
    // and `shown` the water that counted, not the fire it put out.
    struct Row {
        const char* name;
        int32_t efficiency, douseability, fire;
        int32_t after, shown;
    };
    // Divisions drop the remainder: 70 x 5 / 100 is 3.5 and counts as 3, so 80 becomes 77. In the
    // last row (300 - 50) x 20 / 100 = 50 takes the whole fire of 50.
    const Row rows[] = {
        {"20 water / 4 = 5; (150 - 80) x 5 / 100 = 3", 4, 150, 80, 77, 5},
        {"efficiency 0 counts the water undivided: (150 - 80) x 20 / 100 = 14", 0, 150, 80, 66, 20},
        {"never below no fire", 1, 300, 50, 0, 20},
    };
    w.hm().SetLocalPlayer(kGuardPlayer);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ShownNumbers numbers;
        w.hm().GetEconomy().SetFeedback(&numbers);
        w.hm().Fire().SetFireSetting(kGuardPlayer, kEfficiency, r.efficiency);
        w.hm().Fire().SetFireSetting(kGuardPlayer, kDouseability, r.douseability);
        CHandle* well = Building(24, 30, kWellBits);
        CHandle* house = Building(36, 30, kBurningBits);
        ASSERT_NE(well, nullptr);
        ASSERT_NE(house, nullptr);
        house->SetFireStatus(r.fire);
        ASSERT_EQ(house->GetFireStatus(), r.fire);
        CHandle* guard = Guard(30, 34);
        // The order names only the house. The guard has to find the well by itself, and does so
        // while taking the order, as no round is played before the checks.
        ASSERT_TRUE(guard->IssueOrder(COrder(CMessageBlock(PMSG_FIREGUARDING, {house->GetHID()}))));
        EXPECT_NE(Job(guard).GetResourceHID(), HID_INVALID) << "off to the well first";
        EXPECT_EQ(Job(guard).GetResourceHID(), well->GetHID());
        // Latched, because the water is gone again once it is thrown; looking at the load after
        // the loop would come too late.
        bool filled = false;
        int32_t round = 0;
        // Stops in the first round that changes the fire, so `after` is the work of one bucket.
        // The limit of 600 turns a guard who never arrives into a failed check instead of an
        // endless loop.
        for (; round < 600 && house->GetFireStatus() == r.fire; ++round) {
            w.Round();
            int32_t load = 0, kind = -1;
            guard->GetLoad(load, kind);
            filled |= kind == LOAD_WATER && load == kBucket;
        }
        EXPECT_TRUE(filled);
        EXPECT_EQ(house->GetFireStatus(), r.after);
        // `numbers` lives for one row only, so the economy must let go of it before the row ends.
        w.hm().GetEconomy().SetFeedback(nullptr);
        ASSERT_EQ(numbers.shown.size(), 1u) << "the guard shows the water it threw";
        EXPECT_EQ(numbers.shown[0].first, r.shown);
        EXPECT_EQ(numbers.shown[0].second, 0x00FFFFu);
        // The next row builds on the same cells, so this row's objects are removed and one more
        // round is played first.
        w.hm().KillHandle(guard->GetHID());
        w.hm().KillHandle(house->GetHID());
        w.hm().KillHandle(well->GetHID());
        w.Round();
    }
}

TEST_F(FireGuarding, AGuardWithWaterGoesStraightToTheFire)
{
    w.hm().Fire().SetFireSetting(kGuardPlayer, kEfficiency, 1);
    w.hm().Fire().SetFireSetting(kGuardPlayer, kDouseability, 100);
    CHandle* house = Building(36, 30, kBurningBits);
    house->SetFireStatus(50);
    w.Round();
    CHandle* guard = Guard(30, 34);
    // Five of twenty: a partly filled bucket is enough to spare the way to the well.
    guard->SetLoad(5, LOAD_WATER);
    guard->IssueOrder(COrder(CMessageBlock(PMSG_FIREGUARDING, {house->GetHID()})));
    // Checked straight after the order, without a round, so both walking to the house and already
    // delivering are accepted.
    EXPECT_TRUE(Job(guard).GetStatus() == GATHER_TO_HQ || Job(guard).GetStatus() == GATHER_DELIVERING) << "no well needed";
    EXPECT_EQ(Job(guard).GetResourceHID(), HID_INVALID);
    EXPECT_EQ(Job(guard).GetHQHID(), house->GetHID());
}

TEST_F(FireGuarding, WithoutAWellOrAFireTheGuardStops)
{
    CHandle* house = Building(36, 30, kBurningBits);
    house->SetFireStatus(50);
    CHandle* guard = Guard(30, 34);
    guard->IssueOrder(COrder(CMessageBlock(PMSG_FIREGUARDING, {house->GetHID()})));
    EXPECT_EQ(Job(guard).GetStatus(), GATHER_IDLE) << "no well";
    EXPECT_FALSE(guard->HasStatus(0x8));

    // From here on there is a well, and the second guard comes with a full bucket, so only the
    // choice of the building is tested.
    Building(24, 30, kWellBits);
    CHandle* cold = Building(40, 40, 0x2000FF);
    w.Round();
    CHandle* second = Guard(30, 36);
    second->SetLoad(kBucket, LOAD_WATER);
    second->IssueOrder(COrder(CMessageBlock(PMSG_FIREGUARDING, {cold->GetHID()})));
    EXPECT_EQ(Job(second).GetHQHID(), house->GetHID()) << "a building that does not burn: the nearest one that does";
}

// The worker pool sends a fire guard to its well (the job's workplace): the guard fills its
// bucket there and carries it to the burning house, having taken the well for the water and
// not for a building to save.
TEST_F(FireGuarding, AGuardSentToTheWellByThePoolCarriesTheWaterToTheFire)
{
    // With these values a full bucket takes (100 - 50) x 20 / 100 = 10 from the fire of 50; the
    // test only asks that it goes down.
    w.hm().Fire().SetFireSetting(kGuardPlayer, kEfficiency, 1);
    w.hm().Fire().SetFireSetting(kGuardPlayer, kDouseability, 100);
    CHandle* well = Building(24, 30, kWellBits);
    CHandle* house = Building(36, 30, kBurningBits);
    house->SetFireStatus(50);
    w.Round();
    CHandle* guard = Guard(30, 34);
    ASSERT_TRUE(guard->IssueOrder(COrder(CMessageBlock(PMSG_FIREGUARDING, {well->GetHID()}))));
    EXPECT_EQ(Job(guard).GetResourceHID(), well->GetHID());
    HID walkedTo = HID_INVALID;
    for (int32_t round = 0; round < 600 && house->GetFireStatus() == 50; ++round) {
        w.Round();
        // Keeps the last valid target, since the job may have dropped it by the time the loop
        // ends.
        if (!IsNoHID(Job(guard).GetHQHID()))
            walkedTo = Job(guard).GetHQHID();
    }
    EXPECT_EQ(walkedTo, house->GetHID());
    EXPECT_LT(house->GetFireStatus(), 50);
    const std::string saved = SaveObject(Job(guard));
    // Without this check the next one would also pass if the member were not saved at all.
    ASSERT_NE(saved.find("<m_SaveBuildingHID>"), std::string::npos);
    EXPECT_EQ(saved.find("<m_SaveBuildingHID>" + std::to_string(well->GetHID()) + "</>"), std::string::npos)
        << "the well is not the building to save";
}

TEST_F(FireGuarding, SaveAndLoadMidTripGoOnAlike)
{
    Building(24, 30, kWellBits);
    CHandle* house = Building(36, 30, kBurningBits);
    house->SetFireStatus(50);
    CHandle* guard = Guard(30, 34);
    guard->IssueOrder(COrder(CMessageBlock(PMSG_FIREGUARDING, {house->GetHID()})));
    for (int32_t i = 0; i < 20; ++i)
        w.Round();
    const std::string saved = SaveObject(Job(guard));
    // The copy is never installed in the guard; it only has to load the text and save the same
    // text again, twenty rounds into the trip.
    CPropertyFireGuarding copy(guard);
    ASSERT_TRUE(LoadObject(saved, copy));
    EXPECT_EQ(SaveObject(copy), saved);
    EXPECT_NE(saved.find("<m_SaveBuildingHID>"), std::string::npos);
}

} // namespace
