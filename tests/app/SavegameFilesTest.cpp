// Savegame names, paths and the list of a savegame folder; loads that fail before a game
// exists.
#include "app/MainControl.h"
#include "app/Settings.h"
#include "core/CodePage.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <filesystem>

namespace {
class SavegameFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_pSettings = m_Settings.get();
        m_Control = std::make_unique<CMainControl>();
    }
    void TearDown() override
    {
        m_Control.reset();
        g_pSettings = nullptr;
    }
    void Name(const std::string& name) { m_Control->SetSavegameName(MultiByteToWideNew(name)); }

    ScratchFolder m_Folder{"savegame_files"};
    ScopedWorkingFolder m_InFolder{m_Folder.Absolute()};
    std::unique_ptr<CSettings> m_Settings = std::make_unique<CSettings>();
    std::unique_ptr<CMainControl> m_Control;
};

std::string HostUpper()
{
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string upper(host);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}
} // namespace

TEST_F(SavegameFiles, PathsDependOnTheFolderAndTheProfile)
{
    struct Case {
        int folder;
        bool dump;
        std::string expected;
    };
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
        m_Control->SetSavegameFolder(c.folder);
        Name("test");
        EXPECT_EQ(m_Control->GetSavegamePath(c.dump), c.expected);
    }
    // The folder of each kind is made on its first selection.
    EXPECT_TRUE(std::filesystem::is_directory("savegame/multiplayer"));
    EXPECT_TRUE(std::filesystem::is_directory("savegame/autoplay"));
}

TEST_F(SavegameFiles, TheListShowsTheProfilesSavegamesWithoutSuffix)
{
    m_Control->SetSavegameFolder(1);
    for (const char* file : {"savegame/other.01A", "savegame/.000", "savegame/zweite.000"})
        ASSERT_TRUE(m_Folder.Write(file, "x"));
    ASSERT_TRUE(m_Folder.Write("savegame/burg.000", "<m_GameEngine></>"));
    std::vector<std::string> texts;
    ASSERT_TRUE(m_Control->FillSavegameList(texts));
    ASSERT_EQ(texts.size(), 2u);
    std::vector<std::string> names;
    for (const std::string& t : texts) {
        // "(yy/mm/dd h:mm) name", and the damaged one marked after its name
        ASSERT_EQ(t[0], '(');
        ASSERT_EQ(t[3], '/');
        names.push_back(t.substr(t.find(") ") + 2));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"burg", "zweite 15966"}));
    EXPECT_TRUE(m_Control->SelectSavegame(1));
    EXPECT_FALSE(m_Control->SelectSavegame(2));
    EXPECT_FALSE(m_Control->SelectSavegame(-1));
}

TEST_F(SavegameFiles, NamesThatLeaveTheFolderAndDamagedFilesAreRefused)
{
    m_Control->SetSavegameFolder(1);
    ASSERT_TRUE(m_Folder.Write("savegame/kaputt.000", "ZZZZ\x10\x00\x00\x00garbage"));
    ASSERT_TRUE(m_Folder.Write("savegame/halb.000", "<m_curLevelfile>x</><m_CurLevel><LevelType>0"));
    struct Case {
        const char* name;
        bool save;
    };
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
        EXPECT_GE(log.Count(LOG_WARNING), 1u);
        EXPECT_EQ(m_Control->GetGameEngine(), nullptr);
        EXPECT_FALSE(m_Control->IsGameActive());
    }
    EXPECT_FALSE(std::filesystem::exists("escape.000"));
}
