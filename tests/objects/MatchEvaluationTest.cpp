// Match rules against a fixture of objects of two players, the neutral list, a tree and a gold
// vein: every rule with the objects it must pick, asked by player 0.
#include "objects/HandleManagerWorld.h"
#include "ObjectTestWorld.h"
#include "support/LogCapture.h"

#include "game/Player.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/Tournament.h"
#include "path/PathPlanner.h"
#include "world/ByteGrid.h"
#include "support/HandleProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int32_t kValueWeaponRange = 21;
constexpr int32_t kMatchSoldier = 0x200FF;
constexpr int32_t kMatchHero = 0x8000FF;
constexpr int32_t kMatchHeroBit = 0x800000;
constexpr int32_t kLoadWood = 1;
constexpr int32_t kPlaneOne = 1;

class MatchFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.ready);
        // Weapon range 40 points: ten cells, points being quarters of a cell.
        world.SetDefaults(GUID_SOLDIER, {{14, 120}, {18, 8}, {kValueWeaponRange, 40}});
        world.SetDefaults(GUID_WORKER, {{14, 60}, {18, 4}});
        s0 = Add("s0", GUID_SOLDIER, 0, 3, 4);
        s1 = Add("s1", GUID_SOLDIER, 1, 10, 4);
        w1 = Add("w1", GUID_WORKER, 1, 5, 20);
        // A standing house, not a construction site with its one hit point.
        h0 = Add("h0", GUID_HOUSE, 0, 20, 20, CREATE_COUNTS_FOR_PLAYER);
        tree = Add("tree", GUID_TREE, HANDLE_LIST_TREES, 30, 30);
        gold = Add("gold", GUID_GOLD, HANDLE_LIST_RESOURCES, 40, 40);
        hero1 = Add("hero1", GUID_SOLDIER, 1, 12, 6);
        hero1->SetMatchInt(hero1->GetMatchInt(0) | kMatchHeroBit);
        dead1 = Add("dead1", GUID_SOLDIER, 1, 11, 5);
        dead1->SetStatus(STATUS_DIED, true);
        quartered1 = Add("quart1", GUID_SOLDIER, 1, 13, 5);
        quartered1->SetStatus(STATUS_QUARTERED, true);
        neutral = Add("neutral", GUID_SOLDIER, HANDLE_LIST_NEUTRAL, 50, 50);
        for (CHandle* h : objects)
            ASSERT_NE(h, nullptr);
    }

    CHandle* Add(const char* name, GUID guid, int32_t list, int32_t x, int32_t z, uint32_t flags = 0)
    {
        CHandle* h = world.Create(guid, list, x, z, flags);
        objects.push_back(h);
        names.push_back(name);
        return h;
    }

    // The names of the objects that pass the rule for player 0.
    std::string Picks(const MatchRule& rule, int32_t player = 0)
    {
        std::string out;
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i]->Match(rule, player, nullptr))
                out += (out.empty() ? "" : " ") + names[i];
        return out;
    }

    ObjectTestWorld world;
    std::vector<CHandle*> objects;
    std::vector<std::string> names;
    CHandle *s0 = nullptr, *s1 = nullptr, *w1 = nullptr, *h0 = nullptr, *tree = nullptr, *gold = nullptr;
    CHandle *hero1 = nullptr, *dead1 = nullptr, *quartered1 = nullptr, *neutral = nullptr;
};

MatchRule Rule(uint32_t mode, uint32_t mode2 = 0)
{
    MatchRule rule;
    rule.m_Mode = mode;
    rule.m_Mode2 = mode2;
    return rule;
}

