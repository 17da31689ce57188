// A rider mounts a horse of the demo types, rides it at the horse's speed and gets off again;
// the riding keys answer the animations of each kind, a lost horse sends the rider looking for
// another, a dying horse throws him, and a mounted pair saved and loaded goes on alike.
#include "behaviours/WalkingTestWorld.h"
#include "behaviours/WalkingCombatFakes.h"

#include "behaviours/locomotion/PropertyRiding.h"
#include "behaviours/locomotion/PropertyRidingBoat.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace riding_test {

using walk_test::Cells;

constexpr GUID kHorse = 5502;
constexpr GUID kRider = 5108;
constexpr int32_t kPlayer = 1;
// The horse's walking radii in the demo types.
constexpr Fixed kHorseRadius = 2048, kHorseWarnRadius = 3072;
constexpr Fixed kSoldierRadius = 1229, kSoldierWarnRadius = 2048;

class Riding : public ::testing::Test {
protected:
    Riding()
    {
        w.world.SetDefaults(kRider, {{13, 30}, {14, 120}, {16, walk_test::kSoldierSpeedValue}, {18, walk_test::kSoldierSight},
                                     {19, 12}, {22, 1}, {28, 100}});
        w.world.SetDefaults(kHorse, {{14, 60}, {16, 2 * walk_test::kSoldierSpeedValue}, {18, 40}, {28, 100}});
    }
    CHandle* Rider(int32_t x, int32_t z) { return w.world.Create(kRider, kPlayer, x, z); }
    CHandle* Horse(int32_t x, int32_t z, int32_t list = kPlayer) { return w.world.Create(kHorse, list, x, z); }
    static CPropertyRiding& Ride(CHandle* rider) { return *static_cast<CPropertyRiding*>(rider->GetProperty(PROPERTY_RIDING)); }
    void Rounds(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            w.Round();
    }
    // Orders the mount and waits (at most 100 ticks) until the rider sits on the horse.
    bool Mounted(CHandle* rider, CHandle* horse)
    {
        if (!rider->IssueOrder(COrder(CMessageBlock(PMSG_RIDING_MOUNT, {horse->GetHID()}))))
            return false;
        for (int32_t i = 0; i < 100 && !rider->HasStatus(STATUS_ISMOUNTED); ++i)
            w.Round();
        return rider->HasStatus(STATUS_ISMOUNTED);
    }
    // Cells covered in n ticks of a walk eastwards.
    Fixed Covered(CHandle* unit, int32_t n)
    {
        const Fixed from = unit->GetPosX();
        EXPECT_TRUE(unit->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO, {Cells(58.5), unit->GetPosZ(), 0, walking::NO_DIRECTION, -1, 0}))));
        Rounds(n);
        return unit->GetPosX() - from;
    }
    walk_test::WalkingTestWorld w;
};

TEST_F(Riding, ASoldierWalksToTheHorseMountsAndRidesAtItsSpeed)
{
    CHandle* soldier = Rider(20, 20);
    CHandle* horse = Horse(24, 20);
    ASSERT_TRUE(soldier && horse);
    const Fixed onFoot = Covered(w.world.Create(kRider, kPlayer, 20, 30), 10);
    LogCapture log;
    ASSERT_TRUE(Mounted(soldier, horse)) << log.All();
    EXPECT_TRUE(log.Contains("Habe Nachricht PMSG_RIDING_MOUNT empfangen.")) << log.All();
    EXPECT_EQ(soldier->GetLinkedHID(), horse->GetHID());
    EXPECT_EQ(horse->GetLinkedHID(), soldier->GetHID());
    EXPECT_TRUE(horse->HasStatus(STATUS_CARRIING));
    EXPECT_FALSE(soldier->HasStatus(0x1000)) << "no longer on the way to the horse";
    EXPECT_FALSE(Ride(soldier).IsGoingToHorse());
    EXPECT_EQ(soldier->GetColRadius(), kHorseRadius) << "the pair has the horse's radii";
    EXPECT_EQ(soldier->GetColWarnRadius(), kHorseWarnRadius);
    EXPECT_EQ(soldier->GetPosX(), horse->GetPosX());
    EXPECT_EQ(soldier->GetPosZ(), horse->GetPosZ());

    // The rider's walk order goes to the horse, which walks at its own (double) speed.
    const Fixed mounted = Covered(soldier, 10);
    EXPECT_GT(mounted, onFoot * 3 / 2) << "mounted " << mounted << " on foot " << onFoot;
    EXPECT_EQ(soldier->GetPosX(), horse->GetPosX()) << "the rider sits on the horse";
}

