// Units inside a building: taken in up to the capacity and refused beyond it, let out onto free
// cells, archers kept as the garrison that shoots, the lists saved; an unfinished building or
// one without places takes nobody; a stormed headquarters' enemies die inside one by one.
#include "objects/ObjectTestWorld.h"

#include "behaviours/buildings/PropertyQuarter.h"
#include "objects/CreateHandleRequest.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace garrison_test {

constexpr GUID kArcher = 5105;
// The same number as in the block that TypesText appends; the two must be changed together.
constexpr GUID kHeadquarters = 1500;
// These serve both as the list a handle is created in and, in the last test, as the value
// GetHandleList is compared with.
constexpr int32_t kOwner = 0, kEnemy = 1;

// Extends the demo's type file by a headquarters. The leading newline makes its GUID line start a
// line of its own, whatever the file ends with.
std::string TypesText()
{
    return ReadDemoFile("data/gifcon/property.ini") +
           "\nGUID 1500\nNAME Hauptquartier\nVALUEID 100 0 0 2621440\nPROPID 3\nPROPID 23\nVALUEID 240001 0 0 0\n";
}

// An object world whose house has as many places as the test asks for. The defaults are set in the
// constructor, before a test creates its first object.
struct GarrisonWorld : ObjectTestWorld {
    explicit GarrisonWorld(int32_t capacity) : ObjectTestWorld(TypesText())
    {
        // Value 23 holds the places: the house takes the constructor's argument, the headquarters
        // has a fixed 4.
        SetDefaults(GUID_HOUSE, {{13, 300}, {14, 800}, {23, capacity}, {27, 8}, {38, 5}});
        SetDefaults(kHeadquarters, {{14, 1000}, {23, 4}});
        SetDefaults(kArcher, {{14, 60}, {16, 140}, {22, 1}, {28, 100}});
    }
    // Finished, as the level's buildings are made.
    CHandle* Building(GUID guid, int32_t list, int32_t cx, int32_t cz)
    {
        // The flag makes the difference: the same house created without it is a building site,
        // which has no free place until it is opened.
        return Create(guid, list, cx, cz, CREATE_COUNTS_FOR_PLAYER);
    }
};

// Gives null for a null handle as well as for a missing or different behaviour, so a test can
// assert on the result alone.
CPropertyQuarter* Quarter(CHandle* h)
{
    return h ? dynamic_cast<CPropertyQuarter*>(h->GetProperty(PROPERTY_QUARTER)) : nullptr;
}

// Takes the message by value, so whatever the building writes into it is lost and only the
// returned number comes back. Where the reply stands in the message itself, as with the quarter
// list, the test sends a block of its own.
int32_t Ask(CHandle& building, CMessageBlock msg)
{
    return building.SendMessage(msg);
}

