// The builder's further messages: its build speed, the search for an unfinished building of its
// own player nearby (or an order for a named one), the hammer sound while it works, and the
// pioneer's caltrops, scattered with one throw and one build step.
#include "objects/ObjectTestWorld.h"
#include "behaviours/buildings/PropertyConstructBuilding.h"
#include "game/GameFeedback.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace construct_test {

// Sends construction messages to a worker and a pioneer in a small object world and checks the
// answers, the parameters written back and what reaches the building. The fixture gives the
// economy a recorder for sounds and creates the worker; the pioneer tests add their own units.
// Messages to a building are read from the world's journal after Record has been called for it.
// The order of calls matters: record, issue the order, clear the journal, then trigger the step
// under test, so that entries from the order itself are not counted.
constexpr GUID kPioneer = 4191;
// Match bits by which the site search passes over a house as finished; a newly created one lacks
// them.
constexpr int32_t kFinished = 0x0403;
// Match bits that, on a pioneer object, let an aborted order remove it. On an ordinary house the
// same bits lead to no removal.
constexpr int32_t kScattered = 0x2000003;

// Keeps the sounds asked for instead of playing them. Position and last argument are dropped, so
// no test can tell where a sound was placed.
class SoundRecorder : public IGameFeedback {
public:
    void PlayActionSound3D(int32_t action, int32_t flags, const Vector3&, GUID guid, int32_t) override
    {
        sounds.push_back({action, flags, int32_t(guid)});
    }
    std::vector<std::vector<int32_t>> sounds;
};

// Adds three types to the demo's property text. 4900 and 4901 carry the same values and differ in
// GUID and name alone, so their properties cannot explain a different outcome. Both numbers are
// repeated as literals in SetUp and in the abort test and must change together.
std::string TypesText()
{
    return ReadDemoFile("data/gifcon/property.ini") + "\nGUID " + std::to_string(kPioneer) +
           "\nNAME Pionier\nVALUEID 100 0 0 196608\nPROPID 0\nVALUEID 10001 0 0 1\nPROPID 16\nPROPID 1\n"
           "VALUEID 20001 0 0 7\nVALUEID 20002 0 0 256\nVALUEID 20003 0 0 3\n"
           "GUID 4900\nNAME Kraehenfuesse\nVALUEID 100 0 0 2621440\nPROPID 3\n"
           "GUID 4901\nNAME Pionierwerk\nVALUEID 100 0 0 2621440\nPROPID 3\n";
}

// gtest builds a new fixture for each test, so status, sounds and journal never carry over from
// one test to the next.
class ConstructBuilding : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests may use the
        // world and the worker without checking them again.
        ASSERT_TRUE(world.ready);
        world.hm().GetEconomy().SetFeedback(&sounds);
        // Pairs of value id and amount, set before a unit of the type is created.
        world.SetDefaults(kPioneer, {{14, 60}, {18, 40}});
        for (GUID pioneerObject : {4900, 4901})
            world.SetDefaults(pioneerObject, {{14, 50}});
        world.SetDefaults(GUID_WORKER, {{14, 60}, {16, 140}, {17, 10}, {18, 40}, {22, 1}, {28, 100}});
        // The houses of the search test are placed relative to this cell: (22, 20) is two cells
        // away, (20, 40) twenty.
        worker = world.Create(GUID_WORKER, 0, 20, 20);
        ASSERT_NE(worker, nullptr);
    }
    // Members are destroyed in reverse order, the recorder before the world. Without this reset
    // the economy would still point at a destroyed recorder while the world is taken down.
    void TearDown() override { world.hm().GetEconomy().SetFeedback(nullptr); }
    // The cast is unchecked and the result is dereferenced at once, so the unit must have the
    // construction behaviour, as the worker and the pioneer do.
    CPropertyConstructBuilding& Builder(CHandle* unit)
    {
        return *static_cast<CPropertyConstructBuilding*>(unit->GetProperty(PROPERTY_CONSTRUCT_BUILDING));
    }

    ObjectTestWorld world{TypesText()};
    SoundRecorder sounds;
    CHandle* worker = nullptr;
};

