// Diplomacy between the players and the fog of war they see: the relations, the sight stamps,
// the cycle that replaces the visible grids, temporary and area views, and what the discovered
// objects remember when a unit walks into the fog.
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerWorld.h"
#include "ObjectTestWorld.h"
#include "support/ArchiveText.h"
#include "support/LogCapture.h"

#include "objects/FogState.h"
#include "world/Area.h"
#include "world/BitGrid.h"
#include "world/ByteGrid.h"
#include "world/CastleLots.h"
#include "world/DiscoveredHandle.h"
#include "world/DiscoveredHandleList.h"
#include "world/FogMap.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int32_t kValueSight = 18;

TEST(Diplomacy, RelationsOfThePlayersAndTheNeutralList)
{
    CGameEngine engine;
    CHandleManager& hm = *engine.GetHandleManager();
    struct Case {
        const char* name;
        int32_t a;
        int32_t b;
        bool enemy;
        bool friendOf;
    };
    const Case cases[] = {
        {"neutral against a player", HANDLE_LIST_NEUTRAL, 3, true, false},
        {"a player against neutral", 3, HANDLE_LIST_NEUTRAL, false, false},
        {"a player against the trees", 3, HANDLE_LIST_TREES, false, false},
        {"two players", 3, 4, true, false},
        {"a player and itself", 3, 3, false, true},
        {"outside the lists", -1, 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hm.GetFog().IsEnemy(c.a, c.b), c.enemy);
        EXPECT_EQ(hm.GetFog().IsFriend(c.a, c.b), c.friendOf);
    }
    hm.GetFog().SetEnemy(3, 4, false);
    hm.GetFog().SetFriend(3, 4, true);
    EXPECT_FALSE(hm.GetFog().IsEnemy(3, 4));
    EXPECT_TRUE(hm.GetFog().IsFriend(3, 4));
    // One-sided: player 4 still counts 3 as enemy.
    EXPECT_TRUE(hm.GetFog().IsEnemy(4, 3));
    hm.GetFog().SetEnemy(3, 9, true); // outside the player lists: ignored
    EXPECT_FALSE(hm.GetFog().IsEnemy(3, 9));
}

TEST(SightMask, IsTheDiscOfRadiusThirty)
{
    CGameEngine engine;
    const CBitGrid& mask = engine.GetHandleManager()->GetFog().GetSightMask();
    ASSERT_EQ(mask.GetXSize(), FOG_SIGHT_MASK_SIZE);
    // trunc(distance from (30.5, 30.5)) <= 30, worked out by hand for these cells.
    struct Case {
        int32_t x, z;
        bool set;
    };
    for (const Case& c : {Case{30, 30, true}, Case{0, 30, true}, Case{30, 0, true}, Case{0, 0, false},
                          Case{9, 9, true}, Case{8, 8, false}, Case{60, 60, false}, Case{51, 51, true},
                          Case{60, 30, true}, Case{52, 52, false}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.z);
        EXPECT_EQ(mask.GetBit(c.x, c.z), c.set);
    }
}

class FogWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.ready);
        world.SetDefaults(GUID_SOLDIER, {{14, 120}, {kValueSight, 12}});
        world.SetDefaults(GUID_WORKER, {{14, 60}, {kValueSight, 1}});
        world.SetDefaults(GUID_HOUSE, {{14, 800}, {kValueSight, 12}});
    }
    // Runs the fog until a cycle has replaced the visible grids; the number of calls.
    int32_t RunCycle()
    {
        int32_t calls = 0;
        do {
            hm().GetFog().UpdateFog();
            ++calls;
        } while (hm().GetFog().GetFogCycleState() != FOG_CYCLE_FINISHED && calls < 1000);
        return calls;
    }
    CHandleManager& hm() { return world.hm(); }
    void MoveTo(CHandle* h, int32_t x, int32_t z)
    {
        h->SetPosition(CPoint3D(CPoint2D(IntToFixed(x) + 2048, IntToFixed(z) + 2048), 0), false, false);
    }
    ObjectTestWorld world;
};

