// Farmers on a small flat level: a farm hands out its four places at the edge of the field,
// farmers stand on them facing the farm (or work inside when every place is taken), fill their
// loads at the yield's pace and carry the food to the keep; bad orders are refused and a burnt
// farm ends the work.
#include "KeepDouble.h"
#include "WalkingTestWorld.h"
#include "behaviours/buildings/PropertyBuilding.h"
#include "behaviours/gathering/PropertyHarvesting.h"
#include "engine/models/ModelGeometry.h"
#include "game/Player.h"
#include "objects/MessageIds.h"
#include "support/HandleProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

namespace {
using gather_test::CKeepDouble;
using walk_test::WalkingTestWorld;

// The player who owns the keep, the farmers and, unless a test says otherwise, the farms.
constexpr int32_t kFarmPlayer = 1;
// Given to the workers as a default value. The delivery checks count in multiples of it.
constexpr int32_t kFarmerCapacity = 4;
// 60 per minute at morale 50: one food a second.
constexpr int32_t kFarmYield = 60;
// Building match codes: a farm, a finished headquarters for food.
constexpr int32_t kFarmBits = 0x0203;
// Set on a plain house in SetUp, which makes it the keep the farmers carry their food to.
constexpr int32_t kFoodHQBits = 0x2403;
// The four places of the test farm: two cells out from its centre on each side (world units).
constexpr float kPlaceOut = 2.0f * kTestTile;

// A farm model: nothing but the four dummies at the field's edge.
std::unique_ptr<ModelGeometry> FarmModel()
{
    auto model = std::make_unique<ModelGeometry>();
    // The order here is the order of the places: the names count from farmer01, the messages from
    // 0, so farmer01 is place 0.
    const float at[4][2] = {{kPlaceOut, 0}, {0, kPlaceOut}, {-kPlaceOut, 0}, {0, -kPlaceOut}};
    for (int32_t i = 0; i < 4; ++i) {
        SubObject dummy;
        dummy.m_Type = SUBOBJECT_DUMMY;
        dummy.m_Name = "farmer0" + std::to_string(i + 1);
        dummy.m_Position = CVector3(at[i][0], 0.0f, at[i][1]);
        model->m_SubObjects.push_back(dummy);
    }
    return model;
}

// Each test gets a fresh level with a keep for player 1. Farm and Farmer add what a test needs,
// while Harvester, Food and Place read back the state of the work.
class Harvesting : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The worker's values are set per type, before the first worker is created. Speed is that
        // of the walking tests' soldiers, and the farm yield is part of the worker's values, not
        // of the farm's.
        w.world.SetDefaults(GUID_WORKER, {{14, 60}, {16, walk_test::kSoldierSpeedValue}, {17, kFarmerCapacity}, {18, 40},
                                          {22, 1}, {28, 100}, {31, kFarmYield}});
        keep = w.world.Create(GUID_HOUSE, kFarmPlayer, 30, 30, CREATE_COUNTS_FOR_PLAYER);
        ASSERT_NE(keep, nullptr);
        // The double takes the place of the house's own building behaviour; the match bits below
        // then mark the house as a headquarters for food.
        keep->SetProperty(PROPERTY_BUILDING, std::make_unique<CKeepDouble>(keep));
        keep->SetMatchBits(kFoodHQBits);
        player = w.world.engine.GetPlayer(kFarmPlayer);
        ASSERT_NE(player, nullptr);
    }
    // A farm is a house with farm bits. Without places it gets no model from here, so it has no
    // dummies for farmers to stand on. Another list makes it a stranger's farm.
    CHandle* Farm(int32_t x, int32_t z, int32_t list = kFarmPlayer, bool withPlaces = true)
    {
        CHandle* farm = w.world.Create(GUID_HOUSE, list, x, z, CREATE_COUNTS_FOR_PLAYER);
        if (!farm)
            return nullptr;
        farm->SetMatchBits(kFarmBits);
        if (withPlaces)
            farm->SetGeometry(model.get());
        return farm;
    }
    // A worker whose worker behaviour keeps the job it has (the pool's choices stay out).
    CHandle* Farmer(int32_t x, int32_t z)
    {
        CHandle* u = w.world.Create(GUID_WORKER, kFarmPlayer, x, z);
        if (u)
            w.world.Record(u, PROPERTY_BOND_SLAVE);
        return u;
    }
    // The cast is unchecked, so this is for workers, which have the harvesting behaviour.
    static CPropertyHarvesting& Harvester(CHandle* u)
    {
        return *static_cast<CPropertyHarvesting*>(u->GetProperty(PROPERTY_HARVESTING));
    }
    // A load of another kind counts as no food, so callers need not look at the kind themselves.
    static int32_t Food(const CHandle* u)
    {
        int32_t amount = 0, kind = -1;
        u->GetLoad(amount, kind);
        return kind == LOAD_FOOD ? amount : 0;
    }
    // The map position of a farm place, {x, z} in cells; false when the farm has none.
    static bool Place(CHandle* farm, int32_t slot, double& x, double& z)
    {
        // The answer is written into this block: x comes back in parameter 1 and z in parameter 3,
        // in units of 4096 to a cell. It needs a name here because it is read after sending.
        CMessageBlock ask(PMSG_BUILDING_GETHARVESTINGPOS, {slot, -1, -1, -1});
        if (farm->SendMessage(ask) != 0)
            return false;
        x = ask.Param(1) / 4096.0;
        z = ask.Param(3) / 4096.0;
        return true;
    }
    void Rounds(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            w.Round();
    }

    // The farms are given a plain pointer to this model. It is declared before the world, so it is
    // destroyed after it and outlives the farms.
    std::unique_ptr<ModelGeometry> model = FarmModel();
    WalkingTestWorld w;
    CHandle* keep = nullptr;
    CPlayer* player = nullptr;
};

