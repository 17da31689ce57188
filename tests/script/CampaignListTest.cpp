// The campaign lists of "campaign.ini" and a profile's progress through them.
#include <gtest/gtest.h>

#include "script/Campaign.h"
#include "support/ArchiveText.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace {

// Writes campaign texts into a scratch folder, loads them into a CCampaign and checks the lists
// and the progress that come out. Entries() flattens one campaign into comparable Entry values by
// walking the current position through it, so it leaves that position changed. The CampaignList
// fixture supplies the loading, a profile and the visible names: without a profile every name is
// listed, with one only those it has reached. The progress tests pick campaign and entry first,
// then report wins and losses through OnLevelFinished and read where the profile stands.
struct Entry {
    int kind;
    int nameId;
    int textId;
    std::string path;
    bool operator==(const Entry&) const = default;
};

// GoogleTest finds this operator by argument-dependent lookup, so it has to stay in Entry's
// namespace; without it a failed comparison prints the raw bytes of the entries.
std::ostream& operator<<(std::ostream& out, const Entry& e)
{
    return out << "{" << e.kind << ", " << e.nameId << ", " << e.textId << ", \"" << e.path << "\"}";
}

// Every entry of a campaign, read through the current position (no profile is current, so
// every name is listed).
std::vector<Entry> Entries(CCampaign& campaign, int number)
{
    // GetLevelNames and the GetCur calls take no campaign number and read the selected one, so the
    // selection has to come first.
    campaign.SelectCampaign(number);
    std::vector<int32_t> names;
    campaign.GetLevelNames(names);
    std::vector<Entry> entries;
    for (int i = 0; i < campaign.GetLevelCount(number); ++i) {
        campaign.SetCurLevel(i);
        std::string path;
        campaign.GetCurLevelPath(path);
        // A name list shorter than the entry count gives -1 here instead of a read past its end,
        // and the comparison in the test then shows the gap.
        entries.push_back({campaign.GetCurEntryKind(), i < int(names.size()) ? names[size_t(i)] : -1,
                           campaign.GetCurEntryText(), path});
    }
    return entries;
}

class CampaignList : public ::testing::Test {
protected:
    CCampaign Loaded(const std::string& text)
    {
        m_Folder.Write("campaign.ini", text);
        CCampaign campaign;
        // EXPECT and not ASSERT, because a failed ASSERT returns without a value and this method
        // has to return a campaign.
        EXPECT_TRUE(campaign.Load(m_Folder.File("campaign.ini")));
        return campaign;
    }
    // A profile holding the start entries, current.
    static void WithProfile(CCampaign& campaign)
    {
        // With kFourCampaigns a new profile holds entries 0 to 2 of campaign 0 but only entry 0,
        // the headline, of campaign 1. The expected positions below build on that.
        campaign.SelectProfile(campaign.AddProfile(u"Anna"));
    }
    static std::vector<int32_t> Names(const CCampaign& campaign)
    {
        std::vector<int32_t> names;
        campaign.GetLevelNames(names);
        return names;
    }

    ScratchFolder m_Folder{"campaign_list"};
};