TEST_F(MatchFixture, EachRulePicksItsObjects)
{
    s1->SetStatus(STATUS_MOVE, true);
    w1->GetValues().SetCurrent(14, 30);
    w1->SetLoad(5, kLoadWood);

    MatchRule notHero = Rule(MM_CHECKNOTHANDLETYPE);
    notHero.m_MatchCode = kMatchHero;
    MatchRule enemySoldierNoHero = Rule(MM_CHECKHANDLETYPE | MM_ANDALL | MM_HL_ENEMYLIST | MM_ANDNEXTMATCH);
    enemySoldierNoHero.m_MatchCode = kMatchSoldier;
    enemySoldierNoHero.m_Next = &notHero;

    MatchRule moving = Rule(MM_CHECKSTATUS);
    moving.m_StatusMask = STATUS_MOVE;
    MatchRule worker = Rule(MM_CHECKGUID);
    worker.m_MatchGUID = GUID_WORKER;
    MatchRule building = Rule(MM_CHECKPROPERTY);
    building.m_PropertyId = PROPERTY_BUILDING;
    MatchRule inRange = Rule(0, MM2_IS_IN_WEAPON_RANGE);
    inRange.m_QuestionerHID = static_cast<int32_t>(s0->GetHID());
    MatchRule ownOrNeutral = Rule(MM_HL_MYLIST | MM_HL_NOMANSLIST);

    struct Case {
        const char* name;
        MatchRule rule;
        const char* picks;
    };
    const Case cases[] = {
        {"enemy list", Rule(MM_HL_ENEMYLIST), "s1 w1 hero1"},
        {"enemy soldier that is no hero", enemySoldierNoHero, "s1"},
        {"own list", Rule(MM_HL_MYLIST), "s0 h0"},
        {"own or neutral", ownOrNeutral, "s0 h0 neutral"},
        {"player lists", Rule(MM_HL_PLAYERLIST), "s0 s1 w1 h0 hero1"},
        {"friend list", Rule(MM_HL_FRIENDLIST), "s0 h0"},
        {"tree list", Rule(MM_HL_TREELIST), "tree"},
        {"no test, all of them", Rule(MM_ANDALL), "s0 s1 w1 h0 tree gold hero1 neutral"},
        {"no test, first passing", Rule(0), ""},
        {"dead ones too", Rule(MM_ANDALL | MM_RETURN_DIED), "s0 s1 w1 h0 tree gold hero1 dead1 neutral"},
        {"quartered ones too", Rule(MM_ANDALL, MM2_DONOTIGNOREQUARTEREDUNITS),
         "s0 s1 w1 h0 tree gold hero1 quart1 neutral"},
        {"moving", moving, "s1"},
        {"not moving, own", Rule(MM_CHECKNOTSTATUS | MM_ANDALL | MM_HL_MYLIST), "s0 h0"},
        {"a worker by GUID", worker, "w1"},
        {"a building", building, "h0"},
        {"in the weapon range of s0", inRange, "s0 s1 hero1"},
        {"hit points lost", Rule(MM_ENERGYLOST), "w1"},
        {"carries wood", Rule(MM_CHECKLOADWOOD), "w1"},
        {"carries gold", Rule(MM_CHECKLOADGOLD), ""},
        {"carries no wood, enemy", Rule(MM_CHECKLOADWOOD | MM_CHECKNOTLOAD | MM_ANDALL | MM_HL_ENEMYLIST),
         "s1 hero1"},
        {"shootable", Rule(0, MM2_SHOOTABLE), "s0 s1 w1 h0 tree gold hero1 neutral"},
        {"returns false", Rule(MM_ANDALL | MM_RETURNFALSE), ""},
        {"returns true", Rule(0, MM2_RETURNTRUE), "s0 s1 w1 h0 tree gold hero1 neutral"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Picks(c.rule), c.picks);
    }
}

TEST_F(MatchFixture, DiplomacyDecidesTheListTests)
{
    world.hm().GetFog().SetEnemy(0, 1, false);
    world.hm().GetFog().SetFriend(0, 1, true);
    EXPECT_EQ(Picks(Rule(MM_HL_ENEMYLIST)), "");
    EXPECT_EQ(Picks(Rule(MM_HL_FRIENDLIST)), "s0 s1 w1 h0 hero1");
    // The neutral list is the enemy of every player, whatever the tables say.
    EXPECT_EQ(Picks(Rule(MM_HL_ENEMYLIST), HANDLE_LIST_NEUTRAL), "s0 s1 w1 h0 hero1");
    // Asked by player 1, whose own table still counts player 0 as enemy.
    EXPECT_EQ(Picks(Rule(MM_HL_ENEMYLIST), 1), "s0 h0");
}