// Walks one farm through asking for, taking, handing over and leaving its places. A place number
// of -1 asks for the next in turn, -2 for the first free one, and 0 to 3 for that very place.
TEST_F(Harvesting, AFarmHandsOutItsFourPlacesInTurnAndKeepsThemForTheirHolders)
{
    CHandle* farm = Farm(40, 40);
    ASSERT_NE(farm, nullptr);
    enum Op { FREE, REG, UNREG, REPLACE };
    struct Row {
        const char* name;
        // For REPLACE the slot column carries the HID of the new holder, not a place.
        Op op;
        int32_t hid;
        int32_t slot;
        int32_t answer;
    };
    // The rows share one farm and build on each other, so their order matters. Asking reserves
    // nothing: after the answers 0, 1 and 3 the first free place is still 0. Only a registration
    // holds a place, and leaving answers with the place given up.
    const Row rows[] = {
        {"in turn starts at the first place", FREE, 100, -1, 0},
        {"in turn moves on", FREE, 100, -1, 1},
        {"a named free place", FREE, 100, 3, 3},
        {"the first free place", FREE, 100, -2, 0},
        {"register on place 0", REG, 100, 0, 0},
        {"place 0 is its holder's", FREE, 100, 0, 0},
        {"but nobody else's", FREE, 200, 0, -1},
        {"the first free place skips it", FREE, 200, -2, 1},
        {"another registers on place 0", REG, 200, 0, -1},
        {"its holder again", REG, 100, 0, 0},
        {"places outside 0..3", REG, 200, 4, -1},
        {"queried outside 0..3", FREE, 200, 7, -1},
        {"negative other than -1, -2", FREE, 200, -3, -1},
        {"register 200 on place 2", REG, 200, 2, 2},
        {"200 becomes 300", REPLACE, 200, 300, 0},
        {"300 holds place 2", FREE, 300, 2, 2},
        {"200 holds nothing", UNREG, 200, 0, -1},
        {"-1 names no farmer", UNREG, -1, 0, -1},
        {"300 leaves place 2", UNREG, 300, 0, 2},
        {"100 leaves place 0", UNREG, 100, 0, 0},
        {"and nothing more", UNREG, 100, 0, -1},
    };
    for (const Row& r : rows) {
        int32_t answer = 0;
        switch (r.op) {
        case FREE: answer = farm->SendMessage(CMessageBlock(PMSG_BUILDING_IS_HARVESTINGPOS_FREE, {r.hid, r.slot})); break;
        case REG: answer = farm->SendMessage(CMessageBlock(PMSG_BUILDING_REG_HARVESTINGPOS_HANDLE, {r.hid, r.slot})); break;
        case UNREG: answer = farm->SendMessage(CMessageBlock(PMSG_BUILDING_UNREG_HARVESTINGPOS_HANDLE, {r.hid})); break;
        case REPLACE: answer = farm->SendMessage(CMessageBlock(PMSG_BUILDING_REPLACEHARVESTER, {r.hid, r.slot})); break;
        }
        EXPECT_EQ(answer, r.answer) << r.name;
    }
    // Four places held by others: the turn goes round once and finds none.
    for (int32_t i = 0; i < 4; ++i)
        ASSERT_EQ(farm->SendMessage(CMessageBlock(PMSG_BUILDING_REG_HARVESTINGPOS_HANDLE, {400 + i, i})), i);
    // The number 999 belongs to no farmer; the tests use it to ask as a stranger.
    EXPECT_EQ(farm->SendMessage(CMessageBlock(PMSG_BUILDING_IS_HARVESTINGPOS_FREE, {999, -1})), -1);
    // The places lie where the model's dummies are; a farm without them answers -1.
    double x = 0, z = 0;
    ASSERT_TRUE(Place(farm, 0, x, z));
    // The farm in cell 40, 40 has its centre at 40.5, 40.5. Just the distance is checked, so the
    // test does not depend on how the building is turned.
    EXPECT_NEAR(std::hypot(x - 40.5, z - 40.5), 2.0, 0.01);
    // Place 4 is one past the last, which is refused like a farm without dummies.
    EXPECT_FALSE(Place(farm, 4, x, z));
    EXPECT_FALSE(Place(Farm(20, 50, kFarmPlayer, false), 0, x, z));
}

