// What an object does for itself: change of owner, its share of the player's living space,
// experience and ranks, recent attackers, and going into and out of a building.
#include "objects/HandleManagerWorld.h"
#include "ObjectTestWorld.h"

#include "game/GameEnd.h"
#include "game/GameServices.h"
#include "game/Player.h"
#include "objects/MessageIds.h"
#include "path/PathPlanner.h"
#include "support/HandleProbe.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace {

constexpr int32_t kRankOneGuid = 19400;
constexpr int32_t kRankTwoGuid = 19401;
constexpr int32_t kUpgradeHitPoints = 114;
constexpr int32_t kUpgradeArmour = 138;
constexpr int32_t kLifeHeroBit = 0x800000;

// The running campaign's values, kept as the profile would keep them; notes the skip flag asked.
class CampaignValues : public IGameFrontEnd {
public:
    std::u16string GetText(int32_t) const override { return {}; }
    bool IsKeyHeld(const char*) const override { return false; }
    bool GetCampaignVar(int key, int32_t& high, int32_t& low, bool skipCurrent) const override
    {
        lastSkip = skipCurrent;
        const auto at = values.find(key);
        if (at == values.end())
            return false;
        high = at->second.first;
        low = at->second.second;
        return true;
    }
    void SetCampaignVar(int key, int32_t high, int32_t low) override { values[key] = {high, low}; }

    std::map<int, std::pair<int32_t, int32_t>> values;
    mutable bool lastSkip = false;
};

class ObjectLife : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.ready);
        world.SetDefaults(GUID_SOLDIER, {{14, 120}, {18, 8}, {22, 2}, {30, 150}});
        world.SetDefaults(GUID_HOUSE, {{14, 800}, {23, 6}, {27, 8}});
        // Rank 1: +10 % hit points; rank 2: +20 % hit points and 5 armour.
        world.SetDefaults(kRankOneGuid, {{kUpgradeHitPoints, 10}});
        world.SetDefaults(kRankTwoGuid, {{kUpgradeHitPoints, 20}, {kUpgradeArmour, 5}});
    }
    CPlayer& Player(int32_t i) { return *world.engine.GetPlayer(i); }
    ObjectTestWorld world;
};