TEST_F(MatchFixture, EnemyListNeedsSomethingToFight)
{
    // With the own list as well, an own object without walking, building, wall or tower fails.
    h0->SetProperty(PROPERTY_BUILDING, nullptr);
    EXPECT_EQ(Picks(Rule(MM_HL_MYLIST | MM_HL_ENEMYLIST)), "s0 s1 w1 hero1");
    EXPECT_EQ(Picks(Rule(MM_HL_MYLIST)), "s0 h0");
}

TEST_F(MatchFixture, FogTestsAskTheNodesPlayer)
{
    // Player 0 sees the columns 8..12 of the rows 0..9.
    for (int32_t z = 0; z < 10; ++z)
        for (int32_t x = 8; x <= 12; ++x)
            world.hm().World().GetFOGVisible()->Set(x, z, 1);
    MatchRule fog = Rule(MM_CHECKFOG);
    fog.m_Player = 0;
    EXPECT_EQ(Picks(fog), "s1 hero1");
    // A node of player 8 or more skips the test; with MM_ANDALL alone it then holds.
    MatchRule skipped = Rule(MM_CHECKFOG | MM_ANDALL);
    skipped.m_Player = HANDLE_LIST_NEUTRAL;
    EXPECT_EQ(Picks(skipped), "s0 s1 w1 h0 tree gold hero1 neutral");
    // A code-made node (-1) asks for the chain's player, not for this machine's.
    world.hm().SetLocalPlayer(1);
    MatchRule chainPlayer = Rule(MM_CHECKFOG);
    EXPECT_EQ(Picks(chainPlayer, 0), "s1 hero1");
    // A masked enemy counts only while it waits to be killed and an enemy has it cleared up.
    s1->SetStatus(STATUS_MASKED, true);
    EXPECT_EQ(Picks(fog), "hero1");
    s1->SetStatus(STATUS_WAITING4KILLING, true);
    world.hm().World().GetFOGClearedUp()->Set(10, 4, 1);
    EXPECT_EQ(Picks(fog), "s1 hero1");
}

TEST_F(MatchFixture, ComputerPlayersAreLeftOut)
{
    world.engine.GetPlayer(1)->SetType(PLAYER_TYPE_COMPUTER);
    MatchRule rule = Rule(MM_ANDALL, MM2_FALSE_IF_KIPLAYER);
    EXPECT_EQ(Picks(rule), "s0 h0 tree gold neutral");
    // A questioner of a computer player fails every object.
    rule.m_QuestionerHID = static_cast<int32_t>(s1->GetHID());
    EXPECT_EQ(Picks(rule), "");
}

TEST_F(MatchFixture, RegionOfTheQuestioner)
{
    // A wall at column 8 parts plane 1 into a region on its left and one on its right.
    PathPlanner* planner = world.hm().World().GetPathPlanner();
    for (int32_t z = 0; z < kTestMapSize; ++z)
        planner->SetCell(PATH_MASK_ALL, 8, z, true);
    planner->BuildPlanes(PATH_MASK_ALL);
    ASSERT_NE(planner->GetRegionId(kPlaneOne, 3, 4), planner->GetRegionId(kPlaneOne, 10, 4));
    // The questioner's walking behaviour names plane 1 (a recording one answers every query 1).
    world.Record(s0, PROPERTY_WALKING);
    MatchRule region = Rule(MM_CHECKREGION | MM_ANDALL | MM_HL_PLAYERLIST);
    region.m_QuestionerHID = static_cast<int32_t>(s0->GetHID());
    EXPECT_EQ(Picks(region), "s0 w1");
    region.m_QuestionerHID = 0;
    EXPECT_EQ(Picks(region), "");
}