// One farmer more than there are places forces the case of working inside. First the positions are
// checked at a moment when all five work, then the food is followed over many rounds.
TEST_F(Harvesting, FiveFarmersTakeTheFourPlacesAndOneWorksInsideAndAllBringFood)
{
    CHandle* farm = Farm(40, 40);
    ASSERT_NE(farm, nullptr);
    std::vector<CHandle*> farmers;
    for (int32_t i = 0; i < 5; ++i)
        farmers.push_back(Farmer(33 + i, 34));
    const int32_t before = player->GetResource(LOAD_FOOD);
    for (CHandle* f : farmers)
        ASSERT_TRUE(f->IssueOrder(COrder(CMessageBlock(PMSG_HARVESTING, {farm->GetHID()}))));
    // Until all five work: four on their places facing the farm, one inside.
    bool allWork = false;
    for (int32_t round = 0; round < 300 && !allWork; ++round) {
        w.Round();
        allWork = true;
        // All five must be at work in the same round, as the checks below look at that one moment.
        for (CHandle* f : farmers)
            allWork &= Harvester(f).GetStatus() == CPropertyHarvesting::HARVESTING;
    }
    ASSERT_TRUE(allWork);
    std::set<int32_t> places;
    int32_t inside = 0;
    for (CHandle* f : farmers) {
        // No place means that the farmer works inside, where neither position nor facing can be
        // compared, so his checks end with the continue.
        const int32_t slot = Harvester(f).GetHarvestingPos();
        if (slot == -1) {
            EXPECT_TRUE(f->HasStatus(STATUS_QUARTERED));
            EXPECT_EQ(HandleProbe(*f).m_QuarterParent, farm->GetHID());
            ++inside;
            continue;
        }
        places.insert(slot);
        double x = 0, z = 0;
        ASSERT_TRUE(Place(farm, slot, x, z));
        EXPECT_NEAR(f->GetPosX() / 4096.0, x, 0.01) << "on its place";
        EXPECT_NEAR(f->GetPosZ() / 4096.0, z, 0.01) << "on its place";
        // The angle from the place to the farm's centre, in degrees as the facing is.
        const double towards = std::atan2(40.5 - z, 40.5 - x) * 180.0 / std::numbers::pi;
        const double facing = f->GetAbsoluteDirection() / 4096.0;
        // The remainder folds the difference into -180 to 180, so a facing of 359.5 against 0.5
        // counts as one degree and not as 359.
        EXPECT_NEAR(std::remainder(facing - towards, 360.0), 0.0, 1.5) << "facing the farm from place " << slot;
        EXPECT_TRUE(f->HasStatus(STATUS_HARVESTING));
    }
    // The places are collected in a set, so two farmers on the same one would leave fewer than
    // four.
    EXPECT_EQ(places.size(), 4u);
    EXPECT_EQ(inside, 1);

    // Loads of four, one food a second; every delivery books a full load.
    int32_t deliveries = 0, last = before;
    for (int32_t round = 0; round < 900; ++round) {
        w.Round();
        const int32_t now = player->GetResource(LOAD_FOOD);
        if (now != last) {
            EXPECT_EQ((now - last) % kFarmerCapacity, 0) << "full loads only";
            // Two farmers may deliver in the same round: a rise of 8 is then counted as two
            // deliveries.
            deliveries += (now - last) / kFarmerCapacity;
            last = now;
        }
    }
    EXPECT_GE(deliveries, 5) << "every farmer delivered";
    // The farmers keep their places while they carry the food away.
    for (int32_t slot = 0; slot < 4; ++slot)
        EXPECT_EQ(farm->SendMessage(CMessageBlock(PMSG_BUILDING_IS_HARVESTINGPOS_FREE, {999, slot})), -1) << slot;
}

