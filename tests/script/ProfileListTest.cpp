// The player profiles of "profiles.ini": creating, selecting and deleting them, and reading a
// file that someone edited.
#include <gtest/gtest.h>

#include "core/MemFile.h"
#include "script/Campaign.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace {

// Adds the names in the order given, so the first profile gets index 0 and id 0, the second 1 and
// 1. No profile is selected afterwards; a test that needs a current player calls SelectProfile
// itself.
CCampaign WithProfiles(std::initializer_list<const char16_t*> names)
{
    CCampaign campaign;
    for (const char16_t* name : names)
        campaign.AddProfile(name);
    return campaign;
}

std::vector<std::u16string> Names(const CCampaign& campaign)
{
    std::vector<std::u16string> names;
    campaign.GetProfileNames(names);
    return names;
}

// AddProfile returns the list index, and GetProfileGUID turns a list index into an id. The two
// numbers agree here only because nothing has been deleted yet.
TEST(ProfileList, NewProfilesTakeTheNextIdAndAreNotSelected)
{
    CCampaign campaign;
    EXPECT_EQ(campaign.GetCurrentName(), u"Jon Doe");
    EXPECT_EQ(campaign.AddProfile(u"Anna"), 0);
    EXPECT_EQ(campaign.AddProfile(u"Bert"), 1);
    EXPECT_EQ(campaign.GetProfileGUID(0), 0);
    EXPECT_EQ(campaign.GetProfileGUID(1), 1);
    // Two profiles fill indices 0 and 1; index 2 is one past the end and yields -1 rather than an
    // id.
    EXPECT_EQ(campaign.GetProfileGUID(2), -1);
    EXPECT_EQ(campaign.GetCurProfileIndex(), -1);
    campaign.SelectProfile(1);
    EXPECT_EQ(campaign.GetCurrentName(), u"Bert");
    EXPECT_EQ(campaign.GetCurrentProfileGUID(), 1);
    campaign.SelectProfile(5); // outside: nothing changes
    EXPECT_EQ(campaign.GetCurProfileIndex(), 1);
    EXPECT_TRUE(campaign.FindProfile(u"Anna"));
    // Profile names are compared with their case, unlike the names of the values kept inside a
    // profile.
    EXPECT_FALSE(campaign.FindProfile(u"anna"));
}

TEST(ProfileList, DeletingKeepsTheCurrentPlayer)
{
    struct Case {
        const char* name;
        int count;
        int current;
        // A list index, not an id.
        int deleted;
        int expectedIndex;
        const char16_t* expectedName;
    };
    const Case cases[] = {
        // Progress must go on being saved to the same player: a deletion before the current
        // profile moves the index with it.
        {"before the current one", 3, 2, 0, 1, u"P2"},
        {"after the current one", 3, 0, 2, 0, u"P0"},
        {"the current one, the first of three", 3, 0, 0, 0, u"P1"},
        {"the current one, the last of three", 3, 2, 2, 1, u"P1"},
        {"the only one", 1, 0, 0, -1, u"Jon Doe"},
        {"outside the list", 2, 1, 7, 1, u"P1"},
    };
    // With P0, P1, P2 and P2 current, deleting index 0 leaves P1, P2, so the index drops from 2 to
    // 1 and still means P2. Deleting the current profile keeps the index, so the follower takes
    // over; if it was the last, the index falls back by one. An emptied list gives -1 and the
    // default name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCampaign campaign;
        // The names P0, P1, ... are built from one character, which is enough for up to ten
        // profiles.
        for (int i = 0; i < c.count; ++i)
            campaign.AddProfile(u"P" + std::u16string(1, char16_t(u'0' + i)));
        campaign.SelectProfile(c.current);
        campaign.DeleteProfile(c.deleted);
        EXPECT_EQ(campaign.GetCurProfileIndex(), c.expectedIndex);
        EXPECT_EQ(campaign.GetCurrentName(), c.expectedName);
    }
}

TEST(ProfileList, SavedProfilesReadBack)
{
    ScratchFolder folder("profiles");
    CCampaign campaign = WithProfiles({u"Anna", u"Bert", u"Cleo"});
    campaign.SelectProfile(1);
    // Deleting Anna leaves Bert at index 0 with id 1. From here on index and id differ, so the
    // checks after loading can tell a saved index from a saved id.
    campaign.DeleteProfile(0);
    const std::string path = (folder.Absolute() / "profiles.ini").string();
    ASSERT_TRUE(campaign.SaveProfiles(path));
    CCampaign loaded;
    ASSERT_TRUE(loaded.LoadProfiles(path));
    EXPECT_EQ(Names(loaded), (std::vector<std::u16string>{u"Bert", u"Cleo"}));
    EXPECT_EQ(loaded.GetCurrentName(), u"Bert");
    EXPECT_EQ(loaded.GetCurrentProfileGUID(), 1);
    // The next id is not given out again.
    EXPECT_EQ(loaded.AddProfile(u"Dora"), 2);
    // Ids 0 to 2 were given out before saving, so Dora gets 3 although she stands at index 2.
    EXPECT_EQ(loaded.GetProfileGUID(2), 3);
}

