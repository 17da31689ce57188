#include "ObjectTestWorld.h"
#include "objects/GuidGroups.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {
constexpr int32_t kPlayer = 2;
} // namespace

TEST(GuidGroups, FileKeywordsAndNestedGroups)
{
    LogCapture log;
    CGuidGroups groups;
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
    EXPECT_TRUE(log.Contains("group guid 8 schon vergeben, wird wieder gel\xf6scht\n"));
    EXPECT_FALSE(groups.IsGroup(9));
    groups.AddGuidCount(kPlayer, 1000, 2);
    groups.AddGuidCount(kPlayer, 1001, 1);
    groups.AddGuidCount(kPlayer, 1002, 50);
    groups.AddGuidCount(kPlayer, 1003, 4);
    groups.AddGuidCount(kPlayer, 2000, 10);
    groups.AddGuidCount(kPlayer, 9, 5);
    groups.AddGuidCount(HANDLE_LIST_NEUTRAL, 1000, 3); // outside 0..7: ignored
    struct Case {
        const char* name;
        int32_t list;
        GUID guid;
        int32_t count;
    };
    const Case cases[] = {
        {"group of three members", kPlayer, 7, 2 + 1 + 4},
        {"group naming a group, twice one member", kPlayer, 8, 7 + 10 + 10},
        {"empty group counts as a plain GUID", kPlayer, 9, 5},
        {"plain GUID", kPlayer, 1002, 50},
        {"other player", kPlayer + 1, 7, 0},
        {"neutral list", HANDLE_LIST_NEUTRAL, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(groups.GetGuidCount(c.list, c.guid), c.count);
    }
}

TEST(GuidGroups, GroupsThatContainThemselvesEndInsteadOfLooping)
{
    CGuidGroups groups;
    groups.ParseGuidGroups("GROUP 5\nGUID 5\nGUID 6\n/GROUP\n");
    groups.AddGuidCount(0, 6, 1);
    EXPECT_GE(groups.GetGuidCount(0, 5), 1);
}

TEST(GuidGroups, HeroesTranslationAndMissingFiles)
{
    LogCapture log;
    CGuidGroups groups;
    groups.ParseHeroes("HERO 1681\nHERO1682\nHERO 1683\n");
    EXPECT_EQ(groups.GetHeroIndex(1681), 0);
    EXPECT_EQ(groups.GetHeroIndex(1683), 1);
    EXPECT_EQ(groups.GetHeroIndex(1682), -1);
    groups.ParseTranslate("# comment=1\n1021=8140+8150\n\n1041 = 8160\n1041=8170\nnothing\n");
    EXPECT_EQ(groups.GetTranslation(1021), "8140+8150");
    EXPECT_EQ(groups.GetTranslation(1041), "8170");
    EXPECT_EQ(groups.GetTranslation(1), "");
    EXPECT_FALSE(groups.ReadGuidGroups("no/such/guidgroups.ini"));
    EXPECT_FALSE(groups.ReadHeroes("no/such/heroes.ini"));
    EXPECT_EQ(groups.GetHeroIndex(1681), 0); // the list stays as it was
    EXPECT_FALSE(groups.ReadTranslateIni("no/such/Translate.ini"));
    EXPECT_EQ(log.Count(LOG_ERROR), 2u); // a missing Translate.ini is silent
}

TEST(GuidGroups, UpgradedBuildingsNeedTheirCounts)
{
    ObjectTestWorld world;
    CHandleManager& hm = world.hm();
    EXPECT_EQ(hm.GetUpgradedBuildingGuid(kPlayer, 1160), 1160);
    hm.AddGuidCount(kPlayer, 9130, 1);
    EXPECT_EQ(hm.GetUpgradedBuildingGuid(kPlayer, 1160), 1160);
    hm.AddGuidCount(kPlayer, 9020, 1);
    EXPECT_EQ(hm.GetUpgradedBuildingGuid(kPlayer, 1160), 1170);
    EXPECT_EQ(hm.GetUpgradedBuildingGuid(kPlayer, 4000), 4000);
    hm.AddGuidCount(kPlayer, 9821, 1);
    EXPECT_EQ(hm.GetUpgradedBuildingGuid(kPlayer, 4000), 4001);
    EXPECT_EQ(hm.GetUpgradedBuildingGuid(kPlayer, 5101), 5101);
}

TEST(GuidGroups, TranslatedCreationMakesThePairAndRefusesLoops)
{
    ObjectTestWorld world;
    CHandleManager& hm = world.hm();
    hm.GetGuidGroups().ParseTranslate("6001=5101+5102\n6002=5101\n6003=6004\n6004=6003\n6005=5101+4711\n");
    EXPECT_EQ(GetCreationUpgrades(1021), (std::vector<GUID>{9026, 9172}));
    EXPECT_EQ(GetCreationUpgrades(3041), (std::vector<GUID>{9973}));
    EXPECT_TRUE(GetCreationUpgrades(5101).empty());

    struct Case {
        const char* name;
        GUID guid;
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
        const int32_t before = hm.GetHandleCount(-1);
        CreateHandleRequest request;
        request.flags = CREATE_VALID | CREATE_HAS_POSITION;
        request.guid = c.guid;
        request.handleList = 1;
        request.position = Vector3(200.0f, 0.0f, 200.0f);
        CHandle* h = hm.CreateHandle(request, "");
        EXPECT_EQ(h ? h->m_GUID : 0, c.made);
        EXPECT_EQ(hm.GetHandleCount(-1) - before, c.objects);
        EXPECT_EQ(log.Count(LOG_WARNING) != 0, c.guid == 6003);
    }
}
