/*
 * Checks how type numbers are grouped, counted, translated and upgraded. Texts are parsed from
 * string literals into a CGuidGroups, counts are added per player list, and the sums over groups
 * are compared. With a world around them, the same tables steer creation: a requested number is
 * replaced by its translation, a pair makes two objects, and the upgrades of the requested number
 * are applied. The remaining tests cover fixed number classes and per-list settings such as
 * trigger flags, head hunters and hit factors, including which lists accept a value and what is
 * answered for those that do not.
 */
#include "ObjectTestWorld.h"
#include "objects/GuidGroups.h"
#include "objects/PlayerUpgrades.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <list>
#include <string>

namespace {
constexpr int32_t kGroupPlayer = 2;
} // namespace

TEST(GuidGroups, FileKeywordsAndNestedGroups)
{
    LogCapture log;
    CGuidGroups groups;
    // Keywords must match exactly. The end mark with a blank behind it does not close group 7, so
    // 1003 still joins it, while 1002 stays out because its keyword lacks the blank.
    groups.ParseGuidGroups("GROUP 7\n"
                           "GUID 1000\n"
                           "GUID 1001\n"
                           "/GROUP \n"     // not the end: a blank follows
                           "GUID1002\n"    // keyword without its blank: ignored
                           "GUID 1003\n"
                           "/GROUP\n"
                           "GROUP 8\n"
                           "GUID 7\n"
                           "GUID 2000\n"
                           "/GROUP\n"
                           "GROUP 9\n"     // no members: not a group
                           "/GROUP\n"
                           "GROUP 8\n"
                           "GUID 7\n"
                           "GUID 2000\n"
                           "GUID 2000\n"
                           "/GROUP\n");
    // The second definition of group 8 replaces the first. The count of 27 below shows it, since 7
    // + 10 + 10 includes member 2000 twice, where the first definition would give 17. The escaped
    // byte is the German o umlaut in a single-byte encoding.
    EXPECT_TRUE(log.Contains("group guid 8 schon vergeben, wird wieder gel\xf6scht\n"));
    EXPECT_FALSE(groups.IsGroup(9));
    groups.AddGuidCount(kGroupPlayer, 1000, 2);
    groups.AddGuidCount(kGroupPlayer, 1001, 1);
    // A large count for the number that was left out of group 7: had it become a member, the sum
    // would be 57 instead of 7.
    groups.AddGuidCount(kGroupPlayer, 1002, 50);
    groups.AddGuidCount(kGroupPlayer, 1003, 4);
    groups.AddGuidCount(kGroupPlayer, 2000, 10);
    groups.AddGuidCount(kGroupPlayer, 9, 5);
    groups.AddGuidCount(HANDLE_LIST_NEUTRAL, 1000, 3); // outside 0..7: ignored
    struct Case {
        const char* name;
        int32_t list;
        GUID guid;
        int32_t count;
    };
    const Case cases[] = {
        {"group of three members", kGroupPlayer, 7, 2 + 1 + 4},
        {"group naming a group, twice one member", kGroupPlayer, 8, 7 + 10 + 10},
        {"empty group counts as a plain GUID", kGroupPlayer, 9, 5},
        {"plain GUID", kGroupPlayer, 1002, 50},
        {"other player", kGroupPlayer + 1, 7, 0},
        {"neutral list", HANDLE_LIST_NEUTRAL, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(groups.GetGuidCount(c.list, c.guid), c.count);
    }
}

TEST(GuidGroups, GroupsThatContainThemselvesEndInsteadOfLooping)
{
    // Group 5 names itself and 6. What matters is that counting comes to an end and still finds
    // the one object of type 6. The exact sum is left open, so only a lower bound is asked for.
    CGuidGroups groups;
    groups.ParseGuidGroups("GROUP 5\nGUID 5\nGUID 6\n/GROUP\n");
    groups.AddGuidCount(0, 6, 1);
    EXPECT_GE(groups.GetGuidCount(0, 5), 1);
}

TEST(GuidGroups, HeroesTranslationAndMissingFiles)
{
    LogCapture log;
    CGuidGroups groups;
    // The line without a blank after its keyword is skipped and uses up no index, so 1683 gets
    // index 1 directly after 1681. An unknown number answers -1.
    groups.ParseHeroes("HERO 1681\nHERO1682\nHERO 1683\n");
    EXPECT_EQ(groups.GetHeroIndex(1681), 0);
    EXPECT_EQ(groups.GetHeroIndex(1683), 1);
    EXPECT_EQ(groups.GetHeroIndex(1682), -1);
    // The value is kept as the text behind the equals sign, plus signs included. Of two lines for
    // 1041 the later one wins, and a number without a line gives an empty string.
    groups.ParseTranslate("# comment=1\n1021=8140+8150\n\n1041 = 8160\n1041=8170\nnothing\n");
    EXPECT_EQ(groups.GetTranslation(1021), "8140+8150");
    EXPECT_EQ(groups.GetTranslation(1041), "8170");
    EXPECT_EQ(groups.GetTranslation(1), "");
    EXPECT_FALSE(groups.ReadGuidGroups("no/such/guidgroups.ini"));
    EXPECT_FALSE(groups.ReadHeroes("no/such/heroes.ini"));
    EXPECT_EQ(groups.GetHeroIndex(1681), 0); // the list stays as it was
    EXPECT_FALSE(groups.ReadTranslateIni("no/such/Translate.ini"));
    // The two errors come from the missing group file and the missing hero file. All three reads
    // return false.
    EXPECT_EQ(log.Count(LOG_ERROR), 2u); // a missing Translate.ini is silent
}

TEST(GuidGroups, UpgradedBuildingsNeedTheirCounts)
{
    ObjectTestWorld world;
    CHandleManager& hm = world.hm();
    // Number 1160 becomes 1170 once both 9130 and 9020 are counted for the player. With 9130 alone
    // it stays 1160. For 4000 the single count of 9821 is enough, and 5101 comes back unchanged.
    EXPECT_EQ(hm.Guids().GetUpgradedBuildingGuid(kGroupPlayer, 1160), 1160);
    hm.Guids().AddGuidCount(kGroupPlayer, 9130, 1);
    EXPECT_EQ(hm.Guids().GetUpgradedBuildingGuid(kGroupPlayer, 1160), 1160);
    hm.Guids().AddGuidCount(kGroupPlayer, 9020, 1);
    EXPECT_EQ(hm.Guids().GetUpgradedBuildingGuid(kGroupPlayer, 1160), 1170);
    EXPECT_EQ(hm.Guids().GetUpgradedBuildingGuid(kGroupPlayer, 4000), 4000);
    hm.Guids().AddGuidCount(kGroupPlayer, 9821, 1);
    EXPECT_EQ(hm.Guids().GetUpgradedBuildingGuid(kGroupPlayer, 4000), 4001);
    EXPECT_EQ(hm.Guids().GetUpgradedBuildingGuid(kGroupPlayer, 5101), 5101);
}

TEST(GuidGroups, TranslatedCreationMakesThePairAndRefusesLoops)
{
    ObjectTestWorld world;
    CHandleManager& hm = world.hm();
    // One line for each outcome: a pair, a single replacement, two numbers that point at each
    // other, and a pair whose second number has no type.
    hm.GetGuidGroups().ParseTranslate("6001=5101+5102\n6002=5101\n6003=6004\n6004=6003\n6005=5101+4711\n");
    EXPECT_EQ(GetCreationUpgrades(1021), (std::vector<GUID>{9026, 9172}));
    EXPECT_EQ(GetCreationUpgrades(3041), (std::vector<GUID>{9973}));
    EXPECT_TRUE(GetCreationUpgrades(5101).empty());

    struct Case {
        const char* name;
        GUID guid;
        // A value of 0 means that the caller gets no object back. It does not mean that nothing
        // was made: for 6005 the rider is registered and stays, although the call returns null.
        GUID made; // 0: refused
        int32_t objects;
    };
    const Case cases[] = {
        {"rider and mount", 6001, GUID_SOLDIER, 2},
        {"single replacement", 6002, GUID_SOLDIER, 1},
        {"translation in a circle", 6003, 0, 0},
        {"mount without a type: the rider stays", 6005, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // Creation is measured as a difference, so objects that the world already holds do not
        // matter, and the rows can share one world.
        const int32_t before = hm.Registry().GetCount(-1);
        CHandle* h = world.CreateAt(c.guid, 1, Vector3(200.0f, 0.0f, 200.0f));
        EXPECT_EQ(h ? h->GetTypeGUID() : 0, c.made);
        EXPECT_EQ(hm.Registry().GetCount(-1) - before, c.objects);
        // Checks both directions: the circle must warn, and the other three rows must not, not
        // even the one whose mount cannot be made.
        EXPECT_EQ(log.Count(LOG_WARNING) != 0, c.guid == 6003);
    }
}

TEST(GuidGroups, FixedGuidClasses)
{
    struct Case {
        GUID guid;
        int32_t variant;
        bool blocking, group1810, headquarters, group4900;
        GUID base;
    };
    // Each class has one number that belongs to it, and the same row expects false for the other
    // classes. A variant of -1 means that the number has none, which differs from variant 0. The
    // upgraded numbers 2170 and 4001 lead back to 2160 and 4000, while the others are their own
    // base.
    const Case cases[] = {
        {1780, 1, false, false, false, false, 1780}, {3790, 0, false, false, false, false, 3790},
        {6480, -1, true, false, false, false, 6480}, {2810, -1, false, true, false, false, 2810},
        {3500, -1, false, false, true, false, 3500}, {4910, -1, false, false, false, true, 4910},
        {2170, -1, false, false, false, false, 2160}, {4001, -1, false, false, false, false, 4000},
        {5101, -1, false, false, false, false, 5101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guid);
        EXPECT_EQ(CHandleManagerGuids::GetPatternVariant(c.guid), c.variant);
        EXPECT_EQ(CHandleManagerGuids::IsAreaBlockingPatternGuid(c.guid), c.blocking);
        EXPECT_EQ(CHandleManagerGuids::IsGuidGroup1810(c.guid), c.group1810);
        EXPECT_EQ(CHandleManagerGuids::IsHeadquartersGuid(c.guid), c.headquarters);
        EXPECT_EQ(CHandleManagerGuids::IsGuidGroup4900(c.guid), c.group4900);
        EXPECT_EQ(CHandleManagerGuids::GetBaseBuildingGuid(c.guid), c.base);
    }
    EXPECT_EQ(CHandleManagerGuids::GetNationHeadquartersGuid(1), 2500);
    // A nation without an entry answers 0 instead of a number.
    EXPECT_EQ(CHandleManagerGuids::GetNationHeadquartersGuid(3), 0);
}

TEST(GuidGroups, TriggerFlagsHeadHuntersAndPlayerSettings)
{
    ObjectTestWorld world;
    CHandleManager& hm = world.hm();
    constexpr HID kSomeone = 0x00050801;
    // The bit number wraps at 32, so 33 and 1 name the same flag: set through one, it can be read
    // and cleared through the other. An object that had no flag set answers false.
    hm.Players().SetTriggerFlag(kSomeone, 33, true); // bit 33 is bit 1
    EXPECT_TRUE(hm.Players().HasTriggerFlag(kSomeone, 1));
    hm.Players().SetTriggerFlag(kSomeone, 1, false);
    EXPECT_FALSE(hm.Players().HasTriggerFlag(kSomeone, 1));
    EXPECT_FALSE(hm.Players().HasTriggerFlag(0x1234, 2));

    CHandle* hunter = world.Create(GUID_SOLDIER, kGroupPlayer);
    hm.Guids().SetHeadHunter(1, hunter);
    EXPECT_EQ(hm.Guids().GetHeadHunter(1), hunter);
    EXPECT_EQ(hm.Guids().GetHeadHunter(0), nullptr);
    EXPECT_EQ(hm.Guids().GetHeadHunter(3), nullptr);
    // The slot remembers the HID and not the pointer, so once the object is deleted the lookup
    // gives null instead of a dangling pointer. Clearing such a slot afterwards is allowed.
    hm.DeleteHandle(hunter->GetHID());
    EXPECT_EQ(hm.Guids().GetHeadHunter(1), nullptr); // the slot names a HID that is gone
    hm.Guids().ClearHeadHunter(1);

    // A change for the tree list is counted under the neutral list. The player's own counter goes
    // up twice and down once, which leaves 1.
    hm.Guids().ChangeFlagsCounter(HANDLE_LIST_TREES, true);
    hm.Guids().ChangeFlagsCounter(kGroupPlayer, true);
    hm.Guids().ChangeFlagsCounter(kGroupPlayer, true);
    hm.Guids().ChangeFlagsCounter(kGroupPlayer, false);
    EXPECT_EQ(hm.Players().GetFlagsCounter(HANDLE_LIST_NEUTRAL), 1);
    EXPECT_EQ(hm.Players().GetFlagsCounter(kGroupPlayer), 1);
    // The neutral list does not take a resource factor and stays at 100, yet it does take a hit
    // factor, as the 70 below shows. The two settings accept different lists.
    hm.PlayerFactors().SetResourceFactor(HANDLE_LIST_NEUTRAL, 50);
    EXPECT_EQ(hm.PlayerFactors().GetResourceFactor(HANDLE_LIST_NEUTRAL), 100);
    hm.PlayerFactors().SetResourceFactor(kGroupPlayer, 50);
    EXPECT_EQ(hm.PlayerFactors().GetResourceFactor(kGroupPlayer), 50);
    hm.PlayerFactors().SetHitFactor(HANDLE_LIST_NEUTRAL, 70);
    EXPECT_EQ(hm.Services().GetHitFactor(HANDLE_LIST_NEUTRAL), 70);
    // A single-player level (game type -1) fights in mode 1.
    EXPECT_EQ(hm.Players().GetPlayerFightMode(kGroupPlayer), 1);
    EXPECT_EQ(hm.Players().GetPlayerFightMode(HANDLE_LIST_TREES), 0);
}

TEST(GuidGroups, HitFactorInAndOutOfCinemaScenes)
{
    ObjectTestWorld world;
    CHandleManager& hm = world.hm();
    CGameEngine& game = *hm.GetGameEngine();
    struct Case {
        bool cinema;
        int32_t list;
        int32_t stored;
        int32_t expected;
    };
    // Lists 0 to 8 keep a factor of their own, and -1 and 9 answer 100. During a scene the stored
    // values 70, 250 and -20 all read as 100, while the 0 of list 0 still reads as 0.
    const Case cases[] = {
        {false, 0, 0, 0},     {false, 3, 70, 70},   {false, 8, 250, 250}, {false, -1, 0, 100},
        {false, 9, 0, 100},   {true, 0, 0, 0},      {true, 3, 70, 100},   {true, 8, 250, 100},
        {true, 5, -20, 100},  {true, -1, 0, 100},   {true, 9, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("cinema " + std::to_string(c.cinema) + ", list " + std::to_string(c.list) + ", factor " +
                     std::to_string(c.stored));
        // The rows share one game, so the scene of the previous row is closed before the factor is
        // stored, and the row's own state is set after that.
        game.SetCinemaScope(false);
        hm.PlayerFactors().SetHitFactor(c.list, c.stored);
        game.SetCinemaScope(c.cinema);
        EXPECT_EQ(hm.Services().GetHitFactor(c.list), c.expected);
    }
    // The stored factor survives the scene.
    game.SetCinemaScope(true);
    // A factor set during a scene is stored but hidden: it reads as 100 until the scene closes and
    // then as 40.
    hm.PlayerFactors().SetHitFactor(2, 40);
    EXPECT_EQ(hm.Services().GetHitFactor(2), 100);
    game.SetCinemaScope(false);
    EXPECT_EQ(hm.Services().GetHitFactor(2), 40);
}

namespace {

// The upgrades follow the number that was asked for and not the 5101 that it is translated to. All
// rows translate to the same number, so the different lists can only come from the request. 6002
// has no upgrades, and its list stays empty.
TEST(GuidGroups, TranslatedCreationAppliesTheUpgradesOfTheRequestedGuid)
{
    struct Case {
        GUID requested;
        std::list<int32_t> applied;
    };
    const Case cases[] = {
        {1021, {9026, 9172}},
        {2081, {9571}},
        {6002, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        ObjectTestWorld world;
        CHandleManager& hm = world.hm();
        // For the first row this gives the text "1021=5101", which replaces the request by a
        // single object.
        hm.GetGuidGroups().ParseTranslate(std::to_string(c.requested) + "=5101\n");
        ASSERT_NE(world.CreateAt(c.requested, 1, Vector3(200.0f, 0.0f, 200.0f)), nullptr);
        EXPECT_EQ(hm.GetUpgrades().GetUpgradeList(1), c.applied);
        EXPECT_TRUE(hm.GetUpgrades().GetUpgradeList(2).empty()) << "only the requested list";
        // An applied upgrade also counts as a number that the player owns, exactly once. That
        // matters because counts like these decide which building number is current.
        for (int32_t upgrade : c.applied)
            EXPECT_EQ(hm.GetGuidGroups().GetGuidCount(1, upgrade), 1) << upgrade;
    }
}

} // namespace