TEST_F(FogWorld, AUnitWalkingIntoTheFogRevealsWhatItsSightCovers)
{
    CHandle* scout = world.Create(GUID_SOLDIER, 0, 10, 10);
    CHandle* house = world.Create(GUID_HOUSE, 1, 40, 10);
    ASSERT_TRUE(scout && house);
    house->SetMatchBits(0x403); // finished
    const CellRect view{0, 0, kTestMapSize - 1, kTestMapSize - 1};
    RunCycle();
    hm().World().UpdateDiscovered(view);
    // Sight 12: a disc seven cells wide, centred on the unit; discovered two cells further.
    struct Case {
        int32_t x, z, state;
    };
    for (const Case& c : {Case{10, 10, FOG_STATE_VISIBLE}, Case{13, 10, FOG_STATE_VISIBLE}, Case{14, 10, FOG_DISCOVERED},
                          Case{15, 10, FOG_DISCOVERED}, Case{16, 10, 0}, Case{40, 10, 0}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.z);
        EXPECT_EQ(hm().FogQueries().GetFogState(c.x, c.z, 0), c.state);
    }
    // Player 1 sees with its own house, player 0 not where that house stands.
    EXPECT_EQ(hm().FogQueries().GetFogState(40, 10, 1), FOG_STATE_VISIBLE);
    CDiscoveredHandle* snapshot = hm().World().GetDiscoveredList()->Find(house->GetHID());
    ASSERT_NE(snapshot, nullptr);
    EXPECT_FALSE(snapshot->HasSnapshot());

    // The scout walks next to the house: the old place stays discovered, the new one is seen.
    MoveTo(scout, 38, 10);
    RunCycle();
    hm().World().UpdateDiscovered(view);
    EXPECT_EQ(hm().FogQueries().GetFogState(10, 10, 0), FOG_DISCOVERED);
    EXPECT_EQ(hm().FogQueries().GetFogState(40, 10, 0), FOG_STATE_VISIBLE);
    EXPECT_TRUE(snapshot->HasSnapshot());
    EXPECT_EQ(snapshot->GetGUID(), GUID_HOUSE);
    // The snapshot answers rules as player 0 sees it: an enemy building.
    MatchRule enemy;
    enemy.m_Mode = MM_HL_ENEMYLIST;
    EXPECT_TRUE(snapshot->Match(enemy, 0));
    EXPECT_FALSE(snapshot->Match(enemy, 1));
}

TEST_F(FogWorld, VisibleGridsChangeOnlyWhenTheCycleEnds)
{
    for (int32_t i = 0; i < 30; ++i)
        ASSERT_NE(world.Create(GUID_SOLDIER, i % 2, 5 + i, 5), nullptr);
    // Thirty objects: three per tick, so the cycle takes ten ticks plus the one that ends it.
    hm().GetFog().UpdateFog();
    // Discovered at once; in sight only once the whole cycle is done.
    EXPECT_EQ(hm().FogQueries().GetFogState(5, 5, 0), FOG_DISCOVERED);
    EXPECT_EQ(hm().GetFog().GetFogCycleState(), 3);
    EXPECT_EQ(RunCycle(), 10);
    EXPECT_EQ(hm().FogQueries().GetFogState(5, 5, 0), FOG_STATE_VISIBLE);
    // The finished cycle waits one tick, the display step then starts the next one.
    hm().GetFog().UpdateFog();
    EXPECT_EQ(hm().GetFog().GetFogCycleState(), FOG_CYCLE_DISPLAY_DUE);
    hm().GetFog().UpdateFog();
    EXPECT_EQ(hm().GetFog().GetFogCycleState(), 3);
}

TEST_F(FogWorld, WhatGivesNoSight)
{
    CHandle* blind = world.Create(GUID_WORKER, 0, 10, 10);
    CHandle* site = world.Create(GUID_HOUSE, 0, 30, 30);
    ASSERT_TRUE(blind && site);
    RunCycle();
    EXPECT_EQ(hm().FogQueries().GetFogState(10, 10, 0), 0) << "sight 1 gives s = 0";
    EXPECT_EQ(hm().FogQueries().GetFogState(30, 30, 0), 0) << "a building under construction";
    site->SetMatchBits(0x403);
    RunCycle();
    EXPECT_EQ(hm().FogQueries().GetFogState(30, 30, 0), FOG_STATE_VISIBLE);
}

