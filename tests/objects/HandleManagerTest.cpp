/*
 * Checks how the manager gives objects their HIDs, keeps them in the slots of lists with a fixed
 * capacity, and removes or renames them. A HID packs slot, list and generation, so a lookup can
 * tell a living object from an earlier one in the same slot. KillHandle and ChangeHandleList just
 * queue their work, which ProcessKillList and ProcessMoveList carry out later; DeleteHandle and
 * MoveHandleToList act at once. Tests use ObjectTestWorld directly, or through SizedWorld when
 * they choose the capacities themselves.
 */
#include "objects/HandleManagerWorld.h"
#include "ObjectTestWorld.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "path/PathPlanner.h"
#include "world/HeightMap.h"
#include "world/SectorGrid.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

namespace {
constexpr int32_t kManagerPlayer = 0;
constexpr int32_t kOtherPlayer = 3;
// The generation fills the low eleven bits of a HID, so it runs from 0 to 2047 before it wraps.
constexpr int32_t kGenerations = 2048;

std::string HexHID(HID hid)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<uint32_t>(hid));
    return text;
}

// The demo types in lists of the given capacities.
struct SizedWorld {
    explicit SizedWorld(const int32_t (&capacities)[HANDLE_LIST_COUNT])
    {
        // No property.ini is read from the working folder, so InitLevel reports false; whether
        // the lists exist tells whether the level was taken.
        world.hm().InitLevel(capacities, kTestMapSize, kTestMapSize, kTestTile, kTestTile, kTestTile, "");
        // The types come in by hand after InitLevel, so that GUID_SOLDIER and the others are known
        // when a test creates them.
        world.hm().GetTypeCatalog().ReadText(ReadDemoFile("data/gifcon/property.ini"));
        // List 0 answers for the whole level. CapacityOutsideTheRangeRefusesTheLevel spoils list 5
        // and still expects false here, so a bad capacity further on must leave list 0 without its
        // own too.
        ok = world.hm().Registry().GetCapacity(0) == capacities[0];
    }
    ObjectTestWorld world;
    bool ok = false;
};
} // namespace