// Follows the two match bits through a house with two places: empty it is only free, with one unit
// it is free and quartered, with two it is only quartered. Each step checks both the bits and the
// counts, because others find a building by its bits.
TEST(Garrison, UnitsEnterUpToTheCapacityAndTheRestAreRefused)
{
    GarrisonWorld world(2);
    ASSERT_TRUE(world.ready);
    CHandle* house = world.Building(GUID_HOUSE, kOwner, 20, 20);
    CPropertyQuarter* quarter = Quarter(house);
    ASSERT_NE(quarter, nullptr);
    EXPECT_EQ(quarter->GetMaxQuarterCount(), 2);
    EXPECT_TRUE(house->CheckMatchBits(CPropertyQuarter::kFreeForQuarter));
    EXPECT_FALSE(house->CheckMatchBits(CPropertyQuarter::kQuartered));

    CHandle* soldier = world.Create(GUID_SOLDIER, kOwner, 10, 10);
    CHandle* archer = world.Create(kArcher, kOwner, 11, 10);
    CHandle* third = world.Create(GUID_SOLDIER, kOwner, 12, 10);
    ASSERT_TRUE(soldier && archer && third);
    EXPECT_EQ(Ask(*house, CMessageBlock(PMSG_QUARTER_QUARTER, {soldier->GetHID()})), CPropertyQuarter::kTakenIn);
    // Asking again for a unit already inside succeeds but changes nothing; counting it twice would
    // fill the house with a single soldier.
    EXPECT_EQ(Ask(*house, CMessageBlock(PMSG_QUARTER_QUARTER, {soldier->GetHID()})), CPropertyQuarter::kTakenIn)
        << "already inside";
    EXPECT_EQ(quarter->GetCurQuarterCount(), 1) << "no second place for the same unit";
    EXPECT_TRUE(soldier->HasStatus(STATUS_QUARTERED));
    EXPECT_TRUE(house->CheckMatchBits(CPropertyQuarter::kQuartered));
    EXPECT_TRUE(house->CheckMatchBits(CPropertyQuarter::kFreeForQuarter));

    EXPECT_EQ(Ask(*house, CMessageBlock(PMSG_QUARTER_QUARTER, {archer->GetHID()})), CPropertyQuarter::kTakenIn);
    EXPECT_FALSE(house->CheckMatchBits(CPropertyQuarter::kFreeForQuarter)) << "full";
    EXPECT_EQ(Ask(*house, CMessageBlock(PMSG_QUARTER_QUARTER, {third->GetHID()})), CPropertyQuarter::kRefused);
    EXPECT_FALSE(third->HasStatus(STATUS_QUARTERED));
    EXPECT_EQ(Ask(*house, CMessageBlock(PMSG_QUARTER_GETCOUNT, {})), 2);
    // The archer stands in two lists, the quarter list and the garrison, while the soldier stands
    // only in the first. Hence a garrison of 1 beside a count of 2 here and in the text of
    // toString.
    EXPECT_EQ(Ask(*house, CMessageBlock(PMSG_QUARTER_HAS_GARRISON, {})), 1) << "the archer shoots from inside";
    EXPECT_EQ(quarter->GetGarison().GetCount(), 1);
    // New type values (an upgrade) replace the bits, but not the mark of the units inside.
    quarter->ReadTypeValues(nullptr);
    // The house still holds two of two, so reading the values again must not make it look free.
    EXPECT_TRUE(house->CheckMatchBits(CPropertyQuarter::kQuartered));
    EXPECT_FALSE(house->CheckMatchBits(CPropertyQuarter::kFreeForQuarter));
    EXPECT_EQ(quarter->toString(),
              "CPropertyQuarter: FreeForQuarter=0, Quartered=1, GarisonCount=1, QuarterListCount=2, EnemyCount=0");

    // The block is question and answer in one: its single parameter is the only slot, and the
    // reply overwrites it with the first unit that went in, although two are inside.
    CMessageBlock list(PMSG_QUARTER_GETQUARTERLIST, {0});
    EXPECT_EQ(house->SendMessage(list), 0);
    ASSERT_EQ(list.Count(), 1) << "only as many as the slots";
    EXPECT_EQ(list.Param(0), soldier->GetHID());

    // A missing unit and an enemy are refused; the enemy because a house cannot be stormed.
    CHandle* enemy = world.Create(GUID_SOLDIER, kEnemy, 30, 30);
    // No object was created with this handle number.
    EXPECT_EQ(Ask(*house, CMessageBlock(PMSG_QUARTER_QUARTER, {123456})), 0);
    EXPECT_EQ(Ask(*house, CMessageBlock(PMSG_QUARTER_QUARTER, {enemy->GetHID()})), CPropertyQuarter::kRefused);
    // The refused enemy must not be left in the list of stormers either.
    EXPECT_TRUE(quarter->GetEnemyQuarterList().IsEmpty());
}