TEST_F(MatchFixture, ThresholdsOfHitPointsAndFire)
{
    struct Case {
        const char* name;
        int32_t fraction;
        bool moreThan70;
    };
    for (const Case& c : {Case{"exactly 70 %", 70000, true}, Case{"just below", 69999, false}, Case{"full", 100000, true}}) {
        SCOPED_TRACE(c.name);
        s1->GetValues().SetFraction(14, c.fraction);
        EXPECT_EQ(s1->Match(Rule(0, MM2_MORETHAN70), 0, nullptr), c.moreThan70);
    }
    for (const auto& [fire, below] : {std::pair{6999, true}, std::pair{7000, false}}) {
        SCOPED_TRACE(fire);
        HandleProbe(*s1).m_FireStatus = fire;
        EXPECT_EQ(s1->Match(Rule(0, MM2_LESSTHAN70PERCENTFIRE), 0, nullptr), below);
    }
}

TEST_F(MatchFixture, HitPointsOnlyCountOutsideTreesAndResources)
{
    for (CHandle* h : {s1, tree, gold})
        h->GetValues().SetCurrent(14, 0);
    EXPECT_EQ(Picks(Rule(MM_ANDALL)), "s0 w1 h0 tree gold hero1 neutral");
    // Asked by the tree or resource list, every object passes.
    EXPECT_EQ(Picks(Rule(MM_ANDALL), HANDLE_LIST_TREES), "s0 s1 w1 h0 tree gold hero1 neutral");
    EXPECT_EQ(Picks(Rule(MM_ANDALL, MM2_NOHITPOINTS)), "s0 s1 w1 h0 tree gold hero1 neutral");
}

TEST_F(MatchFixture, CheckMatchBitsIsTheOneNodeRule)
{
    EXPECT_TRUE(s1->CheckMatchBits(kMatchSoldier));
    EXPECT_FALSE(w1->CheckMatchBits(kMatchSoldier));
    EXPECT_FALSE(dead1->CheckMatchBits(kMatchSoldier));
    EXPECT_TRUE(dead1->CheckMatchBits(kMatchSoldier, 0, true));
    EXPECT_FALSE(quartered1->CheckMatchBits(kMatchSoldier));
    // A behaviour's bits: set, test, clear.
    constexpr int32_t kFighterBit = 0x100000;
    EXPECT_FALSE(s0->CheckMatchBits(kFighterBit | PROPERTY_FIGHT_NEAR));
    s0->SetMatchBits(kFighterBit | PROPERTY_FIGHT_NEAR);
    EXPECT_TRUE(s0->CheckMatchBits(kFighterBit | PROPERTY_FIGHT_NEAR));
    EXPECT_EQ(s0->GetMatchInt(PROPERTY_FIGHT_NEAR) & kFighterBit, static_cast<uint32_t>(kFighterBit));
    s0->ClearMatchBits(kFighterBit | PROPERTY_FIGHT_NEAR);
    EXPECT_FALSE(s0->CheckMatchBits(kFighterBit | PROPERTY_FIGHT_NEAR));
    // Id 0 of GetMatchInt is the object's own word; 0xFF in a code names it as well.
    EXPECT_EQ(hero1->GetMatchInt(0) & kMatchHeroBit, static_cast<uint32_t>(kMatchHeroBit));
    EXPECT_TRUE(hero1->CheckMatchBits(kMatchHero));
    // A behaviour the object does not have never matches.
    EXPECT_FALSE(s0->CheckMatchBits(kFighterBit | PROPERTY_BUILDING));
}