TEST_F(CampaignList, TheFileGrammarMakesEntriesFromThePendingValues)
{
    struct Case {
        const char* name;
        std::string file;
        std::vector<Entry> campaign0;
        std::vector<Entry> campaign1;
    };
    // An entry reads kind, name, text, path, where kind 0 is a level, 1 a video and 2 a headline.
    // LEVELPATH, VIDEOPATH and HEADLINE make an entry; the name and text lines only set values
    // that wait for one. These values outlive both an entry and a campaign line: LEVELNAME 10 read
    // under campaign 1 names b.lvl there and then a.lvl under campaign 0. One blank after the key
    // is dropped, so two blanks before "a b.lvl" leave one in the path.
    const Case cases[] = {
        {"a level with its text", "CAMPAIGN 0\nLEVELNAME 10\nLEVELTEXT 11\nLEVELPATH a.lvl\n", {{0, 10, 11, "a.lvl"}}, {}},
        {"the name is the text without one", "CAMPAIGN 0\nLEVELNAME 10\nLEVELPATH a.lvl\n", {{0, 10, 10, "a.lvl"}}, {}},
        {"a headline is an entry at once", "CAMPAIGN 0\nHEADLINE 5\nLEVELNAME 10\nLEVELPATH a.lvl\n",
         {{2, 5, 5, ""}, {0, 10, 10, "a.lvl"}}, {}},
        {"a video repeats the level's ids without names of its own",
         "CAMPAIGN 0\nLEVELNAME 10\nLEVELTEXT 11\nLEVELPATH a.lvl\nVIDEOPATH v.avi\n",
         {{0, 10, 11, "a.lvl"}, {1, 10, 11, "v.avi"}}, {}},
        {"a video with its own name and text", "CAMPAIGN 0\nVIDEONAME 20\nVIDEOTEXT 21\nVIDEOPATH v.avi\n",
         {{1, 20, 21, "v.avi"}}, {}},
        {"the autosave name is the text; the last text line wins",
         "CAMPAIGN 0\nLEVELNAME 10\nLEVELTEXT 11\nAUTOSAVENAME 12\nLEVELPATH a.lvl\n", {{0, 10, 12, "a.lvl"}}, {}},
        {"entries go to the campaign named last", "CAMPAIGN 1\nLEVELNAME 10\nLEVELPATH b.lvl\nCAMPAIGN 0\nLEVELPATH a.lvl\n",
         {{0, 10, 10, "a.lvl"}}, {{0, 10, 10, "b.lvl"}}},
        {"before any campaign line: campaign 0", "LEVELNAME 10\nLEVELPATH a.lvl\n", {{0, 10, 10, "a.lvl"}}, {}},
        {"a campaign line without a number changes nothing", "CAMPAIGN 1\nCAMPAIGN x\nLEVELNAME 10\nLEVELPATH b.lvl\n",
         {}, {{0, 10, 10, "b.lvl"}}},
        {"keys are case-sensitive and start in the first column",
         "CAMPAIGN 0\nlevelname 3\n LEVELNAME 4\nLEVELNAME 10\nLEVELPATH a.lvl\n", {{0, 10, 10, "a.lvl"}}, {}},
        {"the path is the rest of the line, carriage return dropped",
         "CAMPAIGN 0\r\nLEVELNAME 10\r\nLEVELPATH  a b.lvl \r\n", {{0, 10, 10, " a b.lvl "}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCampaign campaign = Loaded(c.file);
        // Both campaigns are compared in every case, so an entry filed under the wrong one fails
        // even when its values are right.
        EXPECT_EQ(Entries(campaign, 0), c.campaign0);
        EXPECT_EQ(Entries(campaign, 1), c.campaign1);
    }
}

TEST_F(CampaignList, AStopMarkHoldsUntilTheNextLevelNameOrHeadline)
{
    struct Case {
        const char* name;
        std::string lines; // after a first level "a"
        bool goesOn;       // after "a" is won
    };
    // The order of the lines decides. LEVELNAME 11 and then STOP marks b.lvl, while STOP and then
    // LEVELNAME 11 leaves it unmarked. In the video row no name line stands between the two, so
    // v.avi gets the mark.
    const Case cases[] = {
        {"no mark", "LEVELNAME 11\nLEVELPATH b.lvl\n", true},
        {"marked", "LEVELNAME 11\nSTOP\nLEVELPATH b.lvl\n", false},
        {"a mark stays for a video after it", "STOP\nVIDEOPATH v.avi\n", false},
        {"a level name clears it", "STOP\nLEVELNAME 11\nLEVELPATH b.lvl\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new profile holds only the first entry of campaign 1: the win opens the second.
        CCampaign campaign = Loaded("CAMPAIGN 1\nLEVELNAME 10\nLEVELPATH a.lvl\n" + c.lines);
        WithProfile(campaign);
        // Campaign 1 and not 0, where a new profile already holds later entries: moving onto an
        // entry it holds does not make the campaign go on, mark or no mark.
        campaign.SelectCampaign(1);
        EXPECT_FALSE(campaign.ShouldContinue()) << "nothing won yet";
        campaign.OnLevelFinished(true);
        EXPECT_EQ(campaign.GetCurLevelID(), 1);
        EXPECT_EQ(campaign.ShouldContinue(), c.goesOn);
    }
}

TEST_F(CampaignList, ACampaignNumberNoListHasDropsItsEntriesWithALogLine)
{
    // The capture has to exist before the load, since the lines it looks for are written while the
    // file is read.
    LogCapture log;
    // The entries x.lvl and y.lvl go nowhere; they do not fall back to campaign 0, where entries
    // without a campaign line go. LEVELNAME 10 is still waiting when campaign 1 is named, so b.lvl
    // needs no name of its own.
    CCampaign campaign = Loaded("CAMPAIGN 4\nLEVELNAME 10\nLEVELPATH x.lvl\nCAMPAIGN -1\nLEVELPATH y.lvl\n"
                                "CAMPAIGN 1\nLEVELPATH b.lvl\n");
    // The numbers 4 and -1 are asked for as well: a count for a campaign that does not exist is 0.
    for (int n : {0, 2, 3, 4, -1})
        EXPECT_EQ(campaign.GetLevelCount(n), 0) << n;
    EXPECT_EQ(campaign.GetLevelCount(1), 1);
    EXPECT_TRUE(log.Contains("Kampagne 4 gibt es nicht"));
    EXPECT_TRUE(log.Contains("Kampagne -1 gibt es nicht"));
}

TEST_F(CampaignList, AMissingFileLeavesTheListsEmpty)
{
    CCampaign campaign;
    EXPECT_FALSE(campaign.Load(m_Folder.File("none.ini")));
    EXPECT_EQ(campaign.GetLevelCount(0), 0);
    EXPECT_EQ(campaign.GetCurEntryKind(), -1);
    // The old text shows that the call empties the string when there is no current entry. It still
    // returns true, so a caller can't tell from the result that a path was found.
    std::string path = "old";
    EXPECT_TRUE(campaign.GetCurLevelPath(path));
    EXPECT_EQ(path, "");
}

// Campaign 0: headline, three levels (the last marked to stop at); campaign 1: headline, level;
// campaign 2: headline, level; campaign 3: one level.
const char kFourCampaigns[] = "CAMPAIGN 0\nHEADLINE 1\nLEVELNAME 10\nLEVELPATH a.lvl\nLEVELNAME 11\nLEVELPATH b.lvl\n"
                              "LEVELNAME 12\nSTOP\nLEVELPATH c.lvl\n"
                              "CAMPAIGN 1\nHEADLINE 2\nLEVELNAME 20\nLEVELPATH d.lvl\n"
                              "CAMPAIGN 2\nHEADLINE 3\nLEVELNAME 30\nLEVELPATH e.lvl\n"
                              "CAMPAIGN 3\nLEVELNAME 40\nLEVELPATH f.lvl\n";

TEST_F(CampaignList, AFinishedLevelMovesTheProfileOn)
{
    struct Case {
        const char* name;
        bool everyLevel; // the profile holds every entry
        int campaign;
        int entry;
        std::vector<bool> results; // won or lost, in turn
        int expectedCampaign;
        int expectedEntry;
        bool goesOn; // ShouldContinue
        bool playable; // IsCurEntryPlayable: the campaign runs on a level
    };
    // Entry numbers count the headlines: in campaign 0 entry 0 is headline 1 and entries 1 to 3
    // are the names 10 to 12. Two wins from campaign 1, entry 0 first open entry 1, then lead to
    // campaign 2, where the new headline at 0 is passed and entry 1 reached. Two wins from
    // campaign 0, entry 2 open entry 3 and then lead to campaign 1, entry 0. The profile holds
    // that headline already, so nothing opens and the position stays on it.
    const Case cases[] = {
        {"a win opens the next entry, marked to stop at", false, 0, 2, {true}, 0, 3, false, true},
        {"one loss stays", false, 0, 2, {false}, 0, 2, false, false},
        {"the second loss passes on as a win does", false, 1, 0, {false, false}, 1, 1, true, true},
        {"an entry the profile holds moves on without opening anything", false, 0, 2, {true, true}, 1, 0, false,
         false},
        {"after the last entry the next campaign; its headline is passed", false, 1, 0, {true, true}, 2, 1, true,
         true},
        {"nothing after the last campaign", true, 3, 0, {true}, 3, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCampaign campaign = Loaded(kFourCampaigns);
        WithProfile(campaign);
        // A new profile does not hold campaign 3, so the row that starts there opens everything
        // first. This needs the profile to exist, as the call takes its index.
        if (c.everyLevel)
            campaign.UnlockAllLevels(campaign.GetCurProfileIndex());
        campaign.SelectCampaign(c.campaign);
        campaign.SetCurLevel(c.entry);
        for (bool won : c.results)
            campaign.OnLevelFinished(won);
        EXPECT_EQ(campaign.GetCurCampaignID(), c.expectedCampaign);
        EXPECT_EQ(campaign.GetCurLevelID(), c.expectedEntry);
        // The two answers are independent. After a win onto the marked level ShouldContinue is
        // false while the entry is playable; on a video opened by a win it is the other way round.
        EXPECT_EQ(campaign.ShouldContinue(), c.goesOn);
        EXPECT_EQ(campaign.IsCurEntryPlayable(), c.playable);
        // The entry reached is one the profile holds.
        EXPECT_EQ(campaign.GetHighestLevel(), c.expectedEntry);
    }
}

TEST_F(CampaignList, WinsAndLossesOpenTheNamesThePlayerSees)
{
    CCampaign campaign = Loaded(kFourCampaigns);
    WithProfile(campaign);
    campaign.SelectCampaign(1);
    // The first loss opens nothing. The second one in a row on the same entry opens entry 1, and
    // name 20 appears.
    campaign.OnLevelFinished(false);
    EXPECT_EQ(campaign.GetCurLevelID(), 0);
    EXPECT_EQ(Names(campaign), (std::vector<int32_t>{2}));
    campaign.OnLevelFinished(false);
    EXPECT_EQ(Names(campaign), (std::vector<int32_t>{2, 20}));
    // This win is on the last entry of campaign 1, so it leads into campaign 2 and opens both its
    // headline and its level: names 3 and 30 show together. Campaign 3 stays closed.
    campaign.OnLevelFinished(true);
    EXPECT_EQ(campaign.GetCurCampaignID(), 2);
    EXPECT_TRUE(campaign.IsCampaignUnlocked(2));
    EXPECT_FALSE(campaign.IsCampaignUnlocked(3));
    EXPECT_EQ(Names(campaign), (std::vector<int32_t>{3, 30}));
}

TEST_F(CampaignList, LevelNamesStopAtTheFirstEntryTheProfileHasNotReached)
{
    // A second CAMPAIGN 0 block adds to the list instead of replacing it. Campaign 0 now has five
    // entries, two more than the three a new profile holds.
    CCampaign campaign = Loaded(kFourCampaigns + std::string("CAMPAIGN 0\nLEVELNAME 13\nLEVELPATH g.lvl\n"));
    EXPECT_EQ(Names(campaign), (std::vector<int32_t>{1, 10, 11, 12, 13})) << "no profile: every entry";
    WithProfile(campaign);
    EXPECT_EQ(Names(campaign), (std::vector<int32_t>{1, 10, 11})) << "the start entries";
    EXPECT_EQ(campaign.GetHighestLevel(), 2);
    campaign.SelectCampaign(9);
    EXPECT_EQ(campaign.GetCurCampaignID(), 0) << "no such campaign";
    campaign.UnlockAllLevels(campaign.GetCurProfileIndex());
    EXPECT_EQ(Names(campaign), (std::vector<int32_t>{1, 10, 11, 12, 13}));
    // Campaign 0 is selected here, so this shows that unlocking reaches the other campaigns too.
    EXPECT_TRUE(campaign.IsCampaignUnlocked(3));
}

TEST_F(CampaignList, LevelValuesLiveInTheCurrentProfilesEntries)
{
    CCampaign campaign = Loaded(kFourCampaigns);
    int32_t high = -1;
    int32_t low = -1;
    // Without a profile there is nowhere to keep the value: the call is accepted and the value
    // dropped.
    campaign.SetLevelState(0, 0, 7, 3, 42);
    EXPECT_FALSE(campaign.GetLevelState(0, 0, 7, high, low)) << "no profile";
    WithProfile(campaign);
    campaign.SetLevelState(0, 0, 7, 3, 42);
    campaign.SetLevelState(0, 3, 7, 1, 1); // an entry the profile has not reached
    ASSERT_TRUE(campaign.GetLevelState(0, 0, 7, high, low));
    EXPECT_EQ(high, 3);
    EXPECT_EQ(low, 42);
    // The value set for entry 3 was dropped without a sign, because a new profile holds only
    // entries 0 to 2 of this campaign. A caller learns of it only by reading back.
    EXPECT_FALSE(campaign.GetLevelState(0, 3, 7, high, low));
    EXPECT_FALSE(campaign.GetLevelState(0, 0, 8, high, low));
}

TEST_F(CampaignList, AutosaveNamesAreRecognisedByTheirTextsBeginning)
{
    CCampaign campaign = Loaded("CAMPAIGN 0\nLEVELNAME 10\nAUTOSAVENAME 12\nLEVELPATH a.lvl\n"
                                "CAMPAIGN 1\nLEVELNAME 10\nAUTOSAVENAME 13\nLEVELPATH b.lvl\n");
    // The campaign knows text ids only, and the caller supplies the texts: 12 gives "Furt", every
    // other id "Mark".
    const auto texts = [](int32_t id) { return id == 12 ? std::u16string(u"Furt") : std::u16string(u"Mark"); };
    EXPECT_TRUE(campaign.IsAutoSaveName(u"Furt-1", texts));
    // Id 13 belongs to campaign 1 while campaign 0 is current, so the search covers more than the
    // current campaign.
    EXPECT_TRUE(campaign.IsAutoSaveName(u"Mark-2", texts));
    EXPECT_FALSE(campaign.IsAutoSaveName(u"Meine Furt", texts));
    // A name whose text is empty begins every name.
    EXPECT_TRUE(campaign.IsAutoSaveName(u"Meine Furt", [](int32_t) { return std::u16string(); }));
    // The search through the campaigns must leave the current position alone: 12 is still the text
    // of the entry in campaign 0.
    EXPECT_EQ(campaign.GetCurEntryText(), 12);
}

TEST_F(CampaignList, AVideoOpenedByAWinRunsTheCampaignButIsNoLevelToPlay)
{
    CCampaign campaign = Loaded("CAMPAIGN 0\nLEVELNAME 10\nLEVELPATH a.lvl\nLEVELNAME 11\nLEVELPATH b.lvl\n"
                                "LEVELNAME 12\nLEVELPATH c.lvl\nVIDEONAME 13\nVIDEOPATH v.avi\n");
    WithProfile(campaign);
    // Entry 2 is the last one a new profile holds here, so a win on it opens entry 3, the video.
    campaign.SetCurLevel(2);
    EXPECT_FALSE(campaign.IsCurEntryPlayable()) << "nothing has run yet";
    campaign.OnLevelFinished(true);
    EXPECT_EQ(campaign.GetCurEntryKind(), CAMPAIGN_ENTRY_VIDEO);
    EXPECT_TRUE(campaign.ShouldContinue());
    EXPECT_FALSE(campaign.IsCurEntryPlayable());
}

// A savegame keeps where the campaign stood; a position no list can hold is refused and the
// current one stays.
TEST_F(CampaignList, TheSavegameKeepsTheCurrentCampaignAndEntry)
{
    CCampaign campaign = Loaded(kFourCampaigns);
    campaign.SelectCampaign(2);
    campaign.SetCurLevel(1);
    const std::string saved = SaveArchiveText([&](CTextArchive& a) { campaign.Serialize(a); });
    EXPECT_NE(saved.find("m_CurCampaignID"), std::string::npos);
    EXPECT_EQ(saved.find("m_Profiles"), std::string::npos) << "the profiles stay in their own file";
    struct Case {
        const char* name;
        std::string text;
        int campaign;
        int entry;
        bool warned;
    };
    // The lists are numbered 0 to 3, so 4 is the first number past them. A position is taken or
    // refused as a whole: in the last row campaign 2 is valid, yet it is dropped along with entry
    // -1, and campaign 0 with entry 3 stays.
    const Case cases[] = {
        {"as saved", saved, 2, 1, false},
        {"a campaign no list has", ReplaceInText(saved, "<m_CurCampaignID>2</>", "<m_CurCampaignID>4</>"), 0, 3, true},
        {"a negative entry", ReplaceInText(saved, "<m_CurLevelID>1</>", "<m_CurLevelID>-1</>"), 0, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCampaign loaded = Loaded(kFourCampaigns);
        // Campaign 0, entry 3 differs from the saved campaign 2, entry 1 in both numbers, so a
        // kept position can't be taken for a loaded one.
        loaded.SetCurLevel(3);
        LogCapture log;
        // A refused position does not fail the load; it shows only in the log and in the unchanged
        // position.
        ASSERT_TRUE(LoadArchiveText(c.text, [&](CTextArchive& a) { loaded.Serialize(a); }));
        EXPECT_EQ(loaded.GetCurCampaignID(), c.campaign);
        EXPECT_EQ(loaded.GetCurLevelID(), c.entry);
        EXPECT_EQ(log.Contains("gibt es nicht"), c.warned);
    }
}

} // namespace