// Fills the house, then empties it in two ways: one unit by its handle, then all that remain with
// a single message.
TEST(Garrison, LeavingPutsUnitsOnFreeCellsAndOpensThePlace)
{
    GarrisonWorld world(2);
    CHandle* house = world.Building(GUID_HOUSE, kOwner, 20, 20);
    CPropertyQuarter* quarter = Quarter(house);
    ASSERT_NE(quarter, nullptr);
    std::vector<CHandle*> units;
    for (int i = 0; i < 2; ++i) {
        units.push_back(world.Create(GUID_SOLDIER, kOwner, 10 + i, 10));
        ASSERT_EQ(Ask(*house, CMessageBlock(PMSG_QUARTER_QUARTER, {units.back()->GetHID()})), 0);
    }
    EXPECT_EQ(Ask(*house, CMessageBlock(PMSG_QUARTER_DISQUARTER, {units[0]->GetHID()})), 0);
    EXPECT_FALSE(units[0]->HasStatus(STATUS_QUARTERED));
    EXPECT_EQ(quarter->GetCurQuarterCount(), 1);
    // One of two places is taken now, so both bits are set at once.
    EXPECT_TRUE(house->CheckMatchBits(CPropertyQuarter::kFreeForQuarter));
    EXPECT_TRUE(house->CheckMatchBits(CPropertyQuarter::kQuartered));

    EXPECT_EQ(Ask(*house, CMessageBlock(PMSG_QUARTER_DISQUARTERALL, {0})), 0);
    EXPECT_EQ(quarter->GetCurQuarterCount(), 0);
    EXPECT_FALSE(house->CheckMatchBits(CPropertyQuarter::kQuartered));
    // Out on cells of their own, neither on the building's centre nor on each other.
    EXPECT_FALSE(units[1]->HasStatus(STATUS_QUARTERED));
    for (CHandle* u : units)
        EXPECT_FALSE(u->GetPosX() == house->GetPosX() && u->GetPosZ() == house->GetPosZ());
    // Two units clash only if x and z are both equal; standing in the same row or column is
    // allowed.
    EXPECT_FALSE(units[0]->GetPosX() == units[1]->GetPosX() && units[0]->GetPosZ() == units[1]->GetPosZ());
}

TEST(Garrison, NoPlacesOrAnUnfinishedBuildingTakeNobody)
{
    {
        // The inner block ends this world before the second one is built.
        GarrisonWorld world(0);
        CHandle* house = world.Building(GUID_HOUSE, kOwner, 20, 20);
        ASSERT_NE(Quarter(house), nullptr);
        EXPECT_FALSE(house->CheckMatchBits(CPropertyQuarter::kFreeForQuarter));
        CHandle* soldier = world.Create(GUID_SOLDIER, kOwner, 10, 10);
        EXPECT_EQ(Ask(*house, CMessageBlock(PMSG_QUARTER_QUARTER, {soldier->GetHID()})), CPropertyQuarter::kRefused);
        // Opening cannot create places: with a capacity of 0 the free bit stays off. The site
        // further down has three places and does become free by the same message.
        Ask(*house, CMessageBlock(PMSG_QUARTER_OPEN, {}));
        EXPECT_FALSE(house->CheckMatchBits(CPropertyQuarter::kFreeForQuarter));
    }
    GarrisonWorld world(3);
    // Created without the flag that Building() passes, and so unfinished.
    CHandle* site = world.Create(GUID_HOUSE, kOwner, 20, 20);
    ASSERT_NE(Quarter(site), nullptr);
    EXPECT_FALSE(site->CheckMatchBits(CPropertyQuarter::kFreeForQuarter)) << "a site has no free place";
    Ask(*site, CMessageBlock(PMSG_QUARTER_OPEN, {}));
    EXPECT_TRUE(site->CheckMatchBits(CPropertyQuarter::kFreeForQuarter)) << "opened when finished";
}

