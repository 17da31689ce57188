/*
 * Checks how a handle manager's selection takes, orders, groups and drops objects, by creating
 * objects in a fresh world per test and comparing the list that SelectHandle leaves behind. One
 * test runs real fog cycles; the others use a world whose fog display is off, so that sight does
 * not decide the result. The selection belongs to the manager and outlives a single check, so
 * table rows that share a world clear it first or must leave it empty. Later tests add a property
 * that answers with a fixed job, the player's numbered groups and a front end with a held key.
 */
#include "ObjectTestWorld.h"
#include "game/GameServices.h"
#include "game/Player.h"
#include "objects/FogState.h"
#include "objects/PropertyIds.h"
#include "support/HandleProbe.h"

#include <gtest/gtest.h>

namespace {
// Used both as the object list given to Create and as the player whose worker lists, groups and
// local view are tested, so objects made with it are that player's own.
constexpr int32_t kSelectionPlayer = 0;
// An index into an object type's default values, not a distance: the fog test pairs it as {18,
// 12}, and 12 is the sight.
constexpr int32_t kSightOfScouts = 18;
// The expected order is kHeroA before kHeroB whichever is picked first, so the hero text given to
// ParseHeroes has to name the two types in this same order.
constexpr GUID kHeroA = GUID_SOLDIER;
constexpr GUID kHeroB = GUID_WORKER;

// These rules are about the selection, not the fog: everything is in sight.
struct SelectionWorld : ObjectTestWorld {
    // Without this an own unit is refused until a fog cycle has finished, as
    // OnlyWhatTheLocalPlayerSees checks, and the tests built on this world run no cycle.
    SelectionWorld() { hm().GetFog().SetShowMode(0); }
};

// Returns a copy, so a caller can loop over it or compare it without holding on to the selection's
// own list.
std::vector<CHandle*> Selected(CHandleManager& hm)
{
    return hm.GetSelection().GetSelected();
}
} // namespace

TEST(Selection, AtMostThirtyAndToggleFreesAPlace)
{
    SelectionWorld world;
    CHandleManager& hm = world.hm();
    std::vector<CHandle*> units;
    // Makes one object more than fits. The cells run in rows of ten, so index 9 lands on (9, 0),
    // index 10 on (0, 1) and no two objects share a cell.
    for (int i = 0; i < SELECTION_MAX + 1; ++i)
        units.push_back(world.Create(GUID_SOLDIER, kSelectionPlayer, i % 10, i / 10));
    // The last call meets a full list and has to be refused; it must not push out an earlier
    // object.
    for (CHandle* h : units)
        hm.GetSelection().SelectHandle(h, false);
    EXPECT_EQ(hm.GetSelection().GetSelectionCount(), SELECTION_MAX);
    EXPECT_FALSE(units.back()->IsSelected());
    // With true as the second argument, an object that is already selected is dropped. That frees
    // the one place the refused object then takes.
    hm.GetSelection().SelectHandle(units[0], true);
    EXPECT_FALSE(units[0]->IsSelected());
    hm.GetSelection().SelectHandle(units.back(), false);
    EXPECT_TRUE(units.back()->IsSelected());
    EXPECT_EQ(hm.GetSelection().GetSelectionCount(), SELECTION_MAX);
}