TEST_F(FogWorld, SharedViewAndTheOwnBit)
{
    ASSERT_NE(world.Create(GUID_SOLDIER, 0, 10, 10), nullptr);
    RunCycle();
    EXPECT_EQ(hm().FogQueries().GetFogState(10, 10, 1), 0);
    hm().GetFog().SetSharedView(1, 0, true);
    EXPECT_EQ(hm().FogQueries().GetFogState(10, 10, 1), FOG_STATE_VISIBLE);
    // Without its own bit a player sees nothing, not even what it shares.
    hm().GetFog().SetSharedView(0, 0, false);
    for (int32_t z = 0; z < kTestMapSize; z += 7)
        for (int32_t x = 0; x < kTestMapSize; x += 7)
            ASSERT_EQ(hm().FogQueries().GetFogState(x, z, 0), 0);
}

TEST_F(FogWorld, ShowModeOpensTheDisplayOnly)
{
    EXPECT_EQ(hm().GetFog().SetShowMode(0), FOG_STATE_CLEAREDUP);
    EXPECT_EQ(hm().FogQueries().GetFogStateAround(5, 5, 0, 0), FOG_STATE_CLEAREDUP);
    EXPECT_EQ(hm().FogQueries().GetFogState(5, 5, 0), 0);
    int32_t rect[4] = {0, 0, 10, 10};
    EXPECT_EQ(hm().FogQueries().GetFogStateInRect(rect, 0), 0);
    EXPECT_EQ(hm().GetFog().SetShowMode(1), 0);
    EXPECT_EQ(hm().GetFog().SetShowMode(-1), FOG_STATE_CLEAREDUP);
    EXPECT_EQ(hm().GetFog().SetShowMode(-1), 0);
    // The rectangle is clipped to the grid in place.
    int32_t wide[4] = {-5, -5, 100, 3};
    hm().FogQueries().GetFogStateInRect(wide, 0);
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(wide[2], kTestMapSize - 1);
    EXPECT_EQ(wide[3], 3);
}

TEST_F(FogWorld, ARectanglesStateIsTheBestStateOfItsCells)
{
    ASSERT_NE(world.Create(GUID_SOLDIER, 0, 10, 10), nullptr);
    ASSERT_NE(world.Create(GUID_SOLDIER, 1, 40, 40), nullptr);
    RunCycle();
    hm().GetFog().AddTempView(25, 25, 4, 0, -1, false, FOG_VIEW_DISCOVER);
    hm().GetFog().UpdateTempViews(50);
    RunCycle();
    hm().GetFog().SetSharedView(2, 1, true);
    uint32_t seed = 7;
    const auto next = [&seed](int32_t range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 16) % static_cast<uint32_t>(range));
    };
    int32_t states[8] = {};
    for (int i = 0; i < 400; ++i) {
        int32_t rect[4] = {next(kTestMapSize + 20) - 10, next(kTestMapSize + 20) - 10, 0, 0};
        rect[2] = rect[0] + next(20) - 3;
        rect[3] = rect[1] + next(20) - 3;
        const int32_t player = next(4) - 1;
        int32_t clipped[4] = {rect[0], rect[1], rect[2], rect[3]};
        const int32_t state = hm().FogQueries().GetFogStateInRect(clipped, player);
        int32_t expected = 0;
        for (int32_t z = std::max(rect[1], 0); z <= std::min(rect[3], kTestMapSize - 1); ++z)
            for (int32_t x = std::max(rect[0], 0); x <= std::min(rect[2], kTestMapSize - 1); ++x)
                expected |= hm().FogQueries().GetFogState(x, z, player);
        ASSERT_EQ(state, expected) << rect[0] << "," << rect[1] << "," << rect[2] << "," << rect[3] << " player " << player;
        ++states[state & 7];
    }
    // The draws met every state.
    EXPECT_GT(states[0], 0);
    EXPECT_GT(states[FOG_DISCOVERED], 0);
    EXPECT_GT(states[FOG_STATE_VISIBLE] + states[FOG_STATE_CLEAREDUP], 0);
}