// First a round trip of a garrison in use, then a text from which all of the garrison's members
// have been cut out.
TEST(Garrison, AGarrisonIsSavedAndOldSavegamesLoadWithout)
{
    GarrisonWorld world(3);
    CHandle* house = world.Building(GUID_HOUSE, kOwner, 20, 20);
    CPropertyQuarter* quarter = Quarter(house);
    ASSERT_NE(quarter, nullptr);
    CHandle* archer = world.Create(kArcher, kOwner, 10, 10);
    CHandle* soldier = world.Create(GUID_SOLDIER, kOwner, 11, 10);
    Ask(*house, CMessageBlock(PMSG_QUARTER_QUARTER, {archer->GetHID()}));
    Ask(*house, CMessageBlock(PMSG_QUARTER_QUARTER, {soldier->GetHID()}));
    // These three numbers make up one entry, as the count of 1 after loading shows.
    Ask(*house, CMessageBlock(PMSG_QUARTER_SET_WAITINGLIST, {5, 6, 77}));
    const std::string text = SaveObject(*quarter);
    // Spelled out as text because the names and their form are the savegame format; a renamed
    // member would still pass a plain round trip but fail here.
    for (const char* member : {"<m_MaxQuarterCount>3</>", "<m_CurQuarterCount>2</>", "<m_Status>1</>",
                               "<m_EnemyDies>5000</>", "<m_SpecialSecretExit>-1</>", "<m_Pech>0</>"})
        EXPECT_NE(text.find(member), std::string::npos) << member << "\n" << text;

    CPropertyQuarter loaded(house);
    ASSERT_TRUE(LoadObject(text, loaded));
    EXPECT_EQ(loaded.GetCurQuarterCount(), 2);
    EXPECT_EQ(loaded.GetQuarterList(), quarter->GetQuarterList());
    EXPECT_EQ(loaded.GetGarison(), quarter->GetGarison());
    EXPECT_EQ(loaded.GetWaitingList().GetCount(), 1);
    EXPECT_EQ(loaded.GetStatus(), 1);

    // A savegame of before the garrison: the behaviour's element holds none of the members.
    CPropertyQuarter empty(nullptr);
    // Saving an empty behaviour yields the surrounding element in its proper form, so only the
    // members in between have to be removed.
    std::string old = SaveObject(empty);
    const size_t from = old.find("<m_MaxQuarterCount>");
    ASSERT_NE(from, std::string::npos);
    // Cuts from the first garrison member up to and including "<m_Pech>0</>", which is 12
    // characters long: if the members began at 100 and m_Pech at 400, 312 characters would go.
    // This relies on m_Pech being saved last and as a single 0.
    old.erase(from, old.find("<m_Pech>") + std::string("<m_Pech>0</>").size() - from);
    CPropertyQuarter fromOld(nullptr);
    // Missing members are no error; they keep the values of a newly made behaviour, here no units
    // and an empty list.
    EXPECT_TRUE(LoadObject(old, fromOld));
    EXPECT_EQ(fromOld.GetCurQuarterCount(), 0);
    EXPECT_TRUE(fromOld.GetQuarterList().IsEmpty());
}

TEST(Garrison, ALoadedGarrisonKeepsItsFreeBitWhileTheBuildingRisesAgain)
{
    GarrisonWorld world(3);
    CHandle* house = world.Building(GUID_HOUSE, kOwner, 20, 20);
    ASSERT_NE(Quarter(house), nullptr);
    ASSERT_TRUE(house->CheckMatchBits(CPropertyQuarter::kFreeForQuarter));
    // Destroyed and rising again as a site: the building is no longer finished, the garrison
    // still open, as the game leaves it.
    CProperty* building = house->GetProperty(PROPERTY_BUILDING);
    ASSERT_NE(building, nullptr);
    // Clears the bits of the building behaviour alone. Those of the garrison are its own and stay
    // set, which gives the mixed state this test needs.
    building->ClearMatchBits(0x0403);
    const std::string text = SaveObject(*house);

    // A second handle with the same number, filled from the text only, so what it knows about the
    // garrison must come from the savegame.
    CHandle loaded(&world.hm(), house->GetHID());
    ASSERT_TRUE(LoadObject(text, loaded));
    // A new site has no free place, so working the bit out anew from the unfinished building would
    // lose it here.
    EXPECT_TRUE(loaded.CheckMatchBits(CPropertyQuarter::kFreeForQuarter));
    ASSERT_NE(Quarter(&loaded), nullptr);
    EXPECT_EQ(Quarter(&loaded)->GetMatchInt(), Quarter(house)->GetMatchInt());
}