// A file with the given members around two profiles with the given ids.
std::string ProfilesFile(int current, int next, int firstId, int secondId)
{
    // Builds one list entry whose element name is the index. The two entries differ only in that
    // name and in the id, which is written in decimal.
    auto profile = [](const char* index, int id) {
        return std::string("<") + index + "><m_Name><fixedsize>40</><i0000>65</></><m_ProfileGUID>" +
               std::to_string(id) + "</><m_LevelList><listsize>0</></><m_VarMap><mapsize>0</></></>";
    };
    // The current value is a list index: in the sound case it is 1 while the ids are 0 and 3, and
    // the second profile is expected.
    return "<m_CurProfileID>" + std::to_string(current) + "</><m_NextProfileGUID>" + std::to_string(next) +
           "</><m_Profiles><arraysize>2</>" + profile("i0000", firstId) + profile("i0001", secondId) +
           "</><m_CurLevelID>0</><m_CurCampaignID>0</>";
}

TEST(ProfileList, OutsideInputIsPutRight)
{
    struct Case {
        const char* name;
        std::string file;
        bool loads;
        int count;
        int current;
        int nextIndexId; // the id a new profile gets
    };
    const Case cases[] = {
        {"a sound file", ProfilesFile(1, 5, 0, 3), true, 2, 1, 5},
        {"current index beyond the list", ProfilesFile(7, 5, 0, 3), true, 2, 0, 5},
        {"negative current index with profiles", ProfilesFile(-4, 5, 0, 3), true, 2, 0, 5},
        {"next id below the ids in use", ProfilesFile(0, -3, 0, 3), true, 2, 0, 4},
        {"two profiles with one id", ProfilesFile(1, 5, 2, 2), true, 1, 0, 5},
        {"an id beyond three hex digits", ProfilesFile(0, 5, 0, 0x1000), false, 0, -1, 0},
        {"not a profiles file at all", "PK\x03\x04garbage", false, 0, -1, 0},
    };
    // A bad current index becomes 0 as long as there are profiles. A next id of -3 with ids 0 and
    // 3 in use becomes 3 + 1 = 4. Of two profiles with id 2 one remains, so index 1 is out of
    // range and becomes 0. 0x1000 is the first id that needs a fourth hex digit, and it fails the
    // whole load.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CMemFile file(reinterpret_cast<const uint8_t*>(c.file.data()), uint32_t(c.file.size()));
        CCampaign campaign;
        EXPECT_EQ(campaign.LoadProfilesFrom(file, "profiles.ini"), c.loads);
        EXPECT_EQ(campaign.GetProfileCount(), c.count);
        EXPECT_EQ(campaign.GetCurProfileIndex(), c.current);
        // Adding a profile makes the next id visible. After a failed load it must be 0, as in a
        // new campaign, so no counter from the refused file is left behind.
        const int added = campaign.AddProfile(u"New");
        EXPECT_EQ(campaign.GetProfileGUID(added), c.nextIndexId);
    }
}

} // namespace

TEST(ProfileList, ScriptValuesBelongToTheCurrentPlayerWhateverTheCaseOfTheirName)
{
    CCampaign campaign;
    campaign.SetProfileVar("Gold", 5);
    // Without a current profile the write is dropped and the read gives 0, the same answer as for
    // a value never set.
    EXPECT_EQ(campaign.GetProfileVar("gold"), 0) << "no current player keeps nothing";
    const int first = campaign.AddProfile(u"Anna");
    const int second = campaign.AddProfile(u"Bert");
    campaign.SelectProfile(first);
    campaign.SetProfileVar("GOLD\xC4", 7);
    // The two last bytes are the upper and lower case of one umlaut in Latin-1, so the names match
    // only if folding reaches beyond the ASCII letters.
    EXPECT_EQ(campaign.GetProfileVar("gold\xE4"), 7);
    campaign.SetProfileVar("gold\xE4", 8);
    EXPECT_EQ(campaign.GetProfileVar("Gold\xC4"), 8) << "one entry, overwritten";
    campaign.SelectProfile(second);
    // Each profile has its own values: what was set for Anna reads as 0 once Bert is current.
    EXPECT_EQ(campaign.GetProfileVar("gold\xE4"), 0);
}