TEST_F(FogWorld, TemporaryViews)
{
    hm().GetFog().AddTempView(20, 20, 12, 0, -1, false, FOG_VIEW_DISCOVER | FOG_VIEW_VISIBLE);
    hm().GetFog().AddTempView(40, 40, 12, -1, 80, true, FOG_VIEW_VISIBLE);
    hm().GetFog().UpdateTempViews(50); // the tick runs it before the fog, with 50 ms
    RunCycle();
    EXPECT_EQ(hm().FogQueries().GetFogState(20, 20, 0), FOG_STATE_VISIBLE);
    EXPECT_EQ(hm().FogQueries().GetFogState(20, 20, 1), 0);
    // A view of every player, cleared up.
    EXPECT_EQ(hm().FogQueries().GetFogState(40, 40, 3), FOG_STATE_CLEAREDUP);
    // The timed view survives while time - ms stays 0 or more.
    ASSERT_EQ(hm().GetFog().GetTempViews().size(), 2u);
    EXPECT_EQ(hm().GetFog().GetTempViews()[1].time, 30);
    hm().GetFog().UpdateTempViews(30);
    ASSERT_EQ(hm().GetFog().GetTempViews().size(), 2u);
    hm().GetFog().UpdateTempViews(1);
    ASSERT_EQ(hm().GetFog().GetTempViews().size(), 1u);
    hm().GetFog().UpdateTempViews(100000);
    EXPECT_EQ(hm().GetFog().GetTempViews().size(), 1u) << "a permanent view stays";
    // A view on an object follows it, and a second one on it replaces the first.
    CHandle* scout = world.Create(GUID_WORKER, 2, 50, 10);
    ASSERT_NE(scout, nullptr);
    hm().GetFog().AddTempView(-1, static_cast<int32_t>(scout->GetHID()), 4, 2, -1, false, FOG_VIEW_VISIBLE);
    hm().GetFog().AddTempView(-1, static_cast<int32_t>(scout->GetHID()), 12, 2, -1, false, FOG_VIEW_VISIBLE);
    EXPECT_EQ(hm().GetFog().GetTempViews().size(), 2u);
    RunCycle();
    EXPECT_EQ(hm().FogQueries().GetFogState(52, 10, 2), FOG_STATE_VISIBLE);
    hm().GetFog().RemoveTempView(20, 20);
    EXPECT_EQ(hm().GetFog().GetTempViews().size(), 1u);
}

TEST_F(FogWorld, AreaViewsOnlyForTheirPlayer)
{
    hm().World().DefineNamedArea("Lichtung", CellRect{30, 30, 33, 34});
    hm().Areas().SetAreaView(2, "lichtung", 0, true);
    RunCycle();
    EXPECT_EQ(hm().FogQueries().GetFogState(33, 34, 2), FOG_STATE_VISIBLE);
    EXPECT_EQ(hm().FogQueries().GetFogState(34, 34, 2), 0);
    for (int32_t p = 0; p < HANDLE_LIST_PLAYER_COUNT; ++p) {
        if (p != 2) {
            EXPECT_EQ(hm().FogQueries().GetFogState(31, 31, p), 0) << p;
        }
    }
    // Hiding it again: the rectangle is normalised, its borders included.
    const int32_t rect[4] = {33, 34, 30, 30};
    hm().Areas().RemoveAreaView(2, "lichtung");
    RunCycle();
    hm().FogQueries().ClearDiscoveredRect(2, rect);
    EXPECT_EQ(hm().FogQueries().GetFogState(30, 30, 2), 0);
    EXPECT_EQ(hm().FogQueries().GetFogState(33, 34, 2), 0);
}