TEST(Garrison, ADestroyedBuildingLetsItsUnitsOutHurt)
{
    GarrisonWorld world(3);
    CHandle* house = world.Building(GUID_HOUSE, kOwner, 20, 20);
    CPropertyQuarter* quarter = Quarter(house);
    CHandle* soldier = world.Create(GUID_SOLDIER, kOwner, 10, 10);
    Ask(*house, CMessageBlock(PMSG_QUARTER_QUARTER, {soldier->GetHID()}));
    // The whole house is cleared by one message that names no unit.
    EXPECT_EQ(Ask(*house, CMessageBlock(PMSG_QUARTER_EMPTY, {})), 1);
    EXPECT_EQ(quarter->GetCurQuarterCount(), 0);
    EXPECT_FALSE(soldier->HasStatus(STATUS_QUARTERED));
    EXPECT_FALSE(house->CheckMatchBits(CPropertyQuarter::kQuartered));
    // Emptying does not close the house: it had room before, with one of three places taken, and
    // has to keep its free bit.
    EXPECT_TRUE(house->CheckMatchBits(CPropertyQuarter::kFreeForQuarter));
}

// A headquarters at a fifth of its hit points lets enemies storm in; while it stays above that
// mark again they die inside, one every five seconds.
TEST(Garrison, StormingEnemiesGetInOnlyAtTheFloorAndDieInsideOneByOne)
{
    GarrisonWorld world(3);
    CHandle* hq = world.Building(kHeadquarters, kOwner, 20, 20);
    CPropertyQuarter* quarter = Quarter(hq);
    ASSERT_NE(quarter, nullptr);
    CHandle* a = world.Create(GUID_SOLDIER, kEnemy, 30, 30);
    CHandle* b = world.Create(GUID_SOLDIER, kEnemy, 31, 30);
    // At full hit points even an empty headquarters with free places keeps enemies out.
    EXPECT_EQ(Ask(*hq, CMessageBlock(PMSG_QUARTER_QUARTER, {a->GetHID()})), CPropertyQuarter::kRefused);
    // Low enough for the storm; the 50000 set further down is above the mark again and starts the
    // dying.
    hq->GetValues().SetFraction(VALUE_HITPOINTS, 20500);
    EXPECT_EQ(Ask(*hq, CMessageBlock(PMSG_QUARTER_QUARTER, {a->GetHID()})), CPropertyQuarter::kTakenIn);
    EXPECT_EQ(Ask(*hq, CMessageBlock(PMSG_QUARTER_QUARTER, {b->GetHID()})), CPropertyQuarter::kTakenIn);
    EXPECT_EQ(quarter->GetEnemyQuarterList().GetCount(), 2);
    // Stormers are kept in a list of their own and leave the owner's places untouched.
    EXPECT_EQ(quarter->GetCurQuarterCount(), 0) << "enemies take no places";

    hq->GetValues().SetFraction(VALUE_HITPOINTS, 50000);
    // 49 ticks of 100 ms make 4900 ms, just short of the 5000 at which the first one dies; the
    // single tick after the check completes them.
    for (int i = 0; i < 49; ++i)
        quarter->DoGameTick(100);
    EXPECT_EQ(quarter->GetEnemyQuarterList().GetCount(), 2);
    quarter->DoGameTick(100);
    // Asserted, not just expected, because the next line reads the first entry. The one who went
    // in first dies first, so b remains.
    ASSERT_EQ(quarter->GetEnemyQuarterList().GetCount(), 1) << "the first died after 5000 ms";
    EXPECT_EQ(*quarter->GetEnemyQuarterList().begin(), b->GetHID());
    // The storm did not succeed, so the headquarters still stands in its owner's list.
    EXPECT_EQ(hq->GetHandleList(), kOwner);
}

} // namespace garrison_test
