// Savegame names, paths and the list of a savegame folder; loads that fail before a game
// exists.
#include "app/GameFrontEnd.h"
#include "app/MainControl.h"
#include "app/Settings.h"
#include "core/CodePage.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiSound.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <utility>
#include <vector>

namespace {
// Runs each test inside its own scratch folder, so relative paths such as "savegame/burg.000" land
// there. SetUp publishes the settings through the global pointer and then builds the control. The
// tests pick a folder kind and a name, and then save, load, list or delete through the control.
class SavegameFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global pointer is set before the control is built and cleared only after the control
        // is gone, so the control's constructor and destructor both run with settings in place.
        g_pSettings = m_Settings.get();
        m_Control = std::make_unique<CMainControl>();
    }
    void TearDown() override
    {
        m_Control.reset();
        g_pSettings = nullptr;
    }
    // Converts the narrow name to wide characters and makes it the selected savegame.
    // GetSavegamePath, SaveGame, LoadSelectedSavegame and DeleteSavegame take no name of their own
    // and act on this one.
    void Name(const std::string& name) { m_Control->Savegames().SetSavegameName(MultiByteToWideNew(name)); }

    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse, so the scratch folder exists before it becomes the working folder, and the working
    // folder is restored before the scratch folder object goes.
    ScratchFolder m_Folder{"savegame_files"};
    ScopedWorkingFolder m_InFolder{m_Folder.Absolute()};
    std::unique_ptr<CSettings> m_Settings = std::make_unique<CSettings>();
    std::unique_ptr<CMainControl> m_Control;
};

// The host name in capitals, as the names of dump files carry it: a host "mill" gives
// "test_MILL.chk".
std::string HostUpper()
{
    // The zeroed array and the length one short of it keep the last byte 0. POSIX does not promise
    // a terminator when a long host name is cut.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string upper(host);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 0x7F can have.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}
} // namespace

