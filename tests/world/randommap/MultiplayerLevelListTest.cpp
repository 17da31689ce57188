// The multiplayer level lists: numbered files read without gaps, levels found by type.
#include <gtest/gtest.h>

#include "support/GameFolder.h"
#include "support/LogCapture.h"
#include "world/MultiplayerLevelList.h"

namespace {
// Stands in for the game's text lookup. Id 15600 gives a real title, the others a '#' and their
// last digit, so id 11 gives "#1".
std::u16string Name(int32_t id)
{
    return id == 15600 ? u"Furt am Fluss" : u"#" + std::u16string(1, char16_t(u'0' + id % 10));
}
} // namespace

TEST(MultiplayerLevelList, NumberedFilesAreReadUpToTheFirstGap)
{
    GameFolder folder("MultiplayerLevelLists", false);
    // A PATH line completes a level with the NAME and TYPE read so far. The first one therefore
    // has type "" and name id 0, while a.lvl gets 11 and conquest.
    ASSERT_TRUE(folder.Write("lists/levels0000.ini", "PATH ohne/typ.lvl\nNAME 11\nTYPE conquest\nPATH a.lvl\n"));
    // The first PATH stands before this file's own TYPE and NAME lines, so b.lvl shows what is
    // left over from the file before. The two later paths get siege and 13.
    ASSERT_TRUE(folder.Write("lists/levels0001.ini", "PATH b.lvl\nTYPE siege\nNAME 13\nPATH c.lvl\nPATH d.lvl\n"));
    // There is no levels0002.ini, so reading stops before this file and the total stays at 2 + 3 =
    // 5 levels.
    ASSERT_TRUE(folder.Write("lists/levels0003.ini", "NAME 14\nTYPE conquest\nPATH nach_der_luecke.lvl\n"));
    LogCapture log;
    CMultiplayerLevelList list;
    ASSERT_TRUE(list.Load("lists"));
    EXPECT_TRUE(log.Contains("es wurden 2 LevelListen mit insgesamt 5 levels eingeladen"));
    ASSERT_EQ(list.Levels().size(), 5u);
    EXPECT_EQ(list.Levels()[0].m_Type, "") << "a PATH before any TYPE line";
    EXPECT_EQ(list.Levels()[0].m_NameId, 0);
    EXPECT_EQ(list.Levels()[2].m_NameId, 11) << "the name carries over into the next file";
    EXPECT_EQ(list.Levels()[2].m_Type, "") << "the type does not";
    EXPECT_EQ(list.GetPath(4), "d.lvl");
    // An index equal to the number of levels and a negative one both give an empty path.
    EXPECT_EQ(list.GetPath(5), "");
    EXPECT_EQ(list.GetPath(-1), "");
    EXPECT_EQ(list.GetName(1, Name), u"#1");
    EXPECT_EQ(list.GetName(9, Name), u"");
    std::vector<std::pair<std::u16string, int32_t>> found;
    list.FindByType(found, "conquest", Name);
    ASSERT_EQ(found.size(), 1u);
    // The second value of a match is the level's index in the list, here 1 for a.lvl, and can be
    // passed on to GetPath.
    EXPECT_EQ(found[0].second, 1);
    found.clear();
    // An empty type is no wildcard: it matches just the two levels without a type, indices 0 and
    // 2, not all five.
    list.FindByType(found, "", Name);
    EXPECT_EQ(found.size(), 2u);
    found.clear();
    list.FindByType(found, "keiner", Name);
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(log.Contains("found 0 levels with match keiner"));
}

TEST(MultiplayerLevelList, WithoutTheFirstFileNothingIsLoaded)
{
    GameFolder folder("MultiplayerLevelListsNone", false);
    LogCapture log;
    CMultiplayerLevelList list;
    EXPECT_FALSE(list.Load("lists"));
    EXPECT_TRUE(log.Contains("keine LevelListe eingeladen!"));
    EXPECT_TRUE(list.Levels().empty());
}

TEST(MultiplayerLevelList, TheDemoListNamesRiverfordFirstAndThenTheCastleLevel)
{
    GameFolder folder("MultiplayerLevelListsDemo");
    CMultiplayerLevelList list;
    ASSERT_TRUE(list.Load());
    std::vector<std::pair<std::u16string, int32_t>> found;
    list.FindByType(found, "conquest", Name);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].first, u"Furt am Fluss") << "a new player's first skirmish";
    EXPECT_EQ(list.GetPath(found[0].second), "data/levels/multiplayer/riverford.lvl");
    EXPECT_EQ(list.Levels()[size_t(found[1].second)].m_NameId, 19100);
    EXPECT_EQ(list.GetPath(found[1].second), "data/levels/multiplayer/burgtal.lvl");
}
