// Gates open and shut once per order, a building placed over a sleeper puts it to sleep and
// wakes it when it goes, a lifted building is set down with new lots, a master changing hands
// takes its parts along, and a multi-part building goes only as a whole.
#include "objects/ObjectTestWorld.h"

#include "behaviours/buildings/PropertyBuilding.h"
#include "objects/HandleValues.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "objects/HandleManagerEconomy.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "world/SectorGrid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace building_gates_test {

// Each case sets up a fresh World, drives its buildings almost entirely by messages, and reads the
// outcome from the answers, the building property, the cost grid or the captured log. World
// supplies the extra types and their defaults, Building places finished buildings, Send delivers
// an order and Of reaches the property behind a handle. Changes of list and removals are checked
// after Tick, which also works through the move list. Log lines are matched by fragments of their
// German text, so rewording a message in the game breaks these tests.
constexpr GUID kGate = 5205;
// Types of this test: one that can sleep beneath another (0x100000) and one that puts what
// lies beneath it to sleep (0x10000).
constexpr GUID kSleeper = 9901, kOnTop = 9902;
// The two masks share the low bits 0x3 and differ in one: 0x400000 for open, 0x800000 for shut. A
// mask has to match in full: a finished house carries 0x403, low bits included, yet the gate table
// expects it to match neither.
constexpr int32_t kOpen = 0x400003, kShut = 0x800003;

std::string Types()
{
    // The last number of each 40003 line is the type's match bit in decimal: 1048576 is 0x100000
    // and 65536 is 0x10000. The GUIDs written here must stay equal to kSleeper and kOnTop. The
    // leading line break keeps the first block off the last line of the demo text.
    return ReadDemoFile("data/gifcon/property.ini") +
           "\nGUID 9901\nNAME Unten\nVALUEID 100 0 0 2621440\nPROPID 3\nVALUEID 40003 0 0 1048576\n"
           "\nGUID 9902\nNAME Oben\nVALUEID 100 0 0 2621440\nPROPID 3\nVALUEID 40003 0 0 65536\n";
}

struct World : ObjectTestWorld {
    World() : ObjectTestWorld(Types())
    {
        // Set in the constructor, so a test can place these types at once. GUID_HOUSE is not in
        // the list; for it the tests rely on the base world.
        for (GUID guid : {kGate, kSleeper, kOnTop})
            SetDefaults(guid, {{13, 100}, {14, 500}});
    }
    // Finished, as the level's buildings are made.
    CHandle* Building(GUID guid, int32_t list, int32_t cx, int32_t cz)
    {
        // The flag is what makes the building come out finished. The destruction tests create
        // theirs without it and have to send build ticks first.
        return Create(guid, list, cx, cz, CREATE_COUNTS_FOR_PLAYER);
    }
    // A tick, then the moves between lists that the game does at its end.
    void Tick()
    {
        hm().DoGameTick(100);
        // Comes after the tick, so that moves requested before or during it are carried out by the
        // time Tick returns.
        hm().ProcessMoveList();
    }
};

// Only for a handle that carries a CPropertyBuilding: the result of the cast is dereferenced
// unchecked, so a null handle or a soldier must not be passed.
CPropertyBuilding& Of(CHandle* h)
{
    return *dynamic_cast<CPropertyBuilding*>(h->GetProperty(PROPERTY_BUILDING));
}

// The block gets exactly as many parameters as are given, none by default. Only the answer is
// returned; values the receiver writes back into the block are lost here, which is why the rally
// flag test has its own helper.
int32_t Send(CHandle* h, int32_t id, std::vector<int32_t> params = {})
{
    CMessageBlock msg = CMessageBlock::WithCount(id, int32_t(params.size()));
    for (size_t i = 0; i < params.size(); ++i)
        msg.SetParam(int32_t(i), params[i]);
    return h->SendMessage(msg);
}