TEST_F(MatchFixture, ChainsReadLeftToRight)
{
    const MatchRule yes = Rule(0, MM2_RETURNTRUE);
    const MatchRule no = Rule(MM_RETURNFALSE);
    struct Case {
        const char* name;
        bool a;
        uint32_t link;
        bool b;
        bool result;
    };
    const Case cases[] = {
        {"A and not B, B fails", true, MM_ANDNOTNEXTMATCH, false, true},
        {"A and not B, B holds", true, MM_ANDNOTNEXTMATCH, true, false},
        {"A and B, A fails", false, MM_ANDNEXTMATCH, true, false},
        {"A or B, A holds", true, MM_ORNEXTMATCH, false, true},
        {"A or B, only B", false, MM_ORNEXTMATCH, true, true},
        {"A or not B, neither", false, MM_ORNOTNEXTMATCH, true, false},
        {"and wins over and-not", true, MM_ANDNEXTMATCH | MM_ANDNOTNEXTMATCH, true, true},
        {"and-link wins over or-link", false, MM_ANDNEXTMATCH | MM_ORNEXTMATCH, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchRule b = c.b ? yes : no;
        MatchRule a = c.a ? yes : no;
        a.m_Mode |= c.link;
        a.m_Next = &b;
        EXPECT_EQ(s1->Match(a, 0, nullptr), c.result);
    }
    // A and B or C is A and (B or C).
    MatchRule c = yes;
    MatchRule b = no;
    b.m_Mode |= MM_ORNEXTMATCH;
    b.m_Next = &c;
    MatchRule a = no;
    a.m_Mode |= MM_ANDNEXTMATCH;
    a.m_Next = &b;
    EXPECT_FALSE(s1->Match(a, 0, nullptr));
}

TEST_F(MatchFixture, FaultyChainsFailWithOneLogLine)
{
    LogCapture log;
    // A link without a next node.
    MatchRule dangling = Rule(0, MM2_RETURNTRUE);
    dangling.m_Mode |= MM_ANDNEXTMATCH;
    EXPECT_FALSE(s1->Match(dangling, 0, nullptr));
    EXPECT_FALSE(s1->Match(dangling, 0, nullptr));
    EXPECT_EQ(log.Count(LOG_WARNING), 1u) << log.All();

    // A cycle that never decides: two or-linked nodes that fail point at each other.
    log.Clear();
    MatchRule a = Rule(MM_RETURNFALSE | MM_ORNEXTMATCH);
    MatchRule b = Rule(MM_RETURNFALSE | MM_ORNEXTMATCH);
    a.m_Next = &b;
    b.m_Next = &a;
    EXPECT_FALSE(s1->Match(a, 0, nullptr));
    EXPECT_EQ(log.Count(LOG_WARNING), 1u) << log.All();

    // A negated link into itself: the fault must not be negated into a match.
    log.Clear();
    MatchRule self = Rule(MM_RETURNFALSE | MM_ORNOTNEXTMATCH);
    self.m_Next = &self;
    EXPECT_FALSE(s1->Match(self, 0, nullptr));
    EXPECT_EQ(log.Count(LOG_WARNING), 1u) << log.All();
}

TEST_F(MatchFixture, UnknownMethodIsLoggedAndFails)
{
    LogCapture log;
    MatchRule rule = Rule(0, MM2_CALLMETHOD);
    rule.m_MethodIndex = MM_METHOD_LAST + 1;
    EXPECT_FALSE(s1->Match(rule, 0, nullptr));
    EXPECT_TRUE(log.Contains("MethodenIndex 12 ist nicht vorhanden")) << log.All();
    // Method 3: within a third of the questioner's sight (8 / 3 = 2 cells).
    rule.m_MethodIndex = MM_METHOD_NEAR_QUESTIONER;
    rule.m_QuestionerHID = static_cast<int32_t>(s1->GetHID());
    EXPECT_EQ(Picks(rule), "s1 hero1");
}

TEST_F(MatchFixture, AttackPositionFromHereOrFromASearchedCell)
{
    PathPlanner* planner = world.hm().World().GetPathPlanner();
    planner->BuildPlanes(PATH_MASK_ALL);
    CHandle* far = world.Create(GUID_SOLDIER, 1, 20, 4);
    MatchRule rule = Rule(0, MM2_CHECKATTACKPOSITION);
    rule.m_QuestionerHID = static_cast<int32_t>(s0->GetHID());
    rule.m_Target.m_PlaneIndex = 0;
    rule.m_Target.m_MinRange = 0;
    rule.m_Target.m_MaxRange = IntToFixed(5);
    rule.m_Target.m_SearchPosition = 0;
    int32_t out[2] = {-1, -1};
    // s1 stands seven cells away: out of range, and no search allowed.
    EXPECT_FALSE(s1->Match(rule, 0, out));
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 4);
    rule.m_Target.m_MaxRange = IntToFixed(8);
    EXPECT_TRUE(s1->Match(rule, 0, out));
    // With a search (no tether): the object's own cell when s0 can reach it ...
    rule.m_Target.m_MaxRange = IntToFixed(5);
    rule.m_Target.m_SearchPosition = -1;
    EXPECT_TRUE(far->Match(rule, 0, out));
    EXPECT_EQ(out[0], 20);
    EXPECT_EQ(out[1], 4);
    // ... else, with a least range of 3, the cell nearest to s0 (at 3.5, 4.5) whose corners
    // all lie 3 to 5 cells from the object (at 20.5, 4.5): centre 16.5.
    rule.m_Target.m_MinRange = IntToFixed(3);
    EXPECT_TRUE(far->Match(rule, 0, out));
    EXPECT_EQ(out[0], 16);
    EXPECT_EQ(out[1], 4);
    // A tether circle around s0 that ends short of that cell.
    rule.m_Target.m_Point = CPoint2D(s0->GetPosX(), s0->GetPosZ());
    rule.m_Target.m_SearchPosition = IntToFixed(12);
    EXPECT_FALSE(far->Match(rule, 0, out));
    rule.m_Target.m_SearchPosition = IntToFixed(14);
    EXPECT_TRUE(far->Match(rule, 0, out));
    EXPECT_EQ(out[0], 16);
    EXPECT_EQ(world.hm().Services().GetSearchQuestionerHID(), 0);
    // A wall at column 15 parts the map into two regions: nothing reachable is near enough.
    for (int32_t z = 0; z < kTestMapSize; ++z)
        planner->SetCell(PATH_MASK_ALL, 15, z, true);
    planner->FlushDirtyRegion();
    EXPECT_FALSE(far->Match(rule, 0, out));
}