TEST_F(ObjectLife, ObjectsWearTheColourTheirPlayerChose)
{
    Player(1).SetColor(5);
    Player(2).SetColor(0);
    Player(0).SetColor(2);
    struct Case {
        const char* name;
        int32_t list;
        int32_t colour;
    };
    const Case cases[] = {
        {"player 1 chose colour 5", 1, 5},
        {"player 2 chose the first colour", 2, 0},
        {"player 0 chose colour 2", 0, 2},
        {"no player: grey", HANDLE_LIST_NEUTRAL, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(world.hm().Services().GetPlayerColor(c.list), c.colour);
        CHandle* soldier = world.Create(GUID_SOLDIER, c.list, 5 + c.list, 5);
        ASSERT_NE(soldier, nullptr);
        EXPECT_EQ(soldier->GetColorID(), c.colour);
    }
    // A change of owner takes the new player's colour.
    CHandle* soldier = world.Create(GUID_SOLDIER, 2, 20, 20);
    ASSERT_NE(soldier, nullptr);
    HID newHid = HID_NONE;
    ASSERT_TRUE(world.hm().MoveHandleToList(soldier->GetHID(), 1, newHid));
    EXPECT_EQ(soldier->GetColorID(), 5);
}

TEST_F(ObjectLife, OwnerChangeMovesLivingSpaceColourAndWaiters)
{
    CHandle* soldier = world.Create(GUID_SOLDIER, 0, 5, 5);
    CHandle* waiter = world.Create(GUID_SOLDIER, 2, 8, 8);
    ASSERT_TRUE(soldier && waiter);
    world.Record(waiter, PROPERTY_ATTACK);
    const HID oldHid = soldier->GetHID();
    soldier->SetKISelectionFlag(3, true);
    HandleProbe(*soldier).m_MoveMsgHID = waiter->GetHID();
    HandleProbe(*soldier).m_MoveMsg = PMSG_ATTACK;
    const int32_t used0 = Player(0).GetResource(RESOURCE_LIVINGSPACE_USED);
    const int32_t used1 = Player(1).GetResource(RESOURCE_LIVINGSPACE_USED);

    HID newHid = HID_NONE;
    ASSERT_TRUE(world.hm().MoveHandleToList(oldHid, 1, newHid));
    EXPECT_EQ(Player(0).GetResource(RESOURCE_LIVINGSPACE_USED), used0 - 2);
    EXPECT_EQ(Player(1).GetResource(RESOURCE_LIVINGSPACE_USED), used1 + 2);
    EXPECT_EQ(soldier->GetColorID(), world.hm().Services().GetPlayerColor(1));
    EXPECT_EQ(HandleProbe(*soldier).m_KISelectionFlag, 0);
    // The object that waited for the move learns the new HID, and the wait is over.
    ASSERT_FALSE(world.journal.empty());
    EXPECT_EQ(world.journal.back().what, "msg");
    EXPECT_EQ(world.journal.back().id, PMSG_ATTACK);
    EXPECT_EQ(HandleProbe(*soldier).m_MoveMsgHID, HID_NONE);
    EXPECT_EQ(HandleProbe(*soldier).m_MoveMsg, 0);
}

TEST_F(ObjectLife, LivingSpaceCountsTheBonusOfFinishedObjects)
{
    CHandle* soldier = world.Create(GUID_SOLDIER, 0, 5, 5);
    CHandle* site = world.Create(GUID_HOUSE, 0, 20, 20);
    ASSERT_TRUE(soldier && site);
    soldier->GetValues().AddModifier(22, 50, true, 7); // +50 % of 2: a bonus of 1
    site->GetValues().AddModifier(27, 4, false, 7);    // 4 more living space
    const int32_t used = Player(0).GetResource(RESOURCE_LIVINGSPACE_USED);
    const int32_t space = Player(0).GetResource(RESOURCE_LIVINGSPACE);
    soldier->AddToPlayerStats(0, 0);
    site->AddToPlayerStats(0, 0);
    EXPECT_EQ(Player(0).GetResource(RESOURCE_LIVINGSPACE_USED), used + 1);
    EXPECT_EQ(Player(0).GetResource(RESOURCE_LIVINGSPACE), space) << "an unfinished house counts nothing";
    site->SetMatchBits(0x403);
    site->AddToPlayerStats(0, 0);
    EXPECT_EQ(Player(0).GetResource(RESOURCE_LIVINGSPACE), space + 4);
    soldier->RemoveFromPlayerStats();
    site->RemoveFromPlayerStats();
    EXPECT_EQ(Player(0).GetResource(RESOURCE_LIVINGSPACE_USED), used);
    EXPECT_EQ(Player(0).GetResource(RESOURCE_LIVINGSPACE), space);
    // Neutral objects have no player to count for.
    CHandle* neutral = world.Create(GUID_SOLDIER, HANDLE_LIST_NEUTRAL, 9, 9);
    ASSERT_NE(neutral, nullptr);
    neutral->AddToPlayerStats(0, 0);
    EXPECT_EQ(Player(0).GetResource(RESOURCE_LIVINGSPACE_USED), used);
}

TEST_F(ObjectLife, ExperienceFillsRanksAndBringsTheirBonuses)
{
    CHandle* soldier = world.Create(GUID_SOLDIER, 0, 5, 5);
    ASSERT_NE(soldier, nullptr);
    CHandleValues& values = soldier->GetValues();
    // 1490 points are 149 of the 150 needed.
    soldier->AddExperience(1490);
    EXPECT_EQ(soldier->GetExperienceRank(), 0);
    EXPECT_EQ(values.GetCurrent(VALUE_EXPERIENCE), 149);
    soldier->AddExperience(20);
    EXPECT_EQ(soldier->GetExperienceRank(), 1);
    EXPECT_EQ(values.GetMax(VALUE_EXPERIENCE), 300);
    EXPECT_EQ(values.GetCurrent(VALUE_EXPERIENCE), 0);
    EXPECT_EQ(values.GetMax(VALUE_HITPOINTS), 132);
    soldier->AddExperience(3100);
    EXPECT_EQ(soldier->GetExperienceRank(), 2);
    // The rank-1 bonus went with rank 1.
    EXPECT_EQ(values.GetMax(VALUE_HITPOINTS), 144);
    EXPECT_EQ(values.GetMax(VALUE_ARMOUR), 5);
    // The same rank again changes nothing, not even with other bonuses configured.
    world.SetDefaults(kRankTwoGuid, {{kUpgradeHitPoints, 50}});
    soldier->SetExperienceRank(2, true);
    EXPECT_EQ(values.GetMax(VALUE_HITPOINTS), 144);
}

TEST_F(ObjectLife, RankLimitsOfNormalUnitsAndHeroes)
{
    struct Case {
        const char* name;
        bool hero;
        int32_t rank;
        bool gains;
    };
    for (const Case& c : {Case{"normal unit at rank 3", false, 3, true}, Case{"normal unit at rank 4", false, 4, false},
                          Case{"hero at rank 7", true, 7, true}, Case{"hero at rank 8", true, 8, false}}) {
        SCOPED_TRACE(c.name);
        CHandle* unit = world.Create(GUID_SOLDIER, 0, 5, 5);
        ASSERT_NE(unit, nullptr);
        if (c.hero)
            unit->SetMatchInt(unit->GetMatchInt(0) | kLifeHeroBit);
        unit->PromoteToRank(c.rank, false);
        unit->AddExperience(100);
        EXPECT_EQ(unit->GetValues().GetCurrent(VALUE_EXPERIENCE), c.gains ? 10 : 0);
        world.hm().DeleteHandle(unit->GetHID());
    }
}

// A hero's rank and experience go to the campaign with every gain, for its next level; other
// units leave the campaign alone, and a cinema scene gives no experience.
TEST_F(ObjectLife, AHerosExperienceIsKeptInTheCampaign)
{
    CampaignValues campaign;
    world.engine.SetFrontEnd(&campaign);
    CHandle* hero = world.Create(GUID_SOLDIER, 0, 5, 5);
    CHandle* soldier = world.Create(GUID_SOLDIER, 0, 7, 5);
    ASSERT_TRUE(hero && soldier);
    hero->SetMatchInt(hero->GetMatchInt(0) | kLifeHeroBit);
    soldier->AddExperience(500);
    EXPECT_TRUE(campaign.values.empty());
    struct Step {
        int32_t amount;
        std::pair<int32_t, int32_t> stored;
    } const steps[] = {{500, {0, 50}}, {1200, {1, 0}}, {200, {1, 20}}};
    for (const Step& s : steps) {
        hero->AddExperience(s.amount);
        EXPECT_EQ(campaign.values[static_cast<int>(GUID_SOLDIER)], s.stored) << s.amount;
    }
    world.engine.SetCinemaScope(true);
    hero->AddExperience(500);
    EXPECT_EQ(hero->GetValues().GetCurrent(VALUE_EXPERIENCE), 20);
    EXPECT_EQ(campaign.values[static_cast<int>(GUID_SOLDIER)], std::make_pair(1, 20));
    world.engine.SetCinemaScope(false);
    world.engine.SetFrontEnd(nullptr);
}

// A hero of a campaign level starts where it ended the last one and writes that back; in other
// games, or with nothing kept, it starts afresh. Other units and the types 1201..1499 are not
// carried.
TEST(ObjectLifeCampaign, AHeroStartsWithTheCampaignsRankAndExperience)
{
    constexpr GUID kNotCarried = 1300;
    struct Case {
        const char* name;
        bool hero;
        GUID guid;
        int32_t gameType;
        bool kept;
        uint32_t createFlags;
        int32_t rank, experience;
        bool written;
        bool skipCurrent;
    } const cases[] = {
        {"a hero of a campaign level", true, GUID_SOLDIER, GAMETYPE_SINGLE_LEVEL, true, 0, 2, 17, true, false},
        {"one counted for its player looks before this level", true, GUID_SOLDIER, GAMETYPE_SINGLE_LEVEL, true,
         CREATE_COUNTS_FOR_PLAYER, 2, 17, true, true},
        {"a hero of a skirmish", true, GUID_SOLDIER, GAMETYPE_SKIRMISH, true, 0, 0, 0, true, false},
        {"nothing kept", true, GUID_SOLDIER, GAMETYPE_SINGLE_LEVEL, false, 0, 0, 0, true, false},
        {"no hero", false, GUID_SOLDIER, GAMETYPE_SINGLE_LEVEL, true, 0, 0, 0, false, false},
        {"a type not carried", true, kNotCarried, GAMETYPE_SINGLE_LEVEL, true, 0, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string types = ReadDemoFile("data/gifcon/property.ini");
        const size_t at = types.find("GUID 5101\n");
        ASSERT_NE(at, std::string::npos);
        const size_t flagsAt = types.find("VALUEID 100 0 0 196608", at);
        ASSERT_NE(flagsAt, std::string::npos);
        types.replace(flagsAt, 22, "VALUEID 100 0 0 " + std::to_string(196608 | (c.hero ? kLifeHeroBit : 0)));
        types.replace(at, 9, "GUID " + std::to_string(c.guid));
        ObjectTestWorld w(types);
        ASSERT_TRUE(w.ready);
        w.SetDefaults(c.guid, {{14, 120}, {30, 150}});
        GameStartSettings settings;
        settings.gameType = c.gameType;
        w.engine.ApplyStartSettings(settings);
        CampaignValues campaign;
        if (c.kept)
            campaign.values[static_cast<int>(c.guid)] = {2, 17};
        w.engine.SetFrontEnd(&campaign);
        CHandle* unit = w.Create(c.guid, 0, 5, 5, c.createFlags);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->GetExperienceRank(), c.rank);
        EXPECT_EQ(unit->GetValues().GetCurrent(VALUE_EXPERIENCE), c.experience);
        const auto stored = campaign.values.find(static_cast<int>(c.guid));
        if (c.written) {
            ASSERT_NE(stored, campaign.values.end());
            EXPECT_EQ(stored->second, std::make_pair(c.rank, c.experience));
            EXPECT_EQ(campaign.lastSkip, c.skipCurrent);
        } else {
            EXPECT_EQ(stored != campaign.values.end(), c.kept) << "left as it was";
        }
        w.engine.SetFrontEnd(nullptr);
    }
}

TEST_F(ObjectLife, RecentAttackerAndCounters)
{
    CHandle* soldier = world.Create(GUID_SOLDIER, 0, 5, 5);
    ASSERT_NE(soldier, nullptr);
    constexpr HID kAttacker = 0x12345;
    soldier->SetLastAttacker(kAttacker);
    HandleProbe(*soldier).m_NumTicksSinceLastAttack = 124;
    EXPECT_EQ(soldier->GetRecentAttackerHID(), kAttacker);
    HandleProbe(*soldier).m_NumTicksSinceLastAttack = 125;
    EXPECT_EQ(soldier->GetRecentAttackerHID(), HID_INVALID);
    EXPECT_EQ(soldier->GetLastAttackerHID(), kAttacker);
    soldier->AddShowCounterUpgrade(-1);
    EXPECT_EQ(HandleProbe(*soldier).m_ShowCounterUpgrade, 0);
    soldier->AddShowCounterUpgrade(2);
    soldier->AddShowCounterUpgrade(-1);
    EXPECT_EQ(HandleProbe(*soldier).m_ShowCounterUpgrade, 1);
    soldier->SetKISelectionFlag(35, true); // bit 3
    EXPECT_TRUE(soldier->HasKISelectionFlag(3));
    soldier->ClearKISelectionFlags();
    EXPECT_FALSE(soldier->HasKISelectionFlag(3));
}

TEST_F(ObjectLife, IntoAndOutOfABuilding)
{
    world.hm().World().GetPathPlanner()->BuildPlanes(PATH_MASK_ALL);
    CHandle* soldier = world.Create(GUID_SOLDIER, 0, 5, 5);
    CHandle* house = world.Create(GUID_HOUSE, 0, 20, 20);
    ASSERT_TRUE(soldier && house);
    soldier->StoreColRadius(2048); // half a cell: steps of one cell
    world.Record(soldier, PROPERTY_WALKING); // names plane 1
    world.hm().GetFog().SetShowMode(0); // only what the player sees can be selected
    world.hm().GetSelection().SelectHandle(soldier, false);
    ASSERT_EQ(world.hm().GetSelection().GetSelectionCount(), 1);
    soldier->EnterQuarter(*house);
    EXPECT_TRUE(soldier->HasStatus(STATUS_QUARTERED));
    EXPECT_EQ(soldier->GetQuarterParent(), house);
    EXPECT_EQ(soldier->GetRasterPos().x, 20);
    EXPECT_EQ(world.hm().GetSelection().GetSelectionCount(), 0);
    // Quartered objects drop out of every rule unless the rule asks for them.
    EXPECT_FALSE(soldier->CheckMatchBits(0x200FF));

    ASSERT_TRUE(soldier->LeaveQuarter());
    EXPECT_FALSE(soldier->HasStatus(STATUS_QUARTERED));
    EXPECT_EQ(soldier->GetQuarterParent(), nullptr);
    EXPECT_EQ(soldier->GetQuarterParentRaw(), house);
    // Out next to the house, within the search range.
    EXPECT_LE(std::abs(soldier->GetRasterPos().x - 20), 10);
    EXPECT_LE(std::abs(soldier->GetRasterPos().y - 20), 10);
    // A unit on a boat cannot leave.
    soldier->EnterQuarter(*house);
    soldier->SetStatus(STATUS_ISMOUNTEDONBOAT, true);
    EXPECT_FALSE(soldier->LeaveQuarter());
    EXPECT_FALSE(soldier->HasStatus(STATUS_QUARTERED));
}

TEST_F(ObjectLife, FreePlaceSearchWithinItsRange)
{
    world.hm().World().GetPathPlanner()->BuildPlanes(PATH_MASK_ALL);
    CHandle* soldier = world.Create(GUID_SOLDIER, 0, 30, 30);
    ASSERT_NE(soldier, nullptr);
    soldier->StoreColRadius(2048);
    world.Record(soldier, PROPERTY_WALKING);
    CPoint2D spot;
    EXPECT_FALSE(soldier->FindFreeSpotAround(0, spot)) << "range 0 fails before the first candidate";
    ASSERT_TRUE(soldier->FindFreeSpotAround(IntToFixed(3), spot));
    // The first candidate is one step in -x.
    EXPECT_EQ(spot.m_x, soldier->GetPos().m_x - IntToFixed(1));
    EXPECT_EQ(spot.m_z, soldier->GetPos().m_z);
}

TEST_F(ObjectLife, CollisionPriorityOfTwoUnits)
{
    CHandle* a = world.Create(GUID_SOLDIER, 0, 5, 5);
    CHandle* b = world.Create(GUID_SOLDIER, 0, 6, 5);
    ASSERT_TRUE(a && b);
    a->StoreColRadius(2048);
    b->StoreColRadius(2048);
    // Equal in everything: the HIDs decide.
    EXPECT_EQ(a->CompareCollisionPriority(*b), b->GetHID() < a->GetHID() ? 2 : 1);
    EXPECT_EQ(b->CompareCollisionPriority(*a), a->GetHID() < b->GetHID() ? 2 : 1);
    // The smaller radius gives way.
    b->StoreColRadius(1024);
    EXPECT_EQ(a->CompareCollisionPriority(*b), 3);
    EXPECT_EQ(b->CompareCollisionPriority(*a), 0);
    // A busy unit before an idle one, whatever the radii.
    a->SetStatus(STATUS_FIGHTING, true);
    EXPECT_EQ(a->CompareCollisionPriority(*b), 3);
    EXPECT_EQ(b->CompareCollisionPriority(*a), 0);
    // A walking behaviour that answers 1 to the rank query outranks everything after it
    // (the recording one answers every query with 1).
    world.Record(b, PROPERTY_WALKING);
    EXPECT_EQ(a->CompareCollisionPriority(*b), 3);
    EXPECT_EQ(b->CompareCollisionPriority(*a), 0);
    // Group members keep half the distance: both answer group 1.
    world.Record(a, PROPERTY_WALKING);
    a->SetColWarnRadius(4096 * 3);
    EXPECT_EQ(a->GetCollisionDistance(*b), (2048 + 4096 * 3) / 2);
}

} // namespace