TEST(BuildingGates, AnOrderChangesTheGateOnlyWhenItIsNotAlreadySo)
{
    struct Row {
        const char* name;
        GUID type;
        bool shutFirst;
        int32_t id;
        bool open, shut;
        const char* line;  // nullptr: nothing happens
    };
    const Row rows[] = {
        {"a new gate stands open; opening it does nothing", kGate, false, PMSG_BUILDING_DOOROPEN, true, false, nullptr},
        {"an open gate shuts", kGate, false, PMSG_BUILDING_DOORCLOSE, false, true, "Tor zu"},
        {"a shut gate opens", kGate, true, PMSG_BUILDING_DOOROPEN, true, false, "Tor offen"},
        {"a shut gate shut again does nothing", kGate, true, PMSG_BUILDING_DOORCLOSE, false, true, nullptr},
        {"a house is no gate", GUID_HOUSE, false, PMSG_BUILDING_DOORCLOSE, false, false, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        ASSERT_TRUE(world.ready);
        CHandle* gate = world.Building(row.type, 0, 20, 20);
        ASSERT_NE(gate, nullptr);
        if (row.shutFirst)
            Send(gate, PMSG_BUILDING_DOORCLOSE);
        // Capturing starts after the preparatory shutting. Otherwise its own "Tor zu" line would
        // be found in the row where shutting a shut gate must log nothing.
        LogCapture log;
        // The answer is 0 in every row, even for a house or an order without effect, so only the
        // match bits and the log tell whether the gate moved.
        EXPECT_EQ(Send(gate, row.id), 0);
        EXPECT_EQ(gate->CheckMatchBits(kOpen), row.open);
        EXPECT_EQ(gate->CheckMatchBits(kShut), row.shut);
        EXPECT_EQ(log.Contains("CPropertyBuilding: Tor"), row.line != nullptr);
        if (row.line) {
            EXPECT_TRUE(log.Contains(row.line));
        }
    }
}

TEST(BuildingGates, AShutGateThatBecomesNeutralOpens)
{
    World world;
    CHandle* gate = world.Building(kGate, 0, 20, 20);
    ASSERT_NE(gate, nullptr);
    // A new gate already stands open, so without this step the final check would hold even if the
    // change of list did nothing.
    Send(gate, PMSG_BUILDING_DOORCLOSE);
    world.hm().ChangeHandleList(gate->GetHID(), 8);
    world.Tick();
    EXPECT_EQ(gate->GetHandleList(), 8);
    EXPECT_TRUE(gate->CheckMatchBits(kOpen));
}

TEST(SleepingBuildings, ABuildingPlacedOverASleeperPutsItToSleepAndWakesItWhenItGoes)
{
    World world;
    CHandle* beneath = world.Building(kSleeper, 0, 20, 20);
    ASSERT_NE(beneath, nullptr);
    EXPECT_EQ(Send(beneath, PMSG_BUILDING_ISSLEEPING), 0);
    // Another player's building, or one beside it, leaves it awake.
    world.Building(kOnTop, 1, 20, 20);
    world.Building(kOnTop, 0, 22, 20);
    EXPECT_EQ(Send(beneath, PMSG_BUILDING_ISSLEEPING), 0);

    // Same cell and same player: both are needed, as the two buildings placed before each missed
    // one of them.
    CHandle* top = world.Building(kOnTop, 0, 20, 20);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(Send(beneath, PMSG_BUILDING_ISSLEEPING), 1);
    // The building on top names the type of what lies beneath it, not its HID.
    EXPECT_EQ(Of(top).GetUndergroundBuilding(), kSleeper);
    EXPECT_EQ(beneath->GetShowStatusWord(), 0u);
    EXPECT_FALSE(beneath->IsSelectable());
    EXPECT_TRUE(beneath->HasStatus(0x40000));
    EXPECT_FALSE(Of(beneath).IsFinished()) << "a sleeper is a site again";
    EXPECT_FALSE(Of(beneath).IsPathBlocked());
    const int32_t counter = Of(beneath).GetBuildCounter();
    EXPECT_EQ(Send(beneath, PMSG_BUILDING_BUILDTICK, {1000, 0}), 0) << "nobody builds on a sleeper";
    EXPECT_EQ(Of(beneath).GetBuildCounter(), counter);

    // The building on top goes: the sleeper wakes as a site to be finished again.
    EXPECT_EQ(Send(top, PMSG_BUILDING_FINALLYDEATH), 0);
    // Asked without a Tick in between: the sleeper wakes while the message to the building on top
    // is being handled, not when that building is removed from its list.
    EXPECT_EQ(Send(beneath, PMSG_BUILDING_ISSLEEPING), 0);
    EXPECT_EQ(beneath->GetShowStatusWord(), 4u);
    EXPECT_TRUE(beneath->IsSelectable());
    EXPECT_FALSE(beneath->HasStatus(0x40000));
    EXPECT_FALSE(Of(beneath).IsFinished());
}

// Asleep, a master still passes the workers' work on to its parts: a part keeps being repaired
// while the building on top of its master stands.
TEST(SleepingBuildings, ASleepingMasterPassesTheWorkOnToItsParts)
{
    World world;
    CHandle* beneath = world.Building(kSleeper, 0, 20, 20);
    CHandle* part = world.Building(kSleeper, 0, 24, 20);
    ASSERT_NE(beneath, nullptr);
    ASSERT_NE(part, nullptr);
    // The first parameter is the number of parts, and their HIDs follow.
    Send(beneath, PMSG_BUILDING_SETSLAVELIST, {1, int32_t(part->GetHID())});
    ASSERT_EQ(Of(part).GetMasterBuilding(), beneath->GetHID());
    ASSERT_NE(world.Building(kOnTop, 0, 20, 20), nullptr);
    ASSERT_EQ(Send(beneath, PMSG_BUILDING_ISSLEEPING), 1);
    ASSERT_EQ(Send(part, PMSG_BUILDING_ISSLEEPING), 0) << "only the building right beneath sleeps";

    // Lowers the part's hit points so that there is something to repair; at full strength the rise
    // checked below could not show.
    part->GetValues().SetFraction(VALUE_HITPOINTS, 40000);
    const int32_t counter = Of(beneath).GetBuildCounter();
    Send(beneath, PMSG_BUILDING_BUILDTICK, {1000, 0});
    EXPECT_GT(part->GetValues().GetFraction(VALUE_HITPOINTS), 40000);
    EXPECT_EQ(Of(beneath).GetBuildCounter(), counter) << "the sleeper itself is not built";
}

TEST(BuildingRelocation, ALiftedBuildingIsSetDownWithNewLotsAndMeetingPoint)
{
    World world;
    CHandle* house = world.Building(GUID_HOUSE, 0, 20, 20);
    ASSERT_NE(house, nullptr);
    ASSERT_TRUE(Of(house).IsPathBlocked());
    // Noted before the lift, because setting down has to bring back the earlier word, whatever it
    // was, rather than a fixed value.
    const uint32_t shown = house->GetShowStatusWord();
    Send(house, PMSG_BUILDING_LIFT);
    EXPECT_EQ(Send(house, PMSG_BUILDING_ISSLEEPING), 1);
    EXPECT_EQ(house->GetShowStatusWord(), 0u);
    EXPECT_FALSE(house->IsSelectable());
    EXPECT_FALSE(Of(house).IsPathBlocked());
    EXPECT_FALSE(world.hm().Costs().GetBuildingGridCell(20, 20));

    // A cell is 4096 units wide, so adding 2048 gives its centre, here (30.5, 12.5). The move
    // happens between lift and set-down, since area, lots and meeting point are expected to follow
    // the new position.
    house->SetPosition(CPoint3D(CPoint2D(IntToFixed(30) + 2048, IntToFixed(12) + 2048), 0), true, false);
    Send(house, PMSG_BUILDING_SETDOWN);
    EXPECT_EQ(Send(house, PMSG_BUILDING_ISSLEEPING), 0);
    EXPECT_EQ(house->GetShowStatusWord(), shown);
    EXPECT_TRUE(house->IsSelectable());
    EXPECT_TRUE(Of(house).IsPathBlocked());
    EXPECT_TRUE(world.hm().Costs().GetBuildingGridCell(30, 12));
    const BuildingRect& area = Of(house).GetBuildingArea();
    EXPECT_EQ(area.left, 30);
    EXPECT_EQ(area.top, 12);
    // A 1 x 1 building has 12 lots, all around its new cell.
    ASSERT_EQ(Of(house).GetParkingLots().size(), 12u);
    for (const BuildingParkingLot& lot : Of(house).GetParkingLots()) {
        // The bounds are loose. Going by the one-cell table of the parking lot tests, lots reach
        // 0.125 beyond the cell, so x runs from 29.875 to 31.125 and z from 11.875 to 13.125.
        EXPECT_GE(lot.m_x, IntToFixed(29));
        EXPECT_LE(lot.m_x, IntToFixed(32));
        EXPECT_GE(lot.m_z, IntToFixed(11));
        EXPECT_LE(lot.m_z, IntToFixed(14));
    }
    // The meeting point is laid afresh three cells up from the centre: z 12.5 gives 9.5, with x
    // unchanged.
    EXPECT_EQ(Of(house).GetMeetingPoint().m_x, house->GetPosX());
    EXPECT_EQ(Of(house).GetMeetingPoint().m_z, house->GetPosZ() - IntToFixed(3));
}

TEST(BuildingRallyFlag, OnlyATypeWithTheMeetingPointButtonTellsWhereItsFlagStands)
{
    World world;
    {
        // The working folder is changed only for this block. The toolbar has to be read before the
        // questions below, since its buttons decide whether a type has a flag.
        const ScopedWorkingFolder sourceFolder(KORVANTH_SOURCE_DIR);
        ASSERT_TRUE(world.hm().GetEconomy().Toolbar().Read());
    }
    CHandle* house = world.Building(GUID_HOUSE, 0, 20, 20);
    CHandle* gate = world.Building(kGate, 0, 26, 20);
    CHandle* soldier = world.Create(GUID_SOLDIER, 0, 30, 30);
    ASSERT_TRUE(house && gate && soldier);
    // Returns the answer followed by the block's parameters as the receiver left them, so index 0
    // is the answer and index 4 the fourth parameter. The count must suit the message: 2 for the
    // point, 4 for the flag.
    auto ask = [](CHandle* h, int32_t id, int32_t count) {
        CMessageBlock msg = CMessageBlock::WithCount(id, count);
        const int32_t answer = h->SendMessage(msg);
        std::vector<int32_t> out{answer};
        for (int32_t i = 0; i < count; ++i)
            out.push_back(msg.Param(i));
        return out;
    };
    // The gate's toolbar has no meeting-point button: no flag, no point on the minimap.
    EXPECT_EQ(ask(gate, PMSG_BUILDING_GETMEETINGPOINT, 2)[0], -1);
    EXPECT_EQ(ask(gate, PMSG_BUILDING_DRAWMEETINGFLAG, 4)[0], -1);

    Send(house, PMSG_BUILDING_SETMEETINGPOINT, {IntToFixed(24), IntToFixed(18)});
    const CPoint3D& point = Of(house).GetMeetingPoint();
    EXPECT_EQ(ask(house, PMSG_BUILDING_GETMEETINGPOINT, 2), (std::vector<int32_t>{0, IntToFixed(24), IntToFixed(18)}));
    // The flag's reply is x, height, z and the HID of the followed unit, or -1 for none. The order
    // gave no height, so the expected one is read from the building.
    EXPECT_EQ(ask(house, PMSG_BUILDING_DRAWMEETINGFLAG, 4),
              (std::vector<int32_t>{0, IntToFixed(24), point.m_y, IntToFixed(18), -1}));

    // Following a unit, the flag names it; once the unit is gone it stands at the last point.
    Send(house, PMSG_BUILDING_SETMEETINGPOINT, {-1, int32_t(soldier->GetHID())});
    EXPECT_EQ(ask(house, PMSG_BUILDING_DRAWMEETINGFLAG, 4)[4], int32_t(soldier->GetHID()));
    world.hm().DeleteHandle(soldier->GetHID());
    EXPECT_EQ(ask(house, PMSG_BUILDING_DRAWMEETINGFLAG, 4)[4], -1);
}

TEST(BuildingFootprint, TheBuildingGridBorderGrowsOnlyWithinAFootprintGrid)
{
    struct Row {
        const char* name;
        std::vector<int32_t> grows;
        int32_t markedOut;  // cells beyond the building marked on its west side
        bool refused;
    };
    // A refused step leaves the border as it was: with {10, 10} the first step is taken and the
    // second refused, so 10 cells stay marked.
    const Row rows[] = {
        {"no border", {0}, 0, false},
        {"a border of two", {2}, 2, false},
        {"borders add up", {2, 3}, 5, false},
        {"a negative border is refused", {-1}, 0, true},
        {"one wider than the grid is refused", {19}, 0, true},
        {"and so is one that would add up beyond it", {10, 10}, 10, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        CHandle* house = world.Building(GUID_HOUSE, 0, 30, 30);
        ASSERT_NE(house, nullptr);
        LogCapture log;
        for (int32_t n : row.grows)
            Send(house, PMSG_BUILDING_SETVALUE, {n});
        EXPECT_EQ(log.Contains("abgelehnt"), row.refused);
        // Looks two cells past the widest accepted border. For {2, 3} cells 1 to 5 must be marked
        // and 6 to 12 free; for {10, 10} cells 11 and 12 show that the second step added nothing.
        for (int32_t d = 1; d <= 12; ++d)
            EXPECT_EQ(world.hm().Costs().GetBuildingGridCell(30 - d, 30), d <= row.markedOut) << "cell " << d << " west";
    }
}

TEST(BuildingParts, AMasterThatChangesHandsTakesItsPartsAlong)
{
    World world;
    CHandle* master = world.Building(GUID_HOUSE, 0, 10, 10);
    CHandle* b = world.Building(GUID_HOUSE, 0, 12, 10);
    CHandle* c = world.Building(GUID_HOUSE, 0, 14, 10);
    Send(master, PMSG_BUILDING_SETSLAVELIST, {2, int32_t(b->GetHID()), int32_t(c->GetHID())});
    LogCapture log;
    // Each of the three is ordered over by its own call, and the moves are completed in the one
    // Tick below. What is tested is that the links survive on both sides.
    for (CHandle* h : {master, b, c})
        world.hm().ChangeHandleList(h->GetHID(), 1);
    world.Tick();
    for (CHandle* h : {master, b, c})
        EXPECT_EQ(h->GetHandleList(), 1);
    // The expected HIDs are read after the move, so the check is that the list names the parts as
    // they are now, in their old order.
    const CIntList& parts = Of(master).GetSlaveBuildings();
    EXPECT_EQ(std::vector<int32_t>(parts.begin(), parts.end()),
              (std::vector<int32_t>{int32_t(b->GetHID()), int32_t(c->GetHID())}));
    EXPECT_EQ(Of(b).GetMasterBuilding(), master->GetHID());
    EXPECT_EQ(Of(c).GetMasterBuilding(), master->GetHID());
    EXPECT_FALSE(log.Contains("abgelehnt")) << "the links follow the move";
}

TEST(BuildingParts, AMultiPartBuildingIsRemovedOnlyAsAWhole)
{
    World world;
    CHandle* master = world.Building(GUID_HOUSE, 0, 10, 10);
    CHandle* part = world.Building(GUID_HOUSE, 0, 12, 10);
    CHandle* other = world.Building(GUID_HOUSE, 0, 14, 10);
    Send(master, PMSG_BUILDING_SETSLAVELIST, {2, int32_t(part->GetHID()), int32_t(other->GetHID())});
    // Noted beforehand, because the handles are gone after the last Tick and their pointers must
    // not be used to ask for a HID.
    const HID masterHid = master->GetHID(), partHid = part->GetHID(), otherHid = other->GetHID();

    // The master is down, a part still stands: nothing goes.
    master->GetValues().SetCurrent(VALUE_HITPOINTS, 0);
    // Here 1 means that the removal is refused and 0, as further down, that it is granted.
    EXPECT_EQ(Send(master, PMSG_BUILDING_FINALLYDEATH), 1);
    world.Tick();
    EXPECT_NE(world.hm().GetHandle(masterHid, false), nullptr);
    EXPECT_NE(world.hm().GetHandle(partHid, false), nullptr);

    // Every member down: all go together.
    part->GetValues().SetCurrent(VALUE_HITPOINTS, 0);
    other->GetValues().SetCurrent(VALUE_HITPOINTS, 0);
    // Only the master is told; the parts have to go with it without a message of their own.
    EXPECT_EQ(Send(master, PMSG_BUILDING_FINALLYDEATH), 0);
    world.Tick();
    EXPECT_EQ(world.hm().GetHandle(masterHid, false), nullptr);
    EXPECT_EQ(world.hm().GetHandle(partHid, false), nullptr);
    EXPECT_EQ(world.hm().GetHandle(otherHid, false), nullptr);
}

TEST(BuildingParts, APartThatGoesIsStruckFromItsMastersList)
{
    World world;
    CHandle* master = world.Building(GUID_HOUSE, 0, 10, 10);
    CHandle* part = world.Building(GUID_HOUSE, 0, 12, 10);
    Send(master, PMSG_BUILDING_SETSLAVELIST, {1, int32_t(part->GetHID())});
    // Asked of the part itself, removal is granted although its master still stands and the part
    // has lost no hit points. Asking the master in the test above was refused for a standing part.
    EXPECT_EQ(Send(part, PMSG_BUILDING_FINALLYDEATH), 0);
    world.Tick();
    // The master has to drop the link itself, or its list would go on naming a building that no
    // longer exists.
    EXPECT_TRUE(Of(master).GetSlaveBuildings().IsEmpty());
    EXPECT_NE(world.hm().GetHandle(master->GetHID(), false), nullptr);
}

} // namespace building_gates_test