TEST_F(MatchFixture, QuestionerInABuildingMeasuresFromIt)
{
    s0->EnterQuarter(*h0);
    MatchRule rule = Rule(0, MM2_CHECKATTACKPOSITION);
    rule.m_QuestionerHID = static_cast<int32_t>(s0->GetHID());
    rule.m_Target.m_MinRange = 0;
    rule.m_Target.m_MaxRange = IntToFixed(60);
    EXPECT_TRUE(s1->Match(rule, 0, nullptr));
    rule.m_Target.m_MaxRange = IntToFixed(5);
    EXPECT_FALSE(s1->Match(rule, 0, nullptr));
}

} // namespace

namespace {

TEST_F(MatchFixture, TournamentMethodsAskTheLocalPlayersOffer)
{
    MatchRule rule = Rule(0, MM2_CALLMETHOD);
    world.engine.SetAktPlayer(0);
    for (int32_t method = MM_METHOD_TOURNAMENT_ELITE_0; method <= MM_METHOD_TOURNAMENT_ELITE_2; ++method) {
        rule.m_MethodIndex = method;
        EXPECT_EQ(Picks(rule), "") << "no offer yet, method " << method;
    }
    world.hm().GetTournament().Draw(1);
    for (int32_t method = MM_METHOD_TOURNAMENT_ELITE_0; method <= MM_METHOD_TOURNAMENT_ELITE_2; ++method) {
        rule.m_MethodIndex = method;
        EXPECT_EQ(Picks(rule), "") << "the offer is another player's, method " << method;
    }
    world.hm().GetTournament().Draw(0);
    for (int32_t method = MM_METHOD_TOURNAMENT_ELITE_0; method <= MM_METHOD_TOURNAMENT_ELITE_2; ++method) {
        rule.m_MethodIndex = method;
        // Every object the chain lets through at all: the method asks no object.
        EXPECT_EQ(Picks(rule), Picks(Rule(0, MM2_RETURNTRUE))) << "method " << method;
        EXPECT_NE(Picks(rule), "");
    }
}

} // namespace