TEST_F(SavegameFiles, PathsDependOnTheFolderAndTheProfile)
{
    // A dump swaps the ending for the host name and ".chk". Without it, kind 1 appends the profile
    // as three digits (".000" here), while kinds 2 and 3 use the bare name in their own subfolder.
    struct Case {
        int folder;
        bool dump;
        std::string expected;
    };
    // The order of the cases counts: kind 7 is refused and so leaves kind 2 of the case before it
    // in force. Moving that last case changes the path it must expect.
    const Case cases[] = {
        {1, false, "savegame/test.000"},
        {2, false, "savegame/multiplayer/test"},
        {3, false, "savegame/autoplay/test"},
        {1, true, "savegame/test_" + HostUpper() + ".chk"},
        {2, true, "savegame/multiplayer/test_" + HostUpper() + ".chk"},
        // Kinds outside 1..3 change nothing.
        {7, false, "savegame/multiplayer/test"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        m_Control->Savegames().SetSavegameFolder(c.folder);
        Name("test");
        EXPECT_EQ(m_Control->Savegames().GetSavegamePath(c.dump), c.expected);
    }
    // The folder of each kind is made on its first selection.
    EXPECT_TRUE(std::filesystem::is_directory("savegame/multiplayer"));
    EXPECT_TRUE(std::filesystem::is_directory("savegame/autoplay"));
}

TEST_F(SavegameFiles, TheListShowsTheProfilesSavegamesWithoutSuffix)
{
    m_Control->Savegames().SetSavegameFolder(1);
    // Of these three only "zweite" may appear in the list: "other.01A" carries another profile's
    // ending and ".000" has no name before its ending. Its content "x" makes "zweite" the damaged
    // entry.
    for (const char* file : {"savegame/other.01A", "savegame/.000", "savegame/zweite.000"})
        ASSERT_TRUE(m_Folder.Write(file, "x"));
    // An m_GameEngine element, even an empty one, is enough for the list to show this file without
    // the damage mark.
    ASSERT_TRUE(m_Folder.Write("savegame/burg.000", "<m_GameEngine></>"));
    std::vector<std::string> texts;
    ASSERT_TRUE(m_Control->Savegames().FillSavegameList(texts));
    ASSERT_EQ(texts.size(), 2u);
    std::vector<std::string> names;
    for (const std::string& t : texts) {
        // "(yy/mm/dd h:mm) name", and the damaged one marked after its name
        ASSERT_EQ(t[0], '(');
        ASSERT_EQ(t[3], '/');
        // Cuts off the date, whose value depends on when the test runs: "(04/03/03 9:05) burg"
        // becomes "burg".
        names.push_back(t.substr(t.find(") ") + 2));
    }
    // Sorted so that the check does not depend on the order in which the list returns its entries.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"burg", "zweite 15966"}));
    // Two entries make 0 and 1 the valid positions. 2 is the first one past the end and -1 stands
    // for no selection; both must be refused.
    EXPECT_TRUE(m_Control->Savegames().SelectSavegame(1));
    EXPECT_FALSE(m_Control->Savegames().SelectSavegame(2));
    EXPECT_FALSE(m_Control->Savegames().SelectSavegame(-1));
}

TEST_F(SavegameFiles, NamesThatLeaveTheFolderAndDamagedFilesAreRefused)
{
    m_Control->Savegames().SetSavegameFolder(1);
    ASSERT_TRUE(m_Folder.Write("savegame/kaputt.000", "ZZZZ\x10\x00\x00\x00garbage"));
    ASSERT_TRUE(m_Folder.Write("savegame/halb.000", "<m_curLevelfile>x</><m_CurLevel><LevelType>0"));
    struct Case {
        const char* name;
        bool save;
    };
    // The names with a path in them are tried by saving, the others by loading. "kaputt" has
    // content that is no savegame text, "halb" breaks off inside an open element, and "fehlt" has
    // no file at all.
    const Case cases[] = {
        {"../escape", true}, {"a/b", true}, {"c:d", true}, {"..", false}, {"kaputt", false}, {"halb", false},
        {"fehlt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Name(c.name);
        if (c.save)
            EXPECT_FALSE(m_Control->SaveGame(false));
        else
            EXPECT_FALSE(m_Control->LoadSelectedSavegame());
        // A refusal must leave a warning in the log and the control as it was before: no engine
        // half built and no game marked active.
        EXPECT_GE(log.Count(LOG_WARNING), 1u);
        EXPECT_EQ(m_Control->GetGameEngine(), nullptr);
        EXPECT_FALSE(m_Control->IsGameActive());
    }
    // "savegame/../escape.000" would resolve to this path, so the file would show up here had the
    // name been accepted.
    EXPECT_FALSE(std::filesystem::exists("escape.000"));
}

namespace {
// Stands in for the sound output. It hands out 7 as the id of the music stream and records the
// arguments of every fade-out, so a test can tell which stream was faded and how.
class FadeRecordingSound : public CGuiSound {
public:
    int PlayMusicStream(const std::string&, uint32_t, int, bool) override { return 7; }
    void FadeIn(int, int, int) override {}
    void FadeOut(int id, int ms, bool stop) override { fades.push_back({id, ms, stop ? 1 : 0}); }
    std::vector<std::array<int, 3>> fades;
};
} // namespace

// Loading a savegame fades the menu music out, also when the file then cannot be read.
TEST_F(SavegameFiles, LoadingFadesTheMenuMusicOutFirst)
{
    FadeRecordingSound sound;
    // The recorder must be in place before the menu music starts, as the id 7 it returns is what
    // the later fade-out has to name. It is a local object, so the global pointer is reset before
    // the test ends.
    SetGuiSound(&sound);
    m_Control->Savegames().SetSavegameFolder(1);
    ASSERT_NE(m_Control->GetDesktop(), nullptr);
    m_Control->GetDesktop()->PlayMenuMusic("menu.ogg", true);
    LogCapture log;
    Name("fehlt");
    EXPECT_FALSE(m_Control->LoadSelectedSavegame());
    SetGuiSound(nullptr);
    // Exactly one fade: stream 7, over 1000 ms, stopping at the end. The missing file "fehlt"
    // makes the load itself fail.
    EXPECT_EQ(sound.fades, (std::vector<std::array<int, 3>>{{7, 1000, 1}}));
}

TEST_F(SavegameFiles, DeletingASavegameRemovesOnlyTheFileOfItsNameInItsFolder)
{
    ASSERT_TRUE(m_Folder.Write("savegame/Mill.000", "x"));
    ASSERT_TRUE(m_Folder.Write("savegame/Mill.001", "x"));
    ASSERT_TRUE(m_Folder.Write("savegame/autoplay/Mill", "x"));
    ASSERT_TRUE(m_Folder.Write("savegame/multiplayer/Mill", "x"));
    ASSERT_TRUE(m_Folder.Write("Mill.000", "x"));
    struct Case {
        int folder;
        const char* name;
        const char* gone; // nullptr: nothing is deleted
    };
    // "../Mill" from folder 1 would reach "Mill.000" outside the savegame folder, which is checked
    // at the end. The same name is then deleted in one folder after another, and each round may
    // remove only that folder's file.
    const Case cases[] = {
        {1, "../Mill", nullptr},
        {3, "..", nullptr},
        {1, "Mill", "savegame/Mill.000"},
        {3, "Mill", "savegame/autoplay/Mill"},
        {2, "Mill", "savegame/multiplayer/Mill"},
        {1, "fehlt", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        m_Control->Savegames().SetSavegameFolder(c.folder);
        Name(c.name);
        m_Control->Savegames().DeleteSavegame();
        // The attempt is logged before its outcome is known, so the line also appears for refused
        // names and for a file that does not exist.
        EXPECT_TRUE(log.Contains("try to delete file: "));
        if (c.gone) {
            EXPECT_FALSE(std::filesystem::exists(c.gone));
        }
    }
    // Another profile's savegame and the file outside the folder stay.
    EXPECT_TRUE(std::filesystem::exists("savegame/Mill.001"));
    EXPECT_TRUE(std::filesystem::exists("Mill.000"));
    EXPECT_TRUE(std::filesystem::is_directory("savegame/autoplay"));
}

TEST_F(SavegameFiles, AProfilesSavegamesAreDeletedEveryOne)
{
    m_Control->Savegames().SetSavegameFolder(1);
    // Profile 10 is written as three hexadecimal digits, "00A". "c.00B" belongs to profile 11, and
    // "e.0A" has one digit too few to match.
    for (const char* file : {"savegame/a.00A", "savegame/b.00A", "savegame/c.00B", "savegame/d.00A", "savegame/e.0A"})
        ASSERT_TRUE(m_Folder.Write(file, "x"));
    LogCapture log;
    m_Control->Savegames().DeleteProfileSavegames(10);
    EXPECT_TRUE(log.Contains("deleting all savegames width 00A ..."));
    // One heading line and one line for each of the three files make four.
    EXPECT_EQ(log.Count(LOG_INFO), 4u) << "a line before each deletion";
    for (const char* file : {"savegame/a.00A", "savegame/b.00A", "savegame/d.00A"})
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    EXPECT_TRUE(std::filesystem::exists("savegame/c.00B"));
    EXPECT_TRUE(std::filesystem::exists("savegame/e.0A"));
}

TEST_F(SavegameFiles, TheDatedNameTakesTheLocalTime)
{
    std::tm time{};
    time.tm_year = 2004 - 1900;
    // std::tm counts months from 0, so 2 is March and prints as "03", while the day of the month
    // counts from 1.
    time.tm_mon = 2;
    time.tm_mday = 3;
    time.tm_hour = 9;
    time.tm_min = 5;
    struct Case {
        size_t size;
        std::u16string expected;
    };
    // The size includes the terminator. The full name has 24 characters, so 25 is the smallest
    // buffer that holds it, 9 leaves room for the 8 of "savegame", and 1 holds the terminator
    // alone.
    const Case cases[] = {
        {40, u"savegame_2004_03_03_0905"},
        {25, u"savegame_2004_03_03_0905"},
        {9, u"savegame"},
        {1, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // One element longer than the largest size tested, so that buffer[c.size] is still a valid
        // element for size 40. The '#' filling shows any write beyond the given size.
        std::array<char16_t, 41> buffer;
        buffer.fill(u'#');
        CMainControlSavegames::MakeDatedSavegameName(buffer.data(), c.size, time);
        EXPECT_EQ(std::u16string(buffer.data()), c.expected);
        EXPECT_EQ(buffer[c.size], u'#') << "nothing written past the buffer";
    }
}

TEST_F(SavegameFiles, ProfileValuesBelongToTheCurrentProfileUnderLowerCaseNames)
{
    // Without a profile a value reads as 0 and is not kept.
    m_Control->Menus().SetProfileValue("Gold", 5);
    EXPECT_EQ(m_Control->Menus().GetProfileValue("Gold"), 0);

    // CreateProfile takes the profile's name from this fixed buffer. Zeroing it first ends the new
    // name and leaves nothing of a longer one behind it.
    m_Settings->NetName.fill(0);
    std::u16string anna = u"Anna";
    std::copy(anna.begin(), anna.end(), m_Settings->NetName.begin());
    int index = -1;
    ASSERT_TRUE(m_Control->Menus().CreateProfile(index));
    m_Control->Menus().SelectProfile(index);
    m_Control->Menus().SetProfileValue("Gold", 5);
    m_Control->Menus().SetProfileValue("\xC4rger", 7);
    struct Case {
        const char* name;
        int32_t value;
    };
    // 0xC4 and 0xE4 are the capital and small A umlaut in the Western code page, so folding only A
    // to Z would miss them. A name that was never stored reads as 0.
    const Case cases[] = {{"gold", 5}, {"GOLD", 5}, {"Gold", 5}, {"\xE4rger", 7}, {"\xC4RGER", 7}, {"silber", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_Control->Menus().GetProfileValue(c.name), c.value);
    }
}

TEST_F(SavegameFiles, TheSmallServicesWithoutAGame)
{
    m_Control->Menus().SetCampaignDifficulty(2);
    EXPECT_EQ(m_Control->Menus().GetCampaignDifficulty(), 2);
    EXPECT_TRUE(m_Control->IsGameHalted());
    EXPECT_FALSE(m_Control->Menus().IsLockTeams());
    EXPECT_STREQ(CMainControl::GetVersionText(), "V 1.1");
    EXPECT_EQ(CMainControl::GetBuildNumber(), 277);
    m_Control->Menus().ResetMenus(); // no menu manager yet: nothing to reset
}

TEST_F(SavegameFiles, ADialogAnswerQueuesItsMessageOnceAndForgetsBoth)
{
    const int32_t first[] = {9001, 1, 11};
    const int32_t second[] = {9002, 0};
    struct Case {
        bool infoFrame;
        bool answerFirst;
        int32_t queued; // 0: nothing
    };
    const Case cases[] = {
        {true, true, 9001},
        {true, false, 9002},
        {false, true, 9001},
        {false, false, 0}, // a message box has no second message
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.infoFrame << c.answerFirst);
        if (c.infoFrame)
            m_Control->Menus().OpenInfoFrame(u"Frage", first, second, u"Ja", u"Nein");
        else
            m_Control->Menus().OpenMessageBox(u"Hinweis", first, u"OK");
        // Drops whatever opening the dialog may have queued, so that only the answers are counted.
        m_Control->ClearMessageQueue();
        // Answers twice on purpose: the first answer queues its message and clears both, so the
        // second must add nothing.
        for (int i = 0; i < 2; ++i)
            c.answerFirst ? m_Control->Menus().AnswerFirst() : m_Control->Menus().AnswerSecond();
        std::vector<int32_t> ids;
        // Drains the queue and keeps the first word of each block, which is the message's id.
        while (m_Control->GetQueues().GetMessageCount() > 0)
            m_Control->GetQueues().ProcessMainQueue([&](const int32_t* block) { ids.push_back(block[0]); },
                                                    [] { return 0; }, 0);
        EXPECT_EQ(ids, c.queued ? std::vector<int32_t>{c.queued} : std::vector<int32_t>{});
    }
}

namespace {
// Campaign 0: three levels; campaign 1: three levels. A new profile holds (0,0), (0,1), (0,2)
// and (1,0).
const char kCampaigns[] = "CAMPAIGN 0\nLEVELNAME 10\nAUTOSAVENAME 12\nLEVELPATH data/levels/a.lvl\nLEVELPATH "
                          "data/levels/b.lvl\nLEVELPATH data/levels/c.lvl\n"
                          "CAMPAIGN 1\nLEVELNAME 20\nLEVELPATH data/levels/d.lvl\nLEVELPATH data/levels/e.lvl\n"
                          "LEVELPATH data/levels/f.lvl\n";

class CampaignServices : public SavegameFiles {
protected:
    void SetUp() override
    {
        // The campaign list is written before the base SetUp builds the control, so it is on disk
        // whenever the control comes to read it.
        ASSERT_TRUE(m_Folder.Write("data/gifcon/campaign.ini", kCampaigns));
        SavegameFiles::SetUp();
    }
    // Creates a profile under the given name and selects it. Calling it again adds a further
    // profile, and a name that starts with "[ZT]" gives one with every level open.
    int Create(const std::u16string& netName)
    {
        m_Settings->NetName.fill(0);
        std::copy(netName.begin(), netName.end(), m_Settings->NetName.begin());
        int index = -1;
        EXPECT_TRUE(m_Control->Menus().CreateProfile(index));
        m_Control->Menus().SelectProfile(index);
        return index;
    }
};
} // namespace

TEST_F(CampaignServices, TheUnlockMarkOpensEveryLevelOfTheNewProfile)
{
    struct Case {
        const char16_t* netName;
        bool everyLevel;
    };
    for (const Case& c : {Case{u"Anna", false}, Case{u"[ZT]Bert", true}}) {
        Create(c.netName);
        // Creating the profile also strips the mark from the name in the settings, so "[ZT]Bert"
        // leaves "Bert".
        EXPECT_EQ(std::u16string(m_Settings->NetName.data()), c.everyLevel ? u"Bert" : u"Anna");
        EXPECT_TRUE(m_Control->Menus().HasCampaignEntry(0));
        m_Control->Menus().SelectCampaign(1);
        std::vector<std::u16string> names;
        m_Control->Menus().GetCampaignLevelNames(names);
        EXPECT_EQ(names.size(), c.everyLevel ? 3u : 1u);
        EXPECT_EQ(m_Control->Menus().GetCurLevelID(), c.everyLevel ? 2 : 0) << "the furthest entry reached";
    }
    // The unlocked levels are in the file: a new control reads them back.
    m_Control = std::make_unique<CMainControl>();
    // Profiles count from 0, so 1 is Bert's, the last one selected. The new control starts with it
    // without being told.
    EXPECT_EQ(m_Control->Menus().GetCurProfileIndex(), 1);
    m_Control->Menus().SelectCampaign(1);
    EXPECT_EQ(m_Control->Menus().GetCurLevelID(), 2);
}

// The running game's objects reach the same values through the front end (a hero's rank and
// experience), without knowing the main control.
TEST_F(CampaignServices, TheGameReachesTheCampaignValuesThroughItsFrontEnd)
{
    IGameFrontEnd& game = GameFrontEnd();
    int32_t high = -1;
    int32_t low = -1;
    Create(u"[ZT]Anna");
    m_Control->Menus().SelectCampaign(0);
    m_Control->Menus().SelectCampaignLevel(1);
    game.SetCampaignVar(5101, 2, 17);
    ASSERT_TRUE(m_Control->Menus().GetCampaignVar(5101, high, low, false));
    EXPECT_EQ(std::make_pair(high, low), std::make_pair(2, 17));
    // With the last argument true the search leaves out the current level 1, and level 0 before it
    // holds nothing under 5101.
    EXPECT_FALSE(game.GetCampaignVar(5101, high, low, true)) << "only this level holds it";
    m_Control->Menus().SelectCampaignLevel(2);
    // Reset so that the values read earlier cannot satisfy the check below.
    high = low = -1;
    ASSERT_TRUE(game.GetCampaignVar(5101, high, low, true));
    EXPECT_EQ(std::make_pair(high, low), std::make_pair(2, 17));
}

TEST_F(CampaignServices, CampaignValuesAreFoundBackThroughTheEarlierLevels)
{
    int32_t high = -1;
    int32_t low = -1;
    m_Control->Menus().SetCampaignVar(7, 3, 42);
    EXPECT_FALSE(m_Control->Menus().GetCampaignVar(7, high, low, false)) << "no profile";
    // The unlock mark is needed because some cases stand on levels 1 and 2 of campaign 1, which an
    // ordinary new profile does not hold.
    Create(u"[ZT]Anna");
    m_Control->Menus().SelectCampaign(0);
    m_Control->Menus().SelectCampaignLevel(0);
    m_Control->Menus().SetCampaignVar(7, 3, 42);
    m_Control->Menus().SelectCampaignLevel(2);
    m_Control->Menus().SetCampaignVar(9, 0, 5);
    struct Case {
        const char* name;
        int campaign;
        int level;
        int key;
        bool skipCurrent;
        bool found;
        int32_t high;
        int32_t low;
    };
    // Key 7 lies at campaign 0, level 0 and key 9 at campaign 0, level 2. A search from campaign
    // 1, level 2 runs back through that campaign and then through campaign 0 until it meets key 7.
    // Level 17 is cut to 2, the last of campaign 0, and so finds key 9.
    const Case cases[] = {
        {"at the level itself", 0, 0, 7, false, true, 3, 42},
        {"from a later campaign", 1, 2, 7, false, true, 3, 42},
        {"skipping the current level finds an earlier one", 0, 2, 7, true, true, 3, 42},
        {"skipping the only level that holds it", 0, 2, 9, true, false, 0, 0},
        {"never stored", 1, 1, 8, false, false, 0, 0},
        {"a position beyond the campaign's list starts at its last entry", 0, 17, 9, false, true, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Control->Menus().SelectCampaign(c.campaign);
        m_Control->Menus().SelectCampaignLevel(c.level);
        high = low = -1;
        EXPECT_EQ(m_Control->Menus().GetCampaignVar(c.key, high, low, c.skipCurrent), c.found);
        if (c.found) {
            EXPECT_EQ(high, c.high);
            EXPECT_EQ(low, c.low);
        }
    }
}

TEST_F(CampaignServices, AutosavesAreNamedByLevelAndDifficultyAndLeftOutOfTheList)
{
    Create(u"Anna");
    m_Control->Menus().SelectCampaign(0);
    m_Control->Menus().SelectCampaignLevel(1);
    m_Control->Menus().SetCampaignDifficulty(2);
    m_Control->Savegames().SetSavegameFolder(1);
    // The name is put into the name buffer in either case. The result tells whether a savegame of
    // that name already exists: false here, true once the file has been written below.
    EXPECT_FALSE(m_Control->Menus().MakeAutosaveName());
    // Without a text table the autosave text is its number.
    EXPECT_EQ(std::u16string(m_Control->Savegames().GetSavegameNameBuffer()), u"12-2");
    ASSERT_TRUE(m_Folder.Write("savegame/12-2.000", "<m_GameEngine></>"));
    ASSERT_TRUE(m_Folder.Write("savegame/burg.000", "<m_GameEngine></>"));
    EXPECT_TRUE(m_Control->Menus().MakeAutosaveName());
    std::vector<std::string> texts;
    ASSERT_TRUE(m_Control->Savegames().FillSavegameList(texts));
    // Both files are intact and belong to this profile, so "12-2" is missing from the list only
    // because it is an autosave.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].ends_with(") burg")) << texts[0];
}

TEST_F(CampaignServices, ACompletedLevelMovesTheProfileOnAndIsSaved)
{
    Create(u"Anna");
    m_Control->Menus().SelectCampaign(1);
    EXPECT_EQ(m_Control->Menus().GetCurLevelID(), 0);
    const int32_t completed[] = {28, 0};
    m_Control->ProcessMessage(completed);
    EXPECT_EQ(m_Control->Menus().GetCurLevelID(), 1);
    // The new control is fully built before the assignment destroys the old one. Whatever it reads
    // while starting must therefore have been saved when the level was completed, not by the old
    // control's destructor.
    m_Control = std::make_unique<CMainControl>();
    std::vector<std::u16string> names;
    m_Control->Menus().SelectCampaign(1);
    m_Control->Menus().GetCampaignLevelNames(names);
    EXPECT_EQ(names.size(), 2u) << "the opened level is in the saved profile";
}

TEST_F(CampaignServices, ACampaignNoListHasLeavesTheCurrentEntryWhereItStands)
{
    // All levels are open, so the furthest entry of campaign 1 is level 2. That makes a wrong jump
    // visible against the level 0 chosen in the loop.
    Create(u"[ZT]Anna");
    for (int campaign : {-1, 4, 7}) {
        SCOPED_TRACE(campaign);
        m_Control->Menus().SelectCampaign(1);
        m_Control->Menus().SelectCampaignLevel(0);
        m_Control->Menus().SelectCampaign(campaign);
        EXPECT_EQ(m_Control->Menus().GetCurCampaignID(), 1);
        EXPECT_EQ(m_Control->Menus().GetCurLevelID(), 0) << "not moved to the furthest entry of campaign 1";
    }
}

TEST_F(CampaignServices, ACampaignLevelRunsOnceAResultHasOpenedItsEntry)
{
    Create(u"Anna");
    m_Control->Menus().SelectCampaign(1);
    EXPECT_FALSE(m_Control->Menus().IsCampaignLevel()) << "a level chosen from the list";
    const int32_t completed[] = {28, 0};
    m_Control->ProcessMessage(completed);
    EXPECT_TRUE(m_Control->Menus().IsCampaignLevel()) << "the entry the win opened";
    // The argument false reports a loss. The profile keeps the entry it had opened, but the level
    // no longer counts as part of a campaign run.
    m_Control->Menus().OnLevelFinished(false);
    EXPECT_FALSE(m_Control->Menus().IsCampaignLevel()) << "a lost level ends the run until it is passed";
}