TEST_F(Riding, DismountingPutsTheRiderBesideTheHorseWithHisOwnRadii)
{
    CHandle* soldier = Rider(20, 20);
    CHandle* horse = Horse(22, 20);
    ASSERT_TRUE(Mounted(soldier, horse));
    Rounds(3);
    LogCapture log;
    EXPECT_TRUE(soldier->IssueOrder(COrder(CMessageBlock(PMSG_RIDING_DISMOUNT, {}))));
    EXPECT_TRUE(log.Contains("Habe Nachricht PMSG_RIDING_DISMOUNT empfangen.")) << log.All();
    EXPECT_FALSE(soldier->HasStatus(STATUS_ISMOUNTED));
    EXPECT_FALSE(horse->HasStatus(STATUS_CARRIING));
    EXPECT_NE(soldier->GetLinkedHID(), horse->GetHID());
    EXPECT_EQ(soldier->GetColRadius(), kSoldierRadius);
    EXPECT_EQ(soldier->GetColWarnRadius(), kSoldierWarnRadius);
    // On the ring of the horse's warning radius plus his own radius.
    const Fixed dx = soldier->GetPosX() - horse->GetPosX(), dz = soldier->GetPosZ() - horse->GetPosZ();
    const double d = std::sqrt(double(dx) * dx + double(dz) * dz) / 4096.0;
    EXPECT_NEAR(d, (kHorseWarnRadius + kHorseRadius) / 4096.0, 0.05) << "his radius then is still the horse's";
    // On foot again: his own walk moves him, not the horse.
    const Fixed horseX = horse->GetPosX();
    EXPECT_GT(Covered(soldier, 6), 0);
    EXPECT_EQ(horse->GetPosX(), horseX);
    // A second dismount has no horse.
    EXPECT_FALSE(soldier->IssueOrder(COrder(CMessageBlock(PMSG_RIDING_DISMOUNT, {}))));
}