TEST(HandleIds, LayoutOfSlotListAndGeneration)
{
    struct Case {
        const char* name;
        int32_t slot, list, generation;
        const char* hex;
    };
    // The slot starts at bit 16, the list takes the five bits from 11 and the generation the
    // eleven lowest. Slot 3, list 1, generation 2 is 0x30000 + 0x800 + 2 = 0x00030802. Slot 49998
    // is 0xc34e and sets the topmost bit, so HIDSlot has to read it back without a sign.
    const Case cases[] = {
        {"slot 3, list 1, generation 2", 3, 1, 2, "00030802"},
        {"first slot of list 0", 0, 0, 1, "00000001"},
        {"last list, last generation", 1, 10, 2047, "000157ff"},
        {"highest slot", 49998, 9, 5, "c34e4805"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HID hid = MakeHID(c.slot, c.list, c.generation);
        EXPECT_EQ(HexHID(hid), c.hex);
        EXPECT_EQ(HIDSlot(hid), c.slot);
        EXPECT_EQ(HIDList(hid), c.list);
        EXPECT_EQ(HIDGeneration(hid), c.generation);
    }
}

TEST(HandleIds, LookUpRefusesWhatNamesNoObject)
{
    ObjectTestWorld world;
    CHandle* soldier = world.Create(GUID_SOLDIER, kManagerPlayer);
    ASSERT_NE(soldier, nullptr);
    const HID hid = soldier->GetHID();
    struct Case {
        const char* name;
        HID hid;
    };
    // Lists 11 and 31 fit the five bits of the list field but lie past the last list, 10, so the
    // lookup has to check the number before it uses it. The last two rows name a real list and
    // slot and fail on the generation or on the empty slot.
    const Case cases[] = {
        {"no object", HID_NONE},
        {"invalid", HID_INVALID},
        {"list 11", MakeHID(HIDSlot(hid), 11, HIDGeneration(hid))},
        {"list 31", MakeHID(HIDSlot(hid), 31, HIDGeneration(hid))},
        {"slot past the capacity", MakeHID(100, kManagerPlayer, HIDGeneration(hid))},
        {"other generation", MakeHID(HIDSlot(hid), kManagerPlayer, HIDGeneration(hid) + 1)},
        {"free slot", MakeHID(HIDSlot(hid) + 1, kManagerPlayer, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(world.hm().GetHandle(c.hid, false), nullptr);
    }
    EXPECT_EQ(world.hm().GetHandle(hid, false), soldier);
    // A dead object is still in its slot. The second argument of GetHandle decides: true hides it,
    // false still returns it.
    soldier->SetStatus(STATUS_DIED, true);
    EXPECT_EQ(world.hm().GetHandle(hid, true), nullptr);
    EXPECT_EQ(world.hm().GetHandle(hid, false), soldier);
}

TEST(HandleIds, ReuseOfASlotBumpsTheGenerationAndLeavesTheOldHIDStale)
{
    const int32_t capacities[HANDLE_LIST_COUNT] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    SizedWorld sized(capacities);
    ASSERT_TRUE(sized.ok);
    ObjectTestWorld& w = sized.world;
    CHandle* first = w.Create(GUID_SOLDIER, 1);
    ASSERT_NE(first, nullptr);
    const HID old = first->GetHID();
    // A slot's first object gets generation 1, not 0: slot 0, list 1, generation 1 gives 0x800 +
    // 1.
    EXPECT_EQ(HexHID(old), "00000801");
    w.hm().DeleteHandle(old);
    CHandle* second = w.Create(GUID_WORKER, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(HIDSlot(second->GetHID()), 0);
    EXPECT_EQ(HIDGeneration(second->GetHID()), 2);
    // Slot and list of the old HID match the worker now standing there; the generation alone, 1
    // against 2, keeps it from being found.
    EXPECT_EQ(w.hm().GetHandle(old, false), nullptr);
    EXPECT_EQ(w.hm().GetHandle(second->GetHID(), false), second);
}

TEST(HandleIds, GenerationsWrapButTheFirstSlotOfList0NeverBecomesHID0)
{
    const int32_t capacities[HANDLE_LIST_COUNT] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    SizedWorld sized(capacities);
    ASSERT_TRUE(sized.ok);
    ObjectTestWorld& w = sized.world;
    for (int32_t list : {0, 2}) {
        SCOPED_TRACE(list);
        std::set<int32_t> seen;
        for (int32_t i = 0; i < kGenerations + 2; ++i) {
            CHandle* h = w.Create(GUID_SOLDIER, list);
            ASSERT_NE(h, nullptr);
            const HID hid = h->GetHID();
            // Slot 0, list 0 and generation 0 together would make the HID 0, which reads as no
            // object.
            ASSERT_FALSE(IsNoHID(hid)) << i;
            ASSERT_EQ(w.hm().GetHandle(hid, false), h) << i;
            seen.insert(HIDGeneration(hid));
            w.hm().DeleteHandle(hid);
        }
        // Slot 0 of list 0 skips generation 0; every other slot uses all 2048.
        EXPECT_EQ(seen.count(0), list == 0 ? 0u : 1u);
        // In list 0 the sequence goes from 2047 back to 1, giving 2047 different values; in list 2
        // it goes through 0 and gives 2048.
        EXPECT_EQ(seen.size(), list == 0 ? size_t(kGenerations - 1) : size_t(kGenerations));
    }
}

TEST(HandleLists, CapacityOutsideTheRangeRefusesTheLevel)
{
    for (int32_t bad : {0, -1, HANDLE_LIST_CAPACITY_MAX + 1}) {
        SCOPED_TRACE(bad);
        // Opened before the world is built, because the warning is given while InitLevel runs
        // inside the constructor.
        LogCapture log;
        int32_t capacities[HANDLE_LIST_COUNT] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
        capacities[5] = bad;
        SizedWorld sized(capacities);
        EXPECT_FALSE(sized.ok);
        EXPECT_EQ(log.Count(LOG_WARNING), 1u);
        // No object may be made in a refused level.
        EXPECT_EQ(sized.world.Create(GUID_SOLDIER, kManagerPlayer), nullptr);
    }
}

TEST(HandleLists, AFullListRefusesWithItsCapacityAndChangesNothing)
{
    const int32_t capacities[HANDLE_LIST_COUNT] = {2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    SizedWorld sized(capacities);
    ObjectTestWorld& w = sized.world;
    ASSERT_NE(w.Create(GUID_SOLDIER, kManagerPlayer), nullptr);
    ASSERT_NE(w.Create(GUID_SOLDIER, kManagerPlayer), nullptr);
    LogCapture log;
    EXPECT_EQ(w.Create(GUID_SOLDIER, kManagerPlayer), nullptr);
    // The number in brackets is the capacity of list 0. The literal is cut after \xfc because a
    // following b would be read as another hex digit.
    EXPECT_TRUE(log.Contains("wird \xfc" "berschritten. (2)")) << ::testing::PrintToString(log.Texts());
    EXPECT_EQ(w.hm().Registry().GetCount(kManagerPlayer), 2);
}

TEST(HandleLists, CreationRulesForListsPositionsTowersAndReplacedTypes)
{
    ObjectTestWorld world;
    CHandleManager& hm = world.hm();
    struct Case {
        const char* name;
        GUID guid;
        int32_t list;
        uint32_t flags;
        float x;
        int32_t expectList; // -1: refused
        const char* log;
    };
    const float inside = 100.0f;
    const float edge = static_cast<float>(kTestMapSize * kTestTile);
    // Trees and gold go to their own lists although list 4 was asked for, with or without the
    // chosen flag. For a soldier the flag makes the difference: list 9 is accepted without it and
    // changed to list 0 with it. List 11 does not exist and is refused instead of corrected. A row
    // with a null log demands that neither a warning nor an error is written, even where the
    // creation is refused.
    const Case cases[] = {
        {"tree goes to list 9", GUID_TREE, 4, 0, inside, HANDLE_LIST_TREES, nullptr},
        {"gold goes to list 10", GUID_GOLD, 4, CREATE_LIST_CHOSEN, inside, HANDLE_LIST_RESOURCES, nullptr},
        {"list 9 asked without the chosen flag", GUID_SOLDIER, 9, 0, inside, 9, nullptr},
        {"list 9 asked with the chosen flag", GUID_SOLDIER, 9, CREATE_LIST_CHOSEN, inside, 0,
         "no valid hl, correct hl to player1\n"},
        {"list 11", GUID_SOLDIER, 11, 0, inside, -1, "no valid hl, ignoring create handle\n"},
        {"x = 0 is inside", GUID_SOLDIER, 1, 0, 0.0f, 1, nullptr},
        {"x at the map edge is outside", GUID_SOLDIER, 1, 0, edge, -1, "init.Pos.x ung\xfc" "ltig"},
        {"tower that does not exist", GUID_SOLDIER, 1, CREATE_TOWER, inside, -1, "Turm 7 existiert nicht"},
        {"unknown type", 4711, 1, 0, inside, -1, nullptr},
        {"not valid", GUID_SOLDIER, 1, 0x80000000u, inside, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const int32_t before = hm.Registry().GetCount(-1);
        CreateHandleRequest request;
        // 0x80000000 is this table's own mark for a request without CREATE_VALID; it is not handed
        // on to the manager.
        request.flags = (c.flags == 0x80000000u) ? CREATE_HAS_POSITION : (CREATE_VALID | CREATE_HAS_POSITION | c.flags);
        request.guid = c.guid;
        request.handleList = c.list;
        request.towerId = 7;
        request.position = Vector3(c.x, 0.0f, inside);
        CHandle* h = hm.CreateHandle(request, "");
        if (c.expectList < 0) {
            EXPECT_EQ(h, nullptr);
            EXPECT_EQ(hm.Registry().GetCount(-1), before);
        } else {
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(h->GetHandleList(), c.expectList);
            // CreateHandle writes to the request: the flag is set on return even in rows that did
            // not pass it.
            EXPECT_TRUE(request.flags & CREATE_LIST_CHOSEN);
        }
        if (c.log)
            EXPECT_TRUE(log.Contains(c.log)) << ::testing::PrintToString(log.Texts());
        else
            EXPECT_EQ(log.Count(LOG_WARNING | LOG_ERROR), 0u) << ::testing::PrintToString(log.Texts());
    }
    EXPECT_EQ(hm.Registry().GetCount(HANDLE_LIST_COUNT), hm.Registry().GetCount(-1));
}

TEST(HandleLists, EnumerationWalksSlotsInOrder)
{
    ObjectTestWorld world;
    std::vector<HID> made;
    for (int i = 0; i < 4; ++i)
        made.push_back(world.Create(GUID_SOLDIER, kOtherPlayer)->GetHID());
    // Leaves a gap in the second slot, which both walks have to step over.
    world.hm().DeleteHandle(made[1]);
    const std::vector<HID> expect = {made[0], made[2], made[3]};
    std::vector<HID> seen;
    // Next gets just the list, so the registry keeps the place of this walk; a second walk over
    // the same list inside the loop would disturb it.
    for (CHandle* h = world.hm().Registry().First(kOtherPlayer); h; h = world.hm().Registry().Next(kOtherPlayer))
        seen.push_back(h->GetHID());
    EXPECT_EQ(seen, expect);
    seen.clear();
    for (HID hid = world.hm().GetFirstHIDOfList(kOtherPlayer); hid != HID_NONE; hid = world.hm().Registry().NextHID(hid))
        seen.push_back(hid);
    EXPECT_EQ(seen, expect);
    EXPECT_EQ(world.hm().GetFirstHIDOfList(kOtherPlayer + 1), HID_NONE);
}

TEST(HandleRemoval, KillIsDeferredAndDeletesOnce)
{
    ObjectTestWorld world;
    CHandleManager& hm = world.hm();
    CHandle* soldier = world.Create(GUID_SOLDIER, kManagerPlayer, 3, 4, CREATE_COUNTS_FOR_PLAYER);
    const HID hid = soldier->GetHID();
    EXPECT_EQ(hm.GetGuidGroups().GetGuidCount(kManagerPlayer, GUID_SOLDIER), 1);
    // Queuing does not look for duplicates: the same HID twice gives two entries, while
    // HID_INVALID adds none. ProcessKillList has to cope with the second entry, whose object is
    // gone by then.
    hm.KillHandle(hid);
    hm.KillHandle(hid);
    hm.KillHandle(HID_INVALID);
    EXPECT_EQ(hm.GetHandle(hid, false), soldier); // still complete until the end of the tick
    EXPECT_EQ(hm.Registry().GetKillList().size(), 2u);
    hm.ProcessKillList();
    EXPECT_EQ(hm.GetHandle(hid, false), nullptr);
    EXPECT_EQ(hm.Registry().GetCount(kManagerPlayer), 0);
    EXPECT_EQ(hm.GetGuidGroups().GetGuidCount(kManagerPlayer, GUID_SOLDIER), 0);
    EXPECT_TRUE(hm.Registry().GetKillList().empty());
    EXPECT_TRUE(hm.Registry().GetTickList(0).empty());
}

TEST(HandleRemoval, KillingARiderTakesTheMountOnlyWhenBothAreLinkedAsRiderAndMount)
{
    struct Case {
        const char* name;
        uint32_t riderBits, mountBits;
        bool mountDies;
    };
    // The link alone is not enough: one side has to be mounted and the other carrying, in either
    // direction. If one bit is missing, the partner lives on.
    const Case cases[] = {
        {"mounted rider", STATUS_ISMOUNTED, STATUS_CARRIING, true},
        {"carrier", STATUS_CARRIING, STATUS_ISMOUNTED, true},
        {"linked without the bits", 0, 0, false},
        {"only the rider has the bit", STATUS_ISMOUNTED, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectTestWorld world;
        CHandle* rider = world.Create(GUID_SOLDIER, kManagerPlayer);
        CHandle* mount = world.Create(GUID_WORKER, kManagerPlayer);
        const HID mountHid = mount->GetHID();
        rider->SetLinkedHID(mountHid);
        mount->SetLinkedHID(rider->GetHID());
        rider->SetStatus(c.riderBits, true);
        mount->SetStatus(c.mountBits, true);
        world.hm().KillHandle(rider->GetHID());
        world.hm().ProcessKillList();
        EXPECT_EQ(world.hm().GetHandle(mountHid, false) == nullptr, c.mountDies);
    }
}

TEST(HandleRemoval, MoveGivesANewHIDAndUpdatesThePartner)
{
    ObjectTestWorld world;
    CHandleManager& hm = world.hm();
    CHandle* rider = world.Create(GUID_SOLDIER, kManagerPlayer, 3, 4, CREATE_COUNTS_FOR_PLAYER);
    CHandle* mount = world.Create(GUID_WORKER, kManagerPlayer);
    mount->SetLinkedHID(rider->GetHID());
    rider->SetLinkedHID(mount->GetHID());
    const HID old = rider->GetHID();
    // The height map names the rider in a cell; the sector grid files it once.
    ASSERT_NE(hm.World().GetHeightMap(), nullptr);
    hm.World().GetHeightMap()->SetHeight(3, 4, IntToFixed(1), old, true);
    HandlePtrList near;
    // Counts how often the rider is filed in the sectors from (0, 0) to (15, 15). A count rather
    // than a search shows a double entry as well as a missing one.
    const auto filed = [&] {
        near.clear();
        hm.GetSectorGrid()->CollectInSectors(0, 0, 15, 15, near, false);
        return std::count(near.begin(), near.end(), rider);
    };
    ASSERT_EQ(filed(), 1);
    hm.ChangeHandleList(old, kManagerPlayer); // own list: nothing queued
    EXPECT_TRUE(hm.Registry().GetPendingMoves().empty());
    hm.ChangeHandleList(old, kOtherPlayer);
    hm.ChangeHandleList(old, kOtherPlayer + 1); // names the old HID once the first has moved
    // The first entry moves the rider and so makes its old HID stale; the second finds no object
    // under it, and the result is false although the first move was done.
    EXPECT_FALSE(hm.ProcessMoveList());
    const HID now = rider->GetHID();
    EXPECT_EQ(HIDList(now), kOtherPlayer);
    EXPECT_EQ(hm.GetHandle(old, false), nullptr);
    EXPECT_EQ(hm.GetHandle(now, false), rider);
    // The move has to reach the places that stored the old HID or its list: the partner's link,
    // the cell of the height map and the type counts of both players.
    EXPECT_EQ(mount->GetLinkedHID(), now);
    EXPECT_EQ(hm.World().GetHeightMap()->GetHID(3, 4), now);
    EXPECT_EQ(filed(), 1);
    EXPECT_EQ(hm.GetGuidGroups().GetGuidCount(kManagerPlayer, GUID_SOLDIER), 0);
    EXPECT_EQ(hm.GetGuidGroups().GetGuidCount(kOtherPlayer, GUID_SOLDIER), 1);
    EXPECT_EQ(hm.Registry().GetCount(kManagerPlayer), 1);
    EXPECT_EQ(hm.Registry().GetCount(kOtherPlayer), 1);
    HID unused = HID_NONE;
    // A move to the list the object is already in and a move to a list past the last are both
    // refused.
    EXPECT_FALSE(hm.MoveHandleToList(now, kOtherPlayer, unused));
    EXPECT_FALSE(hm.MoveHandleToList(now, HANDLE_LIST_COUNT, unused));

    // MoveAllHandlesToList only works between player lists.
    hm.MoveAllHandlesToList(kOtherPlayer, HANDLE_LIST_TREES);
    EXPECT_TRUE(hm.Registry().GetPendingMoves().empty());
    hm.MoveAllHandlesToList(kManagerPlayer, kOtherPlayer);
    EXPECT_EQ(hm.Registry().GetPendingMoves().size(), 1u);

    // Trees are filed apart: a unit moved into their list and then deleted leaves no entry.
    HID treeHid = HID_NONE;
    ASSERT_TRUE(hm.MoveHandleToList(now, HANDLE_LIST_TREES, treeHid));
    EXPECT_EQ(filed(), 1);
    mount->SetLinkedHID(HID_NONE);
    hm.DeleteHandle(treeHid);
    EXPECT_EQ(filed(), 0);
}

TEST(HandleRemoval, MoveIntoAFullListIsRefusedAndTheObjectStays)
{
    const int32_t capacities[HANDLE_LIST_COUNT] = {4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    SizedWorld sized(capacities);
    ObjectTestWorld& w = sized.world;
    ASSERT_NE(w.Create(GUID_SOLDIER, 1), nullptr);
    CHandle* mover = w.Create(GUID_SOLDIER, kManagerPlayer);
    const HID hid = mover->GetHID();
    LogCapture log;
    HID newHid = HID_NONE;
    // A free slot in the target is needed before the object leaves its own. On refusal the HID,
    // both counts and the output argument stay as they were.
    EXPECT_FALSE(w.hm().MoveHandleToList(hid, 1, newHid));
    EXPECT_EQ(log.Count(LOG_WARNING), 1u);
    EXPECT_EQ(newHid, HID_NONE);
    EXPECT_EQ(w.hm().GetHandle(hid, false), mover);
    EXPECT_EQ(mover->GetHID(), hid);
    EXPECT_EQ(w.hm().Registry().GetCount(kManagerPlayer), 1);
    EXPECT_EQ(w.hm().Registry().GetCount(1), 1);
}

TEST(HandleRemoval, DeleteAllHandlesLeavesNothingPointingAtTheObjects)
{
    ObjectTestWorld world;
    CHandleManager& hm = world.hm();
    CHandle* a = world.Create(GUID_SOLDIER, kManagerPlayer, 3, 3);
    CHandle* b = world.Create(GUID_SOLDIER, kManagerPlayer, 4, 3);
    hm.GetFog().SetShowMode(0); // only what the player sees can be selected
    hm.GetSelection().SelectHandle(a, false);
    hm.GetSelection().SelectHandle(b, false);
    ASSERT_EQ(hm.GetSelection().GetSelectionCount(), 2);
    // Fills the different queues before the deletion: the kill list, the pending moves and,
    // through the stopped list, the objects that run meanwhile.
    hm.KillHandle(a->GetHID());
    hm.ChangeHandleList(b->GetHID(), kOtherPlayer);
    hm.StopHandleList(kOtherPlayer);
    world.Create(GUID_SOLDIER, kOtherPlayer);
    hm.DeleteAllHandles();
    EXPECT_EQ(hm.Registry().GetCount(-1), 0);
    EXPECT_EQ(hm.GetSelection().GetSelectionCount(), 0);
    EXPECT_TRUE(hm.GetSelection().GetSelectionGroups().empty());
    EXPECT_TRUE(hm.Registry().GetNew().empty());
    EXPECT_TRUE(hm.Registry().GetKillList().empty());
    EXPECT_TRUE(hm.Registry().GetPendingMoves().empty());
    EXPECT_TRUE(hm.Registry().GetTempRunning(kOtherPlayer).empty());
    EXPECT_TRUE(hm.Registry().GetTickList(0).empty());
    EXPECT_TRUE(hm.Registry().GetTickList(1).empty());
    // The next tick must find nothing stale to work on.
    world.TickCycle();
}

TEST(HandleRunning, StoppedListsAndObjectsThatRunMeanwhile)
{
    ObjectTestWorld world;
    CHandleManager& hm = world.hm();
    CHandle* old = world.Create(GUID_SOLDIER, kOtherPlayer);
    const HID oldHid = old->GetHID();
    EXPECT_EQ(hm.Registry().GetTickList(0).size() + hm.Registry().GetTickList(1).size(), 1u);
    // Stopping and starting a list flush the planner's pending cells: the planes of the larger
    // units follow a blocked cell then.
    PathPlanner* planner = hm.World().GetPathPlanner();
    ASSERT_NE(planner, nullptr);
    constexpr int32_t kLargePlane = 3;
    // Blocks a cell and tells whether the large plane already shows it. Both calls expect false,
    // as the change is still pending then.
    const auto blockAndSee = [&](int32_t column) {
        planner->SetCell(1, column, 10, true);
        return planner->GetGridCell(kLargePlane, column, 10) == PATH_CELL_BLOCKED;
    };
    EXPECT_FALSE(blockAndSee(10));
    hm.StopHandleList(kOtherPlayer);
    EXPECT_EQ(planner->GetGridCell(kLargePlane, 10, 10), PATH_CELL_BLOCKED);
    EXPECT_FALSE(hm.Registry().IsRunning(kOtherPlayer));
    EXPECT_TRUE(hm.Registry().GetTickList(0).empty() && hm.Registry().GetTickList(1).empty());
    // An object made in a stopped list gets no place in the tick lists and is noted as temporarily
    // running instead.
    CHandle* scene = world.Create(GUID_SOLDIER, kOtherPlayer);
    const HID sceneHid = scene->GetHID();
    EXPECT_EQ(scene->GetGameTickListIndex(), -1);
    EXPECT_EQ(hm.Registry().GetTempRunning(kOtherPlayer), std::vector<HID>{sceneHid});
    hm.AddTempRunningHandle(oldHid, true);
    hm.AddTempRunningHandle(oldHid, true);
    EXPECT_EQ(hm.Registry().GetTempRunning(kOtherPlayer).size(), 2u);
    // Taking the old soldier out again saves it, because StartHandleList deletes the objects still
    // noted as temporary.
    hm.RemoveTempRunningHandle(oldHid);
    EXPECT_FALSE(blockAndSee(20));
    hm.StartHandleList(kOtherPlayer);
    EXPECT_EQ(planner->GetGridCell(kLargePlane, 20, 10), PATH_CELL_BLOCKED);
    EXPECT_TRUE(hm.Registry().IsRunning(kOtherPlayer));
    EXPECT_EQ(hm.GetHandle(sceneHid, false), nullptr);
    EXPECT_EQ(hm.GetHandle(oldHid, false), old);
    EXPECT_TRUE(hm.Registry().GetTempRunning(kOtherPlayer).empty());
    EXPECT_EQ(hm.Registry().GetTickList(0).size() + hm.Registry().GetTickList(1).size(), 1u);
}

TEST(HandleRunning, GameTickListsStayBalancedAndSkipPlainTrees)
{
    ObjectTestWorld world;
    CHandleManager& hm = world.hm();
    // A new object joins the shorter tick list, so ten of them split into five and five.
    for (int i = 0; i < 10; ++i)
        world.Create(GUID_SOLDIER, kManagerPlayer);
    EXPECT_EQ(hm.Registry().GetTickList(0).size(), 5u);
    EXPECT_EQ(hm.Registry().GetTickList(1).size(), 5u);
    CHandle* next = world.Create(GUID_SOLDIER, kManagerPlayer);
    EXPECT_EQ(next->GetGameTickListIndex(), 0); // tie: list 0
    CHandle* after = world.Create(GUID_SOLDIER, kManagerPlayer);
    EXPECT_EQ(after->GetGameTickListIndex(), 1);
    CHandle* tree = world.Create(GUID_TREE, kManagerPlayer, 20, 20);
    EXPECT_EQ(tree->GetGameTickListIndex(), -1);
    EXPECT_EQ(hm.Registry().GetTickList(0).size() + hm.Registry().GetTickList(1).size(), 12u);
}

// Many objects over all lists; half of them die or change owner in one tick, then the lists
// fill again. Every HID must still say exactly whether its object lives.
TEST(HandleStress, CreateKillMoveAndCreateAgainKeepEveryHIDTrue)
{
    // Lists 0 to 8 offer 17000 slots, trees and resources 2500 each: 22000 for 20000 objects.
    // About a fifth of the picks are trees or gold, which leaves roughly 16000 soldiers for the
    // first nine lists.
    const int32_t capacities[HANDLE_LIST_COUNT] = {2000, 2000, 2000, 2000, 2000, 2000, 2000, 2000, 1000, 2500, 2500};
    SizedWorld sized(capacities);
    ASSERT_TRUE(sized.ok);
    ObjectTestWorld& w = sized.world;
    CHandleManager& hm = w.hm();
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so a failure comes back in the same way
    // on the next run. It yields 15 bits, so n has to lie between 1 and 32768 for each value below
    // it to be reachable.
    auto next = [&seed](uint32_t n) {
        seed = seed * 214013u + 2531011u;
        return ((seed >> 16) & 0x7FFF) % n;
    };
    constexpr int32_t kObjects = 20000;
    std::map<HID, CHandle*> live;
    std::vector<HID> stale;
    auto create = [&](int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t pick = next(20);
            GUID guid = pick < 2 ? GUID_TREE : pick < 4 ? GUID_GOLD : GUID_SOLDIER;
            if ((guid == GUID_TREE && hm.Registry().GetCount(HANDLE_LIST_TREES) == capacities[HANDLE_LIST_TREES]) ||
                (guid == GUID_GOLD && hm.Registry().GetCount(HANDLE_LIST_RESOURCES) == capacities[HANDLE_LIST_RESOURCES]))
                guid = GUID_SOLDIER;
            // A random list with room (lists 0..8 together hold more than all objects).
            int32_t list = static_cast<int32_t>(next(HANDLE_LIST_NEUTRAL + 1));
            // Goes on to the next list, from the last back to 0. It ends as long as one of these
            // lists still has room.
            while (hm.Registry().GetCount(list) == capacities[list])
                list = (list + 1) % (HANDLE_LIST_NEUTRAL + 1);
            int32_t cx = static_cast<int32_t>(next(kTestMapSize));
            int32_t cz = static_cast<int32_t>(next(kTestMapSize));
            // Trees and deposits block their ground: a tree goes to the next cell that is free.
            while (guid == GUID_TREE && hm.World().GetPathPlanner()->GetCellCost(cx, cz, 0) != PATH_COST_FREE) {
                cx = (cx + 1) % kTestMapSize;
                cz = cx == 0 ? (cz + 1) % kTestMapSize : cz;
            }
            CHandle* h = w.Create(guid, list, cx, cz);
            ASSERT_NE(h, nullptr) << i;
            // Fails if a HID is handed out that a living object already has.
            ASSERT_TRUE(live.emplace(h->GetHID(), h).second);
        }
    };
    create(kObjects);
    ASSERT_EQ(hm.Registry().GetCount(-1), kObjects);

    // Keyed by the object, since its HID changes with the move while its address stays.
    std::map<CHandle*, int32_t> moving;
    int32_t index = 0;
    for (const auto& [hid, handle] : live) {
        if (index++ % 2)
            continue;
        if (next(2) == 0) {
            hm.KillHandle(hid);
            stale.push_back(hid);
        } else if (HIDList(hid) < HANDLE_LIST_PLAYER_COUNT) {
            // The step is 1 to 7, so with eight or more player lists the target is never the
            // object's own list, for which nothing would be queued.
            const int32_t to = (HIDList(hid) + 1 + static_cast<int32_t>(next(7))) % HANDLE_LIST_PLAYER_COUNT;
            hm.ChangeHandleList(hid, to);
            moving[handle] = to;
        }
    }
    w.TickCycle();
    // The killed objects have to leave the map first, because the loop below follows the remaining
    // pointers.
    for (HID hid : stale)
        live.erase(hid);
    // New HIDs are collected apart, so that the loop does not meet an entry again that it has just
    // renamed.
    std::map<HID, CHandle*> renamed;
    for (auto it = live.begin(); it != live.end();) {
        auto m = moving.find(it->second);
        if (m == moving.end()) {
            ++it;
            continue;
        }
        stale.push_back(it->first);
        EXPECT_EQ(it->second->GetHandleList(), m->second);
        renamed.emplace(it->second->GetHID(), it->second);
        it = live.erase(it);
    }
    // merge leaves an entry behind if its HID is already in live; the total at the end would then
    // differ from the map's size.
    live.merge(renamed);
    // Refilling puts new objects into freed slots, so the stale HIDs checked below are up against
    // living objects in the same places.
    create(kObjects - hm.Registry().GetCount(-1));

    for (const auto& [hid, handle] : live)
        ASSERT_EQ(hm.GetHandle(hid, false), handle) << HexHID(hid);
    for (HID hid : stale)
        ASSERT_EQ(hm.GetHandle(hid, false), nullptr) << HexHID(hid);
    int32_t total = 0;
    for (int32_t l = 0; l < HANDLE_LIST_COUNT; ++l) {
        SCOPED_TRACE(l);
        int32_t counted = 0;
        for (CHandle* h = hm.Registry().First(l); h; h = hm.Registry().Next(l))
            ++counted;
        EXPECT_EQ(counted, hm.Registry().GetCount(l));
        EXPECT_LE(counted, capacities[l]);
        total += counted;
    }
    EXPECT_EQ(total, static_cast<int32_t>(live.size()));
    EXPECT_EQ(total, kObjects);
}