TEST(Selection, HeroesFirstAndNonWalkersOnlyAlone)
{
    SelectionWorld world;
    CHandleManager& hm = world.hm();
    // The order of these lines is the heroes' rank, which decides the order in the selection
    // regardless of the order of picking.
    hm.GetGuidGroups().ParseHeroes("HERO 5101\nHERO 5102\n");
    struct Case {
        const char* name;
        std::vector<GUID> order;
        std::vector<GUID> expect;
    };
    const Case cases[] = {
        {"heroes in rank order, then the unit", {kHeroA, kHeroB, 5999}, {kHeroA, kHeroB, 5999}},
        {"second hero picked first", {kHeroB, kHeroA, 5999}, {kHeroA, kHeroB, 5999}},
        {"unit picked first", {5999, kHeroB, kHeroA}, {kHeroA, kHeroB, 5999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one world and their objects stay in it, so without clearing the second
        // row would add its three objects to those of the first.
        hm.GetSelection().ClearSelection();
        std::vector<CHandle*> made;
        for (GUID guid : c.order) {
            // 5999 stands for an ordinary unit: a soldier that is no hero.
            CHandle* h = world.Create(guid == 5999 ? GUID_SOLDIER : guid, kSelectionPlayer);
            // The type has to change before SelectHandle: the object is created as GUID_SOLDIER,
            // which is kHeroA, and would otherwise be sorted in as a hero.
            if (guid == 5999)
                h->SetTypeGUID(5999);
            hm.GetSelection().SelectHandle(h, false);
        }
        std::vector<GUID> got;
        for (CHandle* h : Selected(hm))
            got.push_back(h->GetTypeGUID());
        EXPECT_EQ(got, c.expect);
    }
    hm.GetSelection().ClearSelection();
    CHandle* house = world.Create(GUID_HOUSE, kSelectionPlayer, 10, 10);
    // The house takes the place of the three units picked before, and the soldier below takes the
    // place of the house: a building does not share the selection in either direction.
    hm.GetSelection().SelectHandle(house, false);
    EXPECT_EQ(Selected(hm), std::vector<CHandle*>{house});
    CHandle* soldier = world.Create(GUID_SOLDIER, kSelectionPlayer, 11, 10);
    hm.GetSelection().SelectHandle(soldier, false);
    EXPECT_EQ(Selected(hm), std::vector<CHandle*>{soldier});
    EXPECT_FALSE(house->IsSelected());
}

TEST(Selection, RefusedObjects)
{
    SelectionWorld world;
    CHandleManager& hm = world.hm();
    struct Case {
        const char* name;
        uint32_t status;
        bool selectable;
        float x;
    };
    // Each row spoils one condition and leaves the others good, so a refusal can be put down to
    // that condition. The x of 100 lies on the map, -5 does not.
    const Case cases[] = {
        {"quartered", STATUS_QUARTERED, true, 100.0f},
        {"carrier without partner", STATUS_CARRIING, true, 100.0f},
        {"crew without carrier", STATUS_CREW_A, true, 100.0f},
        {"not selectable", 0, false, 100.0f},
        {"off the map", 0, true, -5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHandle* h = world.Create(GUID_SOLDIER, kSelectionPlayer);
        h->SetStatus(c.status, true);
        h->SetSelectable(c.selectable);
        // Replaces x alone; y and z are read back from the object so that the off-the-map row
        // differs from the others in one coordinate.
        h->StorePosition({c.x, h->GetPosition().y, h->GetPosition().z});
        // No clearing is needed between rows because each one must leave the selection empty. If
        // one object were taken, the rows after it would report a count above 0 as well.
        hm.GetSelection().SelectHandle(h, false);
        EXPECT_EQ(hm.GetSelection().GetSelectionCount(), 0);
    }
    // Crew stands for its carrier.
    CHandle* carrier = world.Create(GUID_SOLDIER, kSelectionPlayer);
    CHandle* crew = world.Create(GUID_SOLDIER, kSelectionPlayer);
    crew->SetStatus(STATUS_CREW_B, true);
    // The link makes the difference to the refused crew row above: with a partner to stand for,
    // the pick goes to the carrier, and the crew object itself is not in the list.
    crew->SetLinkedHID(carrier->GetHID());
    hm.GetSelection().SelectHandle(crew, false);
    EXPECT_EQ(Selected(hm), std::vector<CHandle*>{carrier});
    // Disabling refuses new picks but does not empty the selection: the carrier picked before
    // still counts, hence 1 and not 0.
    hm.GetSelection().DisableSelection();
    hm.GetSelection().SelectHandle(world.Create(GUID_SOLDIER, kSelectionPlayer), false);
    EXPECT_EQ(hm.GetSelection().GetSelectionCount(), 1);
}

// Uses the plain world, because SelectionWorld would switch off the fog display that this test is
// about.
TEST(Selection, OnlyWhatTheLocalPlayerSees)
{
    ObjectTestWorld world;
    CHandleManager& hm = world.hm();
    world.SetDefaults(GUID_SOLDIER, {{14, 120}, {kSightOfScouts, 12}});
    // Sight 12 sees three cells around the scout and discovers two cells further.
    CHandle* scout = world.Create(GUID_SOLDIER, kSelectionPlayer, 10, 10);
    CHandle* inSight = world.Create(GUID_SOLDIER, 1, 12, 10);
    // Column 15 is five cells from the scout at column 10: three seen and two more discovered, so
    // this is the last discovered column. The house at (15, 11) relies on the same reach.
    CHandle* edge = world.Create(GUID_SOLDIER, 1, 15, 10);
    CHandle* distant = world.Create(GUID_SOLDIER, 1, 40, 40);
    CHandle* houseAtEdge = world.Create(GUID_HOUSE, 1, 15, 11);
    CHandle* houseFar = world.Create(GUID_HOUSE, 1, 40, 44);
    // Both houses need a remembered image here. Otherwise the far house could be refused for
    // lacking one, and not because its cell was never discovered.
    ASSERT_TRUE(houseAtEdge->GetDiscoveredHandle() && houseFar->GetDiscoveredHandle());
    // Clears first, so that IsSelected tells the outcome of this one pick and not of an earlier
    // one.
    const auto selectable = [&](CHandle* h) {
        hm.GetSelection().ClearSelection();
        hm.GetSelection().SelectHandle(h, false);
        return h->IsSelected();
    };
    EXPECT_FALSE(selectable(scout)) << "nothing is seen before the first fog cycle";
    // Runs the fog until a full cycle has finished. The bound of 100 keeps a cycle that never ends
    // from hanging the test; the check below then fails instead.
    for (int32_t i = 0; i < 100 && hm.GetFog().GetFogCycleState() != FOG_CYCLE_FINISHED; ++i)
        hm.GetFog().UpdateFog();
    // Makes sure the cell of the edge unit is discovered but not in sight; were it visible, the
    // row about discovered cells would prove nothing.
    ASSERT_EQ(hm.FogQueries().GetFogState(15, 10, kSelectionPlayer), FOG_DISCOVERED);
    struct Case {
        const char* name;
        CHandle* handle;
        bool inFog;
        bool shownAll;
    };
    const Case cases[] = {
        {"own unit", scout, true, true},
        {"enemy in sight", inSight, true, true},
        {"enemy on a discovered cell out of sight", edge, false, true},
        {"enemy far away", distant, false, true},
        {"building remembered on a discovered cell", houseAtEdge, true, true},
        {"building on a cell never discovered", houseFar, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row is asked in both modes, and mode 1 is set again every time because the row
        // before left mode 0 behind.
        hm.GetFog().SetShowMode(1);
        EXPECT_EQ(selectable(c.handle), c.inFog);
        hm.GetFog().SetShowMode(0);
        EXPECT_EQ(selectable(c.handle), c.shownAll) << "with the fog display off";
    }
    // What counts is the local player's sight: player 2 sees nothing.
    hm.GetFog().SetShowMode(1);
    hm.SetLocalPlayer(2);
    EXPECT_FALSE(selectable(scout));
    // Player 2 now shares the sight of player 0. No fog cycle runs in between, so the shared view
    // has to count at once.
    hm.GetFog().SetSharedView(2, kSelectionPlayer, true);
    EXPECT_TRUE(selectable(scout));
}

// Cells 10, 16 and 12 are picked in the order a, b, c. The third joins the first group although b
// came in between, because distance and not order of picking makes a group.
TEST(Selection, GroupsClusterByDistanceAndSkipObjectsThatAreGone)
{
    SelectionWorld world;
    CHandleManager& hm = world.hm();
    CHandle* a = world.Create(GUID_SOLDIER, kSelectionPlayer, 10, 10);
    CHandle* b = world.Create(GUID_SOLDIER, kSelectionPlayer, 16, 10); // 6 cells away: its own group
    CHandle* c = world.Create(GUID_SOLDIER, kSelectionPlayer, 12, 10); // 2 cells from a
    for (CHandle* h : {a, b, c})
        hm.GetSelection().SelectHandle(h, false);
    const std::vector<std::vector<HID>> groups = {{a->GetHID(), c->GetHID()}, {b->GetHID()}};
    EXPECT_EQ(hm.GetSelection().GetSelectionGroups(), groups);
    float x = 0.0f, z = 0.0f;
    // Successive calls step through the groups and write the middle of the next one: first that of
    // a and c, at cells 10 and 12, then the place of b.
    ASSERT_TRUE(hm.GetSelection().FocusNextGroup(x, z));
    EXPECT_FLOAT_EQ(x, (a->GetPosition().x + c->GetPosition().x) / 2.0f);
    ASSERT_TRUE(hm.GetSelection().FocusNextGroup(x, z));
    EXPECT_FLOAT_EQ(x, b->GetPosition().x);
    // Cleared selection: the groups stay; a deleted member is skipped, a group of only deleted
    // members offers nothing.
    hm.GetSelection().ClearSelection();
    // Two groups have been visited, so the next call wraps round to the first. With a gone, the
    // middle is the position of c alone.
    hm.DeleteHandle(a->GetHID());
    ASSERT_TRUE(hm.GetSelection().FocusNextGroup(x, z));
    EXPECT_FLOAT_EQ(x, c->GetPosition().x);
    // The turn is now at the group of b, which has no living member. The call returns false and
    // does not go on to the group of c, which still exists.
    hm.DeleteHandle(b->GetHID());
    EXPECT_FALSE(hm.GetSelection().FocusNextGroup(x, z));
}

TEST(Selection, DeletedAndMovedObjectsLeaveTheSelection)
{
    SelectionWorld world;
    CHandleManager& hm = world.hm();
    CHandle* a = world.Create(GUID_SOLDIER, kSelectionPlayer, 10, 10);
    CHandle* b = world.Create(GUID_SOLDIER, kSelectionPlayer, 11, 10);
    hm.GetSelection().SelectHandle(a, false);
    hm.GetSelection().SelectHandle(b, false);
    hm.KillHandle(a->GetHID());
    // The check waits for this call, since the kill list has to be worked off before the killed
    // object is expected to be out of the selection.
    hm.ProcessKillList();
    EXPECT_EQ(Selected(hm), std::vector<CHandle*>{b});
    HID moved = HID_NONE;
    // Changing the owner drops an object from the selection although it lives on: b is still read
    // through the same pointer below.
    ASSERT_TRUE(hm.MoveHandleToList(b->GetHID(), kSelectionPlayer + 1, moved));
    EXPECT_EQ(hm.GetSelection().GetSelectionCount(), 0);
    EXPECT_FALSE(b->IsSelected());
}

TEST(Selection, MoveToFront)
{
    SelectionWorld world;
    CHandleManager& hm = world.hm();
    CHandle* a = world.Create(GUID_SOLDIER, kSelectionPlayer, 10, 10);
    CHandle* b = world.Create(GUID_SOLDIER, kSelectionPlayer, 11, 10);
    hm.GetSelection().SelectHandle(a, false);
    hm.GetSelection().SelectHandle(b, false);
    hm.GetSelection().MoveToFrontOfSelection(b->GetHID());
    EXPECT_EQ(Selected(hm), (std::vector<CHandle*>{b, a}));
    // An id that names no selected object has to leave the order as it is.
    hm.GetSelection().MoveToFrontOfSelection(HID_INVALID);
    EXPECT_EQ(Selected(hm), (std::vector<CHandle*>{b, a}));
}

namespace {
// A bond-slave behaviour that reports a fixed job.
class CJobProperty : public CProperty {
public:
    CJobProperty(CHandle* owner, int32_t job) : CProperty(owner), m_Job(job) {}
    // Succeeds without reading the values, so the property can be attached without any data behind
    // it.
    bool Init(const CValueArray*, int32_t, bool) override { return true; }
    // Answers every message with the job, whatever was asked, which is enough for the search for
    // idle workers.
    int32_t HandleMessage(CMessageBlock&) override { return m_Job; }
    int32_t m_Job;
};
constexpr GUID kWorkerOfNation1 = 1000;
// The answer that SelectNextWaitingWorker takes for a waiting worker; kBusy is one that it passes
// over.
constexpr int32_t kIdle = 4;
constexpr int32_t kBusy = 1;
} // namespace

TEST(Selection, NextIdleWorkerWrapsAndFindsALoneWorkerAgain)
{
    SelectionWorld world;
    CHandleManager& hm = world.hm();
    std::vector<CHandle*> workers;
    for (int32_t job : {kBusy, kIdle, kBusy, kIdle}) {
        CHandle* h = world.Create(GUID_WORKER, kSelectionPlayer, 5 + static_cast<int32_t>(workers.size()), 5);
        // The search goes by worker types, so the object gets one of a nation, as a real game
        // would have it.
        h->SetTypeGUID(kWorkerOfNation1);
        h->SetProperty(PROPERTY_BOND_SLAVE, std::make_unique<CJobProperty>(h, job));
        workers.push_back(h);
    }
    CSelection& selection = hm.GetSelection();
    // The workers at index 1 and 3 are idle. The third call has to pass the end of the list and
    // come back to index 1.
    const std::vector<CHandle*> expect = {workers[1], workers[3], workers[1]};
    for (CHandle* next : expect) {
        ASSERT_TRUE(selection.SelectNextWaitingWorker(kSelectionPlayer));
        EXPECT_EQ(Selected(hm), std::vector<CHandle*>{next});
    }
    // Leaves index 1 as the sole idle worker, and it is already selected. The search must come
    // full circle to it and succeed, not stop because there is no other.
    hm.DeleteHandle(workers[3]->GetHID());
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(selection.SelectNextWaitingWorker(kSelectionPlayer));
        EXPECT_EQ(Selected(hm), std::vector<CHandle*>{workers[1]});
    }
    EXPECT_FALSE(selection.SelectNextWaitingWorker(HANDLE_LIST_NEUTRAL));
}

TEST(Selection, OnlyTheWorkerTypesCountAsIdleWorkers)
{
    struct Row {
        const char* name;
        GUID guid;
        bool found;
    };
    const Row rows[] = {
        {"worker of nation 1", 1000, true},  {"second worker of nation 1", 1005, true},
        {"worker of nation 2", 2000, true},  {"second worker of nation 2", 2005, true},
        {"worker of nation 3", 3000, true},  {"second worker of nation 3", 3005, true},
        {"the demo set's worker", GUID_WORKER, true}, {"a soldier", 5101, false},
        {"a house", 5201, false},
    };
    // A new world for each row keeps the worker found in one row from being found again in the
    // next.
    for (const Row& row : rows) {
        SelectionWorld world;
        CHandleManager& hm = world.hm();
        CHandle* h = world.Create(GUID_WORKER, kSelectionPlayer, 5, 5);
        h->SetTypeGUID(row.guid);
        // Every row's object reports the idle job, even the soldier and the house, so the type
        // alone decides whether it is found.
        h->SetProperty(PROPERTY_BOND_SLAVE, std::make_unique<CJobProperty>(h, kIdle));
        EXPECT_EQ(hm.GetSelection().SelectNextWaitingWorker(kSelectionPlayer), row.found) << row.name;
        EXPECT_EQ(Selected(hm), row.found ? std::vector<CHandle*>{h} : std::vector<CHandle*>{}) << row.name;
    }
}

TEST(Selection, BlinkAndHighlightForgetDeletedObjects)
{
    SelectionWorld world;
    CHandleManager& hm = world.hm();
    CHandle* h = world.Create(GUID_SOLDIER, kSelectionPlayer);
    hm.GetSelection().BlinkHandle(h->GetHID(), 900);
    // An id without an object must not enter the blink list, which below holds the one real
    // object.
    hm.GetSelection().BlinkHandle(HID_INVALID, 900);
    EXPECT_EQ(HandleProbe(*h).m_BlinkTime, 900);
    EXPECT_EQ(hm.GetSelection().GetBlinkList(), std::vector<HID>{h->GetHID()});
    hm.GetSelection().SetHighlightedHandle(h, false);
    EXPECT_EQ(hm.GetSelection().GetHighlightTime(), 0u);
    hm.DeleteHandle(h->GetHID());
    EXPECT_EQ(hm.GetSelection().GetHighlightedHandle(), nullptr);
}

TEST(Selection, ClearingForgetsTheLocalPlayersSelectedGroup)
{
    SelectionWorld world;
    CHandleManager& hm = world.hm();
    hm.SetLocalPlayer(kSelectionPlayer);
    CHandle* unit = world.Create(GUID_SOLDIER, kSelectionPlayer, 4, 4);
    hm.GetSelection().SelectHandle(unit, false);
    CPlayer* player = world.engine.GetPlayer(kSelectionPlayer);
    // The group is filled from the current selection, so the unit has to be selected before this
    // call, and the group has to exist before SelectGroupAt.
    player->AddSelectionToGroup(2);
    ASSERT_TRUE(player->SelectGroupAt(2, 1000));
    ASSERT_EQ(player->GetSelectedGroup(), 2);
    hm.GetSelection().ClearSelection();
    EXPECT_EQ(hm.GetSelection().GetSelectionCount(), 0);
    EXPECT_EQ(player->GetSelectedGroup(), -1);
    // Choosing the group again selects it anew instead of focusing the old one.
    ASSERT_TRUE(player->SelectGroupAt(2, 1000));
    EXPECT_EQ(hm.GetSelection().GetSelectionCount(), 1);
    EXPECT_EQ(player->GetSelectedGroup(), 2);
}

TEST(Selection, TheNextOfATypeCyclesItsObjectsAndAQuickSecondPressAsksForTheView)
{
    SelectionWorld world;
    CHandleManager& hm = world.hm();
    std::vector<CHandle*> soldiers;
    for (int32_t i = 0; i < 3; ++i) {
        // Soldiers and workers are created in turn, so stepping from one soldier to the next has
        // to pass over an object of another type.
        soldiers.push_back(world.Create(GUID_SOLDIER, kSelectionPlayer, 5 + 2 * i, 5));
        world.Create(GUID_WORKER, kSelectionPlayer, 5 + 2 * i, 8);
    }
    // A soldier in another player's list, which the cycle must never reach.
    CHandle* foreign = world.Create(GUID_SOLDIER, 1, 20, 20);
    ASSERT_TRUE(foreign);
    CSelection& selection = hm.GetSelection();
    const uint32_t later = CSelection::NEXT_OF_GUID_MS;
    struct Press {
        uint32_t at;
        CHandle* selected;
        CHandle* view;
    };
    // Presses far apart step on and wrap round; one within the double-press time looks at the first.
    const std::vector<Press> presses = {{1000, soldiers[0], nullptr},
                                        {1000 + later, soldiers[1], nullptr},
                                        {1000 + 2 * later, soldiers[2], nullptr},
                                        {1000 + 2 * later + 10, soldiers[2], soldiers[2]},
                                        {1000 + 4 * later, soldiers[0], nullptr}};
    for (size_t i = 0; i < presses.size(); ++i) {
        // The returned object is where the view should go, null for a plain step. The second press
        // comes exactly NEXT_OF_GUID_MS after the first and still steps on, so the double-press
        // time ends just before that value. The fourth comes 10 ms after the third and stays on
        // the same soldier.
        EXPECT_EQ(selection.SelectNextHandleOfGuid(GUID_SOLDIER, kSelectionPlayer, presses[i].at), presses[i].view)
            << "press " << i;
        EXPECT_EQ(Selected(hm), std::vector<CHandle*>{presses[i].selected}) << "press " << i;
    }
    // Kept per type is the slot after the last one selected, where the next search begins. The
    // last press wrapped to the first soldier, hence its slot plus one.
    EXPECT_EQ(hm.Players().GetLastSelectedHandleIndex().at(GUID_SOLDIER), HIDSlot(soldiers[0]->GetHID()) + 1);

    // The only one of its type, already first: the view goes to it.
    hm.DeleteHandle(soldiers[1]->GetHID());
    hm.DeleteHandle(soldiers[2]->GetHID());
    EXPECT_EQ(selection.SelectNextHandleOfGuid(GUID_SOLDIER, kSelectionPlayer, 9000), soldiers[0]);
    // A type nobody has, and a list outside the players', leave the selection alone.
    EXPECT_EQ(selection.SelectNextHandleOfGuid(GUID_HOUSE, kSelectionPlayer, 20000), nullptr);
    EXPECT_EQ(selection.SelectNextHandleOfGuid(GUID_SOLDIER, HANDLE_LIST_NEUTRAL, 30000), nullptr);
    EXPECT_EQ(Selected(hm), std::vector<CHandle*>{soldiers[0]});
}

// A front end whose add-to-group key is held or not.
class GroupKey : public IGameFrontEnd {
public:
    std::u16string GetText(int32_t) const override { return u""; }
    bool IsKeyHeld(const char* command) const override
    {
        // Builds a string to compare the text; comparing the two pointers would depend on where
        // the literal is stored.
        return held && std::string(command) == CSelection::ADD_TO_GROUP_KEY;
    }
    bool held = false;
};

TEST(Selection, WithTheGroupKeyHeldPickedObjectsJoinAndDroppedOnesLeaveTheChosenGroup)
{
    SelectionWorld world;
    CHandleManager& hm = world.hm();
    hm.SetLocalPlayer(kSelectionPlayer);
    GroupKey key;
    world.engine.SetFrontEnd(&key);
    CHandle* a = world.Create(GUID_SOLDIER, kSelectionPlayer, 4, 4);
    CHandle* b = world.Create(GUID_SOLDIER, kSelectionPlayer, 6, 4);
    CHandle* c = world.Create(GUID_SOLDIER, kSelectionPlayer, 8, 4);
    CPlayer* player = world.engine.GetPlayer(kSelectionPlayer);
    hm.GetSelection().SelectHandle(a, false);
    player->AddSelectionToGroup(3);
    ASSERT_TRUE(player->SelectGroupAt(3, 1000));
    // Reads the group afresh on each call, so the same lambda shows its members after every step.
    auto members = [&] {
        std::vector<HID> hids;
        for (int32_t hid : player->GetGroup(3))
            hids.push_back(HID(hid));
        return hids;
    };
    // Picked without the key: the selection grows, the group stays.
    hm.GetSelection().SelectHandle(b, false);
    EXPECT_EQ(members(), std::vector<HID>{a->GetHID()});
    key.held = true;
    // Only the object picked while the key is held joins. The selected b stays out of the group
    // because it was picked before.
    hm.GetSelection().SelectHandle(c, false);
    EXPECT_EQ(members(), (std::vector<HID>{a->GetHID(), c->GetHID()}));
    hm.GetSelection().SelectHandle(a, true);
    EXPECT_EQ(members(), std::vector<HID>{c->GetHID()}) << "toggled off with the key, it leaves the group";
    key.held = false;
    // Without the key, dropping c from the selection leaves the group's membership alone.
    hm.GetSelection().SelectHandle(c, true);
    EXPECT_EQ(members(), std::vector<HID>{c->GetHID()});
    // The key is declared after the world and so destroyed before it; taking the pointer back
    // keeps the world from being left with a dead front end.
    world.engine.SetFrontEnd(nullptr);
}