TEST_F(FogWorld, APlayersOwnCastleLotIsInSightWithoutAUnitThere)
{
    // Lot of 1 x 2 castle cells: map cells x 20..25, z 27..29, player 0's; one of player 1 beside.
    CCastleLots& lots = hm().Castle().Lots();
    ASSERT_TRUE(lots.SetupLot(0, 0, 20, 30, 1, 2));
    ASSERT_TRUE(lots.SetupLot(1, 1, 40, 30, 1, 1));
    RunCycle();
    struct Case {
        int32_t x, z, player, state;
    };
    for (const Case& c : {Case{20, 27, 0, FOG_STATE_VISIBLE}, Case{25, 29, 0, FOG_STATE_VISIBLE},
                          // Discovered two cells around the lot, nothing beyond.
                          Case{18, 25, 0, FOG_DISCOVERED}, Case{27, 30, 0, FOG_DISCOVERED}, Case{17, 27, 0, 0},
                          Case{28, 27, 0, 0}, Case{22, 32, 0, 0},
                          // Each lot for its owner only.
                          Case{22, 28, 1, 0}, Case{41, 28, 1, FOG_STATE_VISIBLE}, Case{41, 28, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.z << " player " << c.player);
        EXPECT_EQ(hm().FogQueries().GetFogState(c.x, c.z, c.player), c.state);
    }
    // The display after the wall build mode, which shows plain sight again: the lot stays open.
    hm().SetLocalPlayer(0);
    hm().GetFog().SetDebugShowMode(1);
    lots.SetLineToolMode(LINETOOL_OFF);
    hm().FogDisplay().UpdateFogDisplay(true);
    const CFogMap& map = *hm().World().GetFogMap();
    EXPECT_EQ(map.CellAt(22, 28)->m_Level, 255);
    EXPECT_EQ(map.CellAt(41, 28)->m_Level, 0);
}

TEST_F(FogWorld, ClearedUpCellsBetrayToEnemies)
{
    CHandle* scout = world.Create(GUID_SOLDIER, 1, 10, 10);
    CHandle* hidden = world.Create(GUID_SOLDIER, 0, 11, 10);
    ASSERT_TRUE(scout && hidden);
    EXPECT_FALSE(hidden->IsSeenByEnemy());
    scout->SetClearingUp(true);
    RunCycle();
    EXPECT_TRUE(hidden->IsSeenByEnemy());
    EXPECT_FALSE(scout->IsSeenByEnemy());
    hm().GetFog().SetEnemy(0, 1, false);
    EXPECT_FALSE(hidden->IsSeenByEnemy());
}

TEST_F(FogWorld, LeavingTheWaitingListMidCycleSkipsNoOtherObject)
{
    // Player 0's list is stopped: the fog walks its waiting objects, one per tick here.
    struct Case {
        const char* name;
        int32_t removed; // index among the three, taken out after the first has been stamped
    };
    for (const Case& c : {Case{"the entry already stamped", 0}, Case{"the entry due next", 1},
                          Case{"an entry further on", 2}}) {
        SCOPED_TRACE(c.name);
        ObjectTestWorld w;
        w.SetDefaults(GUID_SOLDIER, {{14, 120}, {kValueSight, 12}});
        CHandleManager& m = w.hm();
        m.StopHandleList(0);
        const int32_t cells[3] = {10, 30, 50};
        std::vector<HID> waiting;
        for (int32_t x : cells)
            waiting.push_back(w.Create(GUID_SOLDIER, 0, x, 10)->GetHID());
        ASSERT_EQ(m.Registry().GetTempRunning(0), waiting);
        m.GetFog().UpdateFog();
        ASSERT_EQ(m.GetFog().GetFogCycleState(), 1);
        m.RemoveTempRunningHandle(waiting[static_cast<size_t>(c.removed)]);
        int32_t calls = 0;
        while (m.GetFog().GetFogCycleState() != FOG_CYCLE_FINISHED && ++calls < 100)
            m.GetFog().UpdateFog();
        for (int32_t i = 0; i < 3; ++i) {
            // The first was stamped before it left; a later one that left gives no sight.
            const int32_t expect = i != 0 && i == c.removed ? 0 : FOG_STATE_VISIBLE;
            EXPECT_EQ(m.FogQueries().GetFogState(cells[i], 10, 0), expect) << i;
        }
    }
}

TEST_F(FogWorld, ASnapshotFollowsItsObjectToANewOwner)
{
    CHandle* scout = world.Create(GUID_SOLDIER, 0, 38, 10);
    CHandle* house = world.Create(GUID_HOUSE, 1, 40, 10);
    ASSERT_TRUE(scout && house);
    house->SetMatchBits(0x403);
    const CellRect view{0, 0, kTestMapSize - 1, kTestMapSize - 1};
    RunCycle();
    hm().World().GetDiscoveredList()->SetDirty();
    hm().World().UpdateDiscovered(view);
    CDiscoveredHandle* snapshot = house->GetDiscoveredHandle();
    ASSERT_TRUE(snapshot && snapshot->HasSnapshot());
    const size_t count = hm().World().GetDiscoveredList()->GetCount();

    HID moved = HID_NONE;
    ASSERT_TRUE(hm().MoveHandleToList(house->GetHID(), 2, moved));
    EXPECT_EQ(hm().World().GetDiscoveredList()->Find(moved), snapshot);
    EXPECT_EQ(snapshot->GetHandleList(), 2);
    // In sight the snapshot is refreshed from its object, not dropped as the memory of a ruin.
    house->SetTypeGUID(GUID_HOUSE + 1);
    hm().World().GetDiscoveredList()->SetDirty();
    hm().World().UpdateDiscovered(view);
    hm().World().UpdateDiscovered(view); // queued removals are carried out first
    EXPECT_EQ(house->GetDiscoveredHandle(), snapshot);
    EXPECT_EQ(hm().World().GetDiscoveredList()->GetCount(), count);
    EXPECT_EQ(snapshot->GetGUID(), GUID_HOUSE + 1);
    house->SetTypeGUID(GUID_HOUSE);
}

TEST_F(FogWorld, SavedStateComesBack)
{
    ASSERT_NE(world.Create(GUID_SOLDIER, 0, 10, 10), nullptr);
    RunCycle();
    hm().GetFog().SetEnemy(2, 5, false);
    hm().GetFog().SetSharedView(3, 4, true);
    hm().GetFog().AddTempView(20, 21, 6, 3, 400, true, FOG_VIEW_VISIBLE);
    hm().GetFog().SetShowMode(0);
    // The fog members travel in the manager's savegame.
    const auto manager = [](CHandleManager& m) { return [&m](CTextArchive& a) { a.Member("m_HandleManager", m, 0); }; };
    const std::string text = SaveArchiveText(manager(hm()));

    ObjectTestWorld other;
    ASSERT_TRUE(LoadArchiveText(text, manager(other.hm())));
    EXPECT_FALSE(other.hm().GetFog().IsEnemy(2, 5));
    EXPECT_TRUE(other.hm().GetFog().HasSharedView(3, 4));
    ASSERT_EQ(other.hm().GetFog().GetTempViews().size(), 1u);
    EXPECT_EQ(other.hm().GetFog().GetTempViews()[0].flags, FOG_VIEW_VISIBLE | FOG_VIEW_CLEAREDUP);
    EXPECT_EQ(other.hm().GetFog().GetShowMode(), FOG_STATE_CLEAREDUP);
    // What is in sight decides targets: it comes back with the discovered cells.
    EXPECT_EQ(other.hm().FogQueries().GetFogState(10, 10, 0), FOG_STATE_VISIBLE);
    EXPECT_EQ(SaveArchiveText(manager(other.hm())), text);
}

TEST_F(FogWorld, AGameSavedInMidCycleEndsTheCycleLikeTheUninterruptedOne)
{
    for (int32_t i = 0; i < 30; ++i)
        ASSERT_NE(world.Create(GUID_SOLDIER, i % 2, 5 + i, 5 + 20 * (i % 2)), nullptr);
    RunCycle();
    // The next cycle under way: three objects per tick, some of player 0's stamped.
    for (int32_t i = 0; i < 4; ++i)
        hm().GetFog().UpdateFog();
    ASSERT_GT(hm().GetFog().GetFogCycleState(), 0);
    const auto manager = [](CHandleManager& m) { return [&m](CTextArchive& a) { a.Member("m_HandleManager", m, 0); }; };
    ObjectTestWorld other;
    ASSERT_TRUE(LoadArchiveText(SaveArchiveText(manager(hm())), manager(other.hm())));
    const auto same = [&](const char* when) {
        SCOPED_TRACE(when);
        for (int32_t player : {0, 1})
            for (int32_t z = 0; z < 32; ++z)
                for (int32_t x = 0; x < 42; ++x)
                    ASSERT_EQ(other.hm().FogQueries().GetFogState(x, z, player), hm().FogQueries().GetFogState(x, z, player))
                        << "cell " << x << "," << z << " of player " << player;
    };
    same("at the load");
    int32_t calls = 0;
    while (hm().GetFog().GetFogCycleState() != FOG_CYCLE_FINISHED && calls++ < 1000) {
        hm().GetFog().UpdateFog();
        other.hm().GetFog().UpdateFog();
    }
    EXPECT_EQ(other.hm().GetFog().GetFogCycleState(), FOG_CYCLE_FINISHED);
    EXPECT_EQ(hm().FogQueries().GetFogState(5, 5, 0), FOG_STATE_VISIBLE);
    same("at the end of the cycle");
}

} // namespace