TEST_F(Riding, TheAnimationOfEachKindComesFromItsList)
{
    CHandle* soldier = Rider(20, 20);
    struct Case {
        const char* name;
        CMessageBlock ask;
        int32_t answer;
    };
    // The demo rider: walk and run 50, stand 51; kinds without a list answer 0.
    const Case cases[] = {
        {"walk", CMessageBlock(PMSG_RIDING_GETANIM, {5}), 50},
        {"run", CMessageBlock(PMSG_RIDING_GETANIM, {6}), 50},
        {"stand", CMessageBlock(PMSG_RIDING_GETANIM, {7}), 51},
        {"stand, index wrapped", CMessageBlock(PMSG_RIDING_GETANIM, {7, 5}), 51},
        {"lance, empty list", CMessageBlock(PMSG_RIDING_GETANIM, {10}), 0},
        {"no such kind", CMessageBlock(PMSG_RIDING_GETANIM, {11}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMessageBlock ask = c.ask;
        EXPECT_EQ(soldier->SendMessage(ask), c.answer);
    }
}

TEST_F(Riding, AHorseTakenMeanwhileSendsTheRiderToTheNextFreeOne)
{
    CHandle* first = Rider(20, 20);
    CHandle* second = Rider(20, 22);
    CHandle* horse = Horse(24, 20);
    CHandle* spare = Horse(21, 24);
    ASSERT_TRUE(Mounted(first, horse));
    // The second rider arrives at a horse that carries: 100 ms later he heads for the spare one.
    second->SendMessage(CMessageBlock(PMSG_RIDING_MOUNT_DESTREACHED, {horse->GetHID()}));
    EXPECT_FALSE(second->HasStatus(STATUS_ISMOUNTED));
    LogCapture log;
    Rounds(6);
    EXPECT_EQ(Ride(second).GetMountHID(), spare->GetHID()) << log.All();
    EXPECT_TRUE(Ride(second).IsGoingToHorse());
    EXPECT_EQ(first->GetLinkedHID(), horse->GetHID()) << "the first keeps his";
}

TEST_F(Riding, AnOrderAtAHorseThatIsGoneEndsWithItsFault)
{
    CHandle* soldier = Rider(20, 20);
    EXPECT_FALSE(soldier->IssueOrder(COrder(CMessageBlock(PMSG_RIDING_MOUNT, {MakeHID(0, kPlayer, 999)}))));
    EXPECT_FALSE(soldier->HasStatus(0x1000 | STATUS_ISMOUNTED));
}

TEST_F(Riding, ADyingHorseThrowsItsRiderWhoWalksOnWithHisOwnRadii)
{
    CHandle* soldier = Rider(20, 20);
    CHandle* horse = Horse(22, 20);
    ASSERT_TRUE(Mounted(soldier, horse));
    const int32_t hitPoints = soldier->GetValues().GetCurrent(14);
    horse->SendMessage(CMessageBlock(PMSG_DIE, {}));
    Rounds(20);
    EXPECT_FALSE(soldier->HasStatus(STATUS_ISMOUNTED));
    EXPECT_FALSE(soldier->HasStatus(STATUS_DIED));
    EXPECT_EQ(soldier->GetValues().GetCurrent(14), hitPoints) << "his own hit points";
    EXPECT_FALSE(Ride(soldier).IsBusy()) << "the fall and the stand-up are over";
    EXPECT_EQ(soldier->GetColRadius(), kSoldierRadius);
    EXPECT_GT(Covered(soldier, 6), 0) << "he walks on foot";
}

TEST_F(Riding, AMountedPairSavedAndLoadedGoesOnAlike)
{
    CHandle* soldier = Rider(20, 20);
    CHandle* horse = Horse(22, 20);
    ASSERT_TRUE(Mounted(soldier, horse));
    const std::string saved = SaveObject(Ride(soldier));
    CPropertyRiding copy(soldier);
    ASSERT_TRUE(LoadObject(saved, copy));
    EXPECT_EQ(SaveObject(copy), saved);
    EXPECT_EQ(copy.GetMountHID(), horse->GetHID());
    EXPECT_TRUE(copy.CheckLoaded(w.hm()));
    EXPECT_NE(saved.find("m_mountHID"), std::string::npos);
}

// A boat is the riding behaviour with the boat's bit: boarding links the two at once, the
// passenger's walk steers the boat, leaving puts him ashore with his own radii.
TEST_F(Riding, APassengerBoardsABoatWhichItsWalkThenSteers)
{
    CHandle* worker = w.world.Create(GUID_WORKER, kPlayer, 20, 20);
    CHandle* boat = Horse(23, 20);
    ASSERT_TRUE(worker && boat);
    auto* passenger = walk_test::Install<CPropertyRidingBoat>(worker, PROPERTY_RIDING_BOAT);
    ASSERT_TRUE(passenger->Init(nullptr, kPlayer, false));
    EXPECT_EQ(passenger->toString(), "CPropertyRidingBoat");
    EXPECT_TRUE(worker->IssueOrder(COrder(CMessageBlock(PMSG_RIDINGBOAT_MOUNT, {boat->GetHID()}))));
    for (int32_t i = 0; i < 100 && !worker->HasStatus(STATUS_ISMOUNTEDONBOAT); ++i)
        w.Round();
    ASSERT_TRUE(worker->HasStatus(STATUS_ISMOUNTEDONBOAT));
    EXPECT_FALSE(worker->HasStatus(STATUS_ISMOUNTED)) << "the boat's bit, not the horse's";
    EXPECT_TRUE(boat->HasStatus(STATUS_CARRIING));
    EXPECT_EQ(worker->GetColRadius(), kHorseRadius);
    EXPECT_GT(Covered(worker, 6), 0);
    EXPECT_EQ(worker->GetPosX(), boat->GetPosX());
    EXPECT_TRUE(worker->IssueOrder(COrder(CMessageBlock(PMSG_RIDINGBOAT_DISMOUNT, {}))));
    EXPECT_FALSE(worker->HasStatus(STATUS_ISMOUNTEDONBOAT));
    EXPECT_FALSE(boat->HasStatus(STATUS_CARRIING));
    EXPECT_EQ(worker->GetColRadius(), kSoldierRadius) << "the worker's own radius (as the soldier's)";
}

} // namespace riding_test

namespace riding_test {

// A boat steers over its plane, which runs over land too: it stops where the water ends, and a
// boat left ashore may still go down into the water.
TEST(BoatShore, ABoatEndsItsWalkWhereTheWaterEnds)
{
    constexpr GUID kBoat = 5503;
    constexpr float kWater = 400.0f, kRiverBed = 250.0f, kLand = 560.0f;
    constexpr int32_t kShore = 30;
    struct Row {
        const char* name;
        int32_t fromX;
        double toX;
        bool stopsAtShore;
    } rows[] = {
        {"along the water", 20, 27.5, false},
        {"onto the land beyond the shore", 20, 40.5, true},
        {"from ashore down into the water", 34, 24.5, false},
    };
    for (const Row& row : rows) {
        walk_test::WalkingTestWorld w;
        w.world.SetDefaults(kBoat, {{14, 60}, {16, 240}, {18, 40}, {28, 100}});
        ASSERT_TRUE(w.LayGround(kRiverBed, kWater, 0));
        CTerrainGround& terrain = *w.world.engine.GetGround();
        for (int32_t z = 0; z <= kTestMapSize; ++z)
            for (int32_t x = kShore; x <= kTestMapSize; ++x)
                terrain.GetVertex(x, z)->m_Position.y = kLand;
        CHandle* boat = w.world.Create(kBoat, kPlayer, row.fromX, 20);
        ASSERT_TRUE(boat) << row.name;
        ASSERT_TRUE(boat->IssueOrder(w.Order(CMessageBlock(PMSG_PTTOPT_FINDTO, {Cells(row.toX), boat->GetPosZ(), 0,
                                                                                 walking::NO_DIRECTION, -1, 0}))));
        for (int32_t i = 0; i < 200 && boat->HasStatus(STATUS_MOVE); ++i)
            w.Round();
        EXPECT_FALSE(boat->HasStatus(STATUS_MOVE)) << row.name;
        EXPECT_EQ(w.Count(walk_test::kArrived), 1) << row.name << ": the walk ends as done";
        const Fixed x = boat->GetPosX();
        if (row.stopsAtShore) {
            EXPECT_LT(x, IntToFixed(kShore)) << row.name << ": still on the water";
            EXPECT_GT(x, IntToFixed(kShore - 2)) << row.name << ": at the shore";
            EXPECT_LT(w.world.engine.GetTerrainHeightAt(boat->GetPos()), w.world.engine.GetWaterLevel()) << row.name;
        } else {
            EXPECT_NEAR(x, Cells(row.toX), 2048) << row.name;
        }
    }
}

} // namespace riding_test