TEST_F(Harvesting, ABurntFarmEndsTheWorkAndTheFoodGatheredStays)
{
    CHandle* farm = Farm(40, 40);
    CHandle* farmer = Farmer(36, 40);
    farmer->IssueOrder(COrder(CMessageBlock(PMSG_HARVESTING, {farm->GetHID()})));
    // Stops at the first round with two units, half a load, so the farm burns in the middle of the
    // work and not on the way to the keep.
    for (int32_t round = 0; round < 300 && Food(farmer) < 2; ++round)
        w.Round();
    ASSERT_EQ(Food(farmer), 2);
    farm->SetStatus(STATUS_DIED, true);
    // The next harvest step finds the farm burnt down.
    farmer->SendMessage(CMessageBlock(PMSG_HARVESTING_STEP, {}));
    EXPECT_EQ(Harvester(farmer).GetStatus(), GATHER_IDLE);
    EXPECT_EQ(Food(farmer), 2) << "the load stays in the farmer's hands";
    EXPECT_FALSE(farmer->HasStatus(STATUS_HARVESTING | STATUS_QUARTERED));
    // A stranger asks for the first free place and gets 0.
    EXPECT_EQ(farm->SendMessage(CMessageBlock(PMSG_BUILDING_IS_HARVESTINGPOS_FREE, {999, -2})), 0) << "its place is free";
}

// Covers a farm of another player, an own building without farm bits and two targets that lead to
// no object. The farmer must stay idle in each case.
TEST_F(Harvesting, OrdersAtWhatIsNoFarmOfTheFarmersOwnAreRefused)
{
    CHandle* enemyFarm = Farm(40, 40, 2);
    CHandle* house = w.world.Create(GUID_HOUSE, kFarmPlayer, 20, 40);
    struct Row {
        const char* name;
        HID target;
    };
    const Row rows[] = {
        {"an enemy's farm", enemyFarm->GetHID()},
        {"a house that is no farm", house->GetHID()},
        {"no object", 0x7FFFFF},
        {"nothing named", HID_INVALID},
    };
    for (const Row& r : rows) {
        // A fresh farmer for each row keeps an earlier order from colouring the result.
        CHandle* farmer = Farmer(36, 36);
        farmer->IssueOrder(COrder(CMessageBlock(PMSG_HARVESTING, {r.target})));
        // Two rounds give a wrongly accepted order the time to show itself.
        Rounds(2);
        EXPECT_EQ(Harvester(farmer).GetStatus(), GATHER_IDLE) << r.name;
        EXPECT_FALSE(farmer->HasStatus(STATUS_HARVESTING)) << r.name;
    }
    EXPECT_EQ(enemyFarm->SendMessage(CMessageBlock(PMSG_BUILDING_IS_HARVESTINGPOS_FREE, {999, -2})), 0)
        << "no stranger holds a place on it";
}