TEST_F(ConstructBuilding, TheSpeedIsSetAndSaved)
{
    EXPECT_EQ(worker->SendMessage(CMessageBlock(PMSG_CONSTRUCT_BUILDING_SETSPEED, {250})), 1);
    // The speed is read back from the saved text, which shows at the same time that the member is
    // written to a savegame.
    EXPECT_NE(SaveObject(Builder(worker)).find("<m_ConstructSpeed>250</>"), std::string::npos);
    EXPECT_EQ(worker->SendMessage(CMessageBlock(PMSG_CONSTRUCT_BUILDING_SETSPEED, {})), -1) << "without a speed";
}

TEST_F(ConstructBuilding, TheSiteSearchNamesTheNearestUnfinishedOwnBuildingInSight)
{
    // Sight 40 of the demo worker: ten cells and its radius.
    CHandle* finished = world.Create(GUID_HOUSE, 0, 22, 20);
    // Three cells away, nearer than the site found later at six, so distance cannot be what rules
    // it out; its owner does.
    CHandle* enemySite = world.Create(GUID_HOUSE, 1, 20, 23);
    CHandle* farSite = world.Create(GUID_HOUSE, 0, 20, 40);
    ASSERT_TRUE(finished && enemySite && farSite);
    finished->SetMatchBits(kFinished);
    ASSERT_TRUE(finished->CheckMatchBits(kFinished));
    // A first parameter of -1 asks for a search. The 77 is a marker: if it is still there
    // afterwards, the failed search has not written to the block.
    CMessageBlock none(PMSG_CONSTRUCT_BUILDING_FINDSITE, {-1, 77});
    EXPECT_EQ(worker->SendMessage(none), -1) << "a finished one, another player's, one out of sight";
    EXPECT_EQ(none.Param(0), -1);
    EXPECT_EQ(none.Param(1), 77) << "the block stays as it was";
    // Six cells away and within the ten cells of sight, unfinished and of the worker's player. The
    // three earlier houses are still there and must still be passed over.
    CHandle* site = world.Create(GUID_HOUSE, 0, 26, 20);
    ASSERT_NE(site, nullptr);
    ASSERT_FALSE(site->CheckMatchBits(kFinished));
    // The answer comes back in the same block: the distance replaces the -1 and the building's HID
    // goes into the second parameter.
    CMessageBlock found(PMSG_CONSTRUCT_BUILDING_FINDSITE, {-1, 0});
    EXPECT_EQ(worker->SendMessage(found), 1);
    EXPECT_EQ(found.Param(1), int32_t(site->GetHID()));
    EXPECT_EQ(found.Param(0), worker->GetDistanceToHandle(*site)) << "the distance from its outline";
    // With a distance given, the order for the named building is queued ahead.
    EXPECT_EQ(worker->SendMessage(CMessageBlock(PMSG_CONSTRUCT_BUILDING_FINDSITE, {5, int32_t(site->GetHID())})), 1);
    EXPECT_EQ(worker->SendMessage(CMessageBlock(PMSG_CONSTRUCT_BUILDING_FINDSITE, {-1})), -1) << "without the HID word";
}

TEST_F(ConstructBuilding, TheHammerSoundsWhileTheWorkerStandsAndGoesOnOnlyWhileHeBuilds)
{
    struct Row {
        const char* name;
        uint32_t status;
        size_t sounds;
    };
    const Row rows[] = {
        {"standing idle: one blow, then quiet", 0, 1},
        {"walking: no blow", STATUS_MOVE, 0},
        {"building: a blow", STATUS_CONSTRUCT, 1},
    };
    for (const Row& r : rows) {
        sounds.sounds.clear();
        // The same worker serves all rows, so both flags are cleared before the row's own is set;
        // otherwise walking would leak into the building row.
        worker->SetStatus(STATUS_MOVE | STATUS_CONSTRUCT, false);
        worker->SetStatus(r.status, true);
        // The answer is 0 whether or not a blow falls, so only the recorder tells the rows apart.
        EXPECT_EQ(worker->SendMessage(CMessageBlock(PMSG_CONSTRUCT_BUILDING_SOUND, {})), 0) << r.name;
        // Fatal on a mismatch, because the first entry is read next.
        ASSERT_EQ(sounds.sounds.size(), r.sounds) << r.name;
        if (r.sounds) {
            EXPECT_EQ(sounds.sounds[0], (std::vector<int32_t>{103, 18, int32_t(worker->GetDisplayGUID())})) << r.name;
        }
    }
    // Headless there is no animation, so no rhythm: the timer is not laid again and the tick ends.
    worker->SetStatus(STATUS_MOVE, false);
    // The blow of the last row is still recorded and would hide what the tick does.
    sounds.sounds.clear();
    world.TickCycle();
    EXPECT_TRUE(sounds.sounds.empty());
}

TEST_F(ConstructBuilding, APioneersCaltropsAreScatteredWithOneStepAndStayStanding)
{
    CHandle* pioneer = world.Create(kPioneer, 0, 30, 30);
    // An ordinary house plays the caltrops, which is enough here because the test looks at the
    // messages sent to it.
    CHandle* caltrops = world.Create(GUID_HOUSE, 0, 31, 30);
    ASSERT_TRUE(pioneer && caltrops);
    // The building behaviour only notes what reaches it.
    world.Record(caltrops, PROPERTY_BUILDING);
    caltrops->SetMatchBits(kScattered);
    // The throw message carries no target; it works on the building named by this order, so the
    // order has to come first.
    ASSERT_TRUE(pioneer->IssueOrder(COrder(CMessageBlock(PMSG_CONSTRUCT_BUILDING, {int32_t(caltrops->GetHID())}))));
    world.journal.clear();
    EXPECT_EQ(pioneer->SendMessage(CMessageBlock(PMSG_CONSTRUCT_BUILDING_THROWN, {})), 1);
    // Entries are compared whole, so a build step sent to another handle or another behaviour
    // would not be counted.
    const JournalEntry step{caltrops->GetHID(), PROPERTY_BUILDING, "msg", PMSG_BUILDING_BUILDTICK};
    const JournalEntry removal{caltrops->GetHID(), PROPERTY_BUILDING, "msg", PMSG_BUILDING_FINALLYDEATH};
    EXPECT_EQ(std::count(world.journal.begin(), world.journal.end(), step), 1) << Describe(world.journal);
    EXPECT_EQ(std::count(world.journal.begin(), world.journal.end(), removal), 0) << "the throw leaves them standing";
    EXPECT_EQ(Builder(pioneer).GetStatus(), CPropertyConstructBuilding::STATUS_IDLE);
    // The first throw ended the order and left the behaviour idle, so a second one finds no target
    // and is refused.
    EXPECT_EQ(pioneer->SendMessage(CMessageBlock(PMSG_CONSTRUCT_BUILDING_THROWN, {})), -1) << "nothing left to throw at";
}

TEST_F(ConstructBuilding, CaltropsNotYetThrownGoWhenThePioneerStops)
{
    struct Row {
        const char* name;
        GUID guid;
        int32_t bits;
        bool removed;
    };
    // The first row has both the pioneer object's type and the scattered bits. The second lacks
    // the bits and the third the type, and neither target is removed.
    const Row rows[] = {
        {"caltrops of a pioneer object", 4900, kScattered, true},
        {"another pioneer object stays", 4901, 0, false},
        {"scattered bits on an ordinary house stay", GUID_HOUSE, kScattered, false},
    };
    for (const Row& r : rows) {
        // Rows share one world and reuse the same cells. Each expected entry holds the HID of its
        // own target, which keeps the rows apart.
        CHandle* pioneer = world.Create(kPioneer, 0, 30, 30);
        CHandle* target = world.Create(r.guid, 0, 31, 30);
        ASSERT_TRUE(pioneer && target) << r.name;
        world.Record(target, PROPERTY_BUILDING);
        if (r.bits)
            target->SetMatchBits(r.bits);
        pioneer->IssueOrder(COrder(CMessageBlock(PMSG_CONSTRUCT_BUILDING, {int32_t(target->GetHID())})));
        world.journal.clear();
        // Called on the behaviour directly, with the order given but no throw made. That is the
        // difference from the test above, where the thrown caltrops stay.
        Builder(pioneer).Abort();
        const JournalEntry removal{target->GetHID(), PROPERTY_BUILDING, "msg", PMSG_BUILDING_FINALLYDEATH};
        // Exactly one removal is expected, so a message sent twice would fail as well.
        EXPECT_EQ(std::count(world.journal.begin(), world.journal.end(), removal), r.removed ? 1 : 0) << r.name;
    }
}

} // namespace construct_test