TEST_F(Harvesting, AFarmWithoutPlacesTakesItsFarmersInside)
{
    CHandle* farm = Farm(40, 40, kFarmPlayer, false);
    CHandle* farmer = Farmer(36, 40);
    const int32_t before = player->GetResource(LOAD_FOOD);
    farmer->IssueOrder(COrder(CMessageBlock(PMSG_HARVESTING, {farm->GetHID()})));
    bool inside = false;
    // Ends with the first delivery, or after 600 rounds if none comes.
    for (int32_t round = 0; round < 600 && player->GetResource(LOAD_FOOD) == before; ++round) {
        w.Round();
        // Remembered once seen, because the farmer has left the farm again by the time the food
        // arrives.
        inside |= farmer->HasStatus(STATUS_QUARTERED) && HandleProbe(*farmer).m_QuarterParent == farm->GetHID();
    }
    EXPECT_TRUE(inside);
    EXPECT_EQ(Harvester(farmer).GetHarvestingPos(), -1);
    // The loop stopped at the first change, so this is one single load of 4.
    EXPECT_EQ(player->GetResource(LOAD_FOOD) - before, kFarmerCapacity);
}

// The farm knows its farmers by HID, so a change has to be passed on or the place would stay with
// a number nobody has.
TEST_F(Harvesting, AFarmerWhoseHIDChangesKeepsItsPlace)
{
    CHandle* farm = Farm(40, 40);
    CHandle* farmer = Farmer(36, 40);
    farmer->IssueOrder(COrder(CMessageBlock(PMSG_HARVESTING, {farm->GetHID()})));
    for (int32_t round = 0; round < 300 && Harvester(farmer).GetStatus() != CPropertyHarvesting::HARVESTING; ++round)
        w.Round();
    const int32_t slot = Harvester(farmer).GetHarvestingPos();
    ASSERT_NE(slot, -1);
    const HID newHid = farmer->GetHID() + 1;
    // Called directly with a made-up new HID. The handle keeps its old one, which is why the last
    // check can use it as the number that has lost the place.
    Harvester(farmer).OnOwnerChange(farmer->GetHID(), newHid);
    EXPECT_EQ(farm->SendMessage(CMessageBlock(PMSG_BUILDING_IS_HARVESTINGPOS_FREE, {newHid, slot})), slot);
    EXPECT_EQ(farm->SendMessage(CMessageBlock(PMSG_BUILDING_IS_HARVESTINGPOS_FREE, {farmer->GetHID(), slot})), -1);
}

// The query answers 1 when it finds work and writes the distance into parameter 0 and the farm's
// HID into parameter 1. Each query gets a new block because of that.
TEST_F(Harvesting, TheWorkQueryNamesTheNearestOwnFarmWithAFreePlace)
{
    CHandle* farmer = Farmer(36, 40);
    CMessageBlock none(PMSG_HARVESTING_FIND_WORK, {-1, 0});
    EXPECT_EQ(farmer->SendMessage(none), 0) << "no farm";
    CHandle* near = Farm(40, 40);
    Farm(44, 48);
    // The other player's farm is the nearest of the three: from 36, 40 it lies about 2.8 cells
    // away, the own one 4. That it is not named shows that ownership counts before distance.
    Farm(38, 42, 2);
    CMessageBlock ask(PMSG_HARVESTING_FIND_WORK, {-1, 0});
    EXPECT_EQ(farmer->SendMessage(ask), 1);
    EXPECT_EQ(ask.Param(1), near->GetHID());
    EXPECT_EQ(ask.Param(0), near->GetDistanceToHandle(*farmer));
    // Filling the four places with made-up HIDs makes the farm full without any farmer walking
    // there.
    for (int32_t i = 0; i < 4; ++i)
        near->SendMessage(CMessageBlock(PMSG_BUILDING_REG_HARVESTINGPOS_HANDLE, {400 + i, i}));
    CHandle* far = w.world.Create(GUID_WORKER, kFarmPlayer, 5, 5);
    CMessageBlock full(PMSG_HARVESTING_FIND_WORK, {-1, 0});
    EXPECT_EQ(far->SendMessage(full), 0) << "beyond a quarter of its sight";
    CMessageBlock taken(PMSG_HARVESTING_FIND_WORK, {-1, 0});
    // The answer is 0 even though the own farm at 44, 48, about 11 cells away, still has its
    // places free.
    EXPECT_EQ(farmer->SendMessage(taken), 0) << "the nearest farm has no free place";
}

TEST_F(Harvesting, SaveAndLoadMidTripGoOnAlike)
{
    CHandle* farm = Farm(40, 40);
    CHandle* farmer = Farmer(33, 33);
    farmer->IssueOrder(COrder(CMessageBlock(PMSG_HARVESTING, {farm->GetHID()})));
    // Thirty rounds bring the farmer into the job but need not bring him to the farm; the ASSERT
    // makes sure that there is a state worth saving.
    Rounds(30);
    ASSERT_NE(Harvester(farmer).GetStatus(), GATHER_IDLE);
    const std::string saved = SaveObject(Harvester(farmer));
    CPropertyHarvesting copy(farmer);
    ASSERT_TRUE(LoadObject(saved, copy));
    // The copy belongs to the same farmer and was never given the order, so what it saves must
    // come from the loaded text.
    EXPECT_EQ(SaveObject(copy), saved);
    EXPECT_NE(saved.find("m_HarvestingPos"), std::string::npos);
}


// A farm on fertile land: its farmers' harvest comes out of the land, a part load is carried
// home once the land is spent, and with nothing left to carry the farmer's job ends.
TEST_F(Harvesting, AFarmOnFertileLandHarvestsItsFoodUntilItIsSpent)
{
    constexpr GUID kFertileLand = 3503;
    // Six is chosen to be no multiple of the load of 4: one full load leaves 2, which makes the
    // part load happen.
    constexpr int32_t kLandFood = 6;
    CHandle* farm = Farm(40, 40);
    CHandle* land = w.world.Create(kFertileLand, HANDLE_LIST_RESOURCES, 40, 40);
    ASSERT_TRUE(farm && land);
    // Value 24 holds the land's food. It is given room for 6 first and filled afterwards, as
    // filling alone would have no room to fill.
    land->GetValues().AddModifier(24, kLandFood, false, 0);
    land->GetValues().Fill(24);
    CHandle* farmer = Farmer(34, 34);
    ASSERT_NE(farmer, nullptr);
    const int32_t before = player->GetResource(LOAD_FOOD);
    ASSERT_TRUE(farmer->IssueOrder(COrder(CMessageBlock(PMSG_HARVESTING, {farm->GetHID()}))));
    bool worked = false;
    for (int32_t round = 0; round < 3000; ++round) {
        w.Round();
        // Remembered once seen; without it the loop could not tell a farmer who is finished from
        // one who has not begun.
        worked |= Harvester(farmer).GetStatus() == CPropertyHarvesting::HARVESTING;
        // Leaves early once the six units are booked and the farmer's status is back at 0. The
        // limit of 3000 rounds ends the loop otherwise, and the checks below then fail on what is
        // missing.
        if (worked && player->GetResource(LOAD_FOOD) - before == kLandFood && Harvester(farmer).GetStatus() == 0)
            break;
    }
    EXPECT_TRUE(worked);
    EXPECT_EQ(land->GetValues().GetCurrent(24), 0) << "the land is spent";
    EXPECT_EQ(player->GetResource(LOAD_FOOD) - before, kLandFood) << "a full load of four and the last two";
    // The last two were delivered and not dropped or kept: the keep has all 6 and his hands are
    // empty.
    EXPECT_EQ(Food(farmer), 0);
    EXPECT_NE(Harvester(farmer).GetStatus(), CPropertyHarvesting::HARVESTING) << "nothing left to harvest";
    EXPECT_FALSE(farmer->HasStatus(STATUS_HARVESTING));
}

}  // namespace
