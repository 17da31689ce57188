// Level-script actions that hand the handle manager values to keep: its two settings and the
// entries of its five-int table; a table index outside the table is refused with a log line;
// the values go into the savegame, and an older savegame keeps the initial ones.
#include "LevelScriptFixture.h"

#include "EngineSaveText.h"
#include "objects/HandleManagerLevelData.h"
#include "objects/HandleScriptSettings.h"
#include "script/TriggerEngine.h"
#include "support/ArchiveText.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Entry = CHandleScriptSettings::Entry;

class LevelScriptSettings : public LevelScriptActions {
protected:
    void Run(const std::string& actions)
    {
        CTriggerEngine* script = AddScript(Trigger("", actions));
        ASSERT_NE(script, nullptr);
        script->Tick(50);
    }
    CHandleScriptSettings& Settings() { return m_Handles->LevelData().ScriptSettings(); }
};

TEST_F(LevelScriptSettings, TheTwoSettingsStartAtEightAndFourAndTakeTheScriptsValues)
{
    EXPECT_EQ(Settings().GetSetting1(), 8);
    EXPECT_EQ(Settings().GetSetting2(), 4);
    Run("[AKTION=x530;12:eins]\n[AKTION=x531;-3:zwei]\n");
    EXPECT_EQ(Settings().GetSetting1(), 12);
    EXPECT_EQ(Settings().GetSetting2(), -3);
    // A new level starts with the initial values.
    m_Handles->InitPlayerFactors();
    EXPECT_EQ(Settings().GetSetting1(), 8);
    EXPECT_EQ(Settings().GetSetting2(), 4);
}

TEST_F(LevelScriptSettings, TableEntriesTakeFiveValuesAndAnIndexOutsideTheTableIsRefused)
{
    const struct {
        const char* action;
        int32_t index;
        Entry expected;
        bool warns;
    } rows[] = {
        {"x430;0;1;2;3;4;5", 0, {1, 2, 3, 4, 5}, false},
        {"x430;31;-1;0;7;0;9", 31, {-1, 0, 7, 0, 9}, false},
        // Missing values read as 0.
        {"x430;3;6;7", 3, {6, 7, 0, 0, 0}, false},
        {"x430;0;9;9;9;9;9", 0, {9, 9, 9, 9, 9}, false},
        {"x430;32;1;1;1;1;1", 32, {}, true},
        {"x430;-1;1;1;1;1;1", -1, {}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.action);
        LogCapture log;
        Run(std::string("[AKTION=") + row.action + ":eintrag]\n");
        EXPECT_EQ(Settings().GetTableEntry(row.index), row.expected);
        EXPECT_EQ(log.Contains("Aktion 430: Tabelleneintrag"), row.warns) << log.All();
    }
    // The refused rows changed no entry.
    EXPECT_EQ(Settings().GetTableEntry(31), (Entry{-1, 0, 7, 0, 9}));
    EXPECT_EQ(Settings().GetTableEntry(1), Entry{});
}

TEST_F(LevelScriptSettings, TheValuesGoIntoTheSavegameAndOlderSavegamesKeepTheInitialOnes)
{
    Run("[AKTION=x530;21:eins]\n[AKTION=x531;22:zwei]\n[AKTION=x430;5;1;2;3;4;5:eintrag]\n");
    const std::string game = SaveEngine(m_Engine);
    EXPECT_NE(game.find("m_TriggerSetting1"), std::string::npos);
    EXPECT_NE(game.find("m_HandleTable"), std::string::npos);

    auto Save = [](CHandleManagerLevelData& data) {
        return SaveArchiveText([&](CTextArchive& a) { data.Serialize(a); });
    };
    const std::string saved = Save(m_Handles->LevelData());
    CHandleManagerLevelData loaded(*m_Handles);
    ASSERT_TRUE(LoadArchiveText(saved, [&](CTextArchive& a) { loaded.Serialize(a); }));
    EXPECT_EQ(loaded.ScriptSettings().GetSetting1(), 21);
    EXPECT_EQ(loaded.ScriptSettings().GetSetting2(), 22);
    EXPECT_EQ(loaded.ScriptSettings().GetTableEntry(5), (Entry{1, 2, 3, 4, 5}));

    // Written before the script's settings were kept: the initial values, whatever was there.
    CHandleManagerLevelData older(*m_Handles);
    older.ScriptSettings().SetSetting1(99);
    older.ScriptSettings().SetTableEntry(5, {7, 7, 7, 7, 7});
    const std::string text = SaveArchiveText([](CTextArchive& a) {
        int32_t terrain = 0;
        a.MemberInt("m_TerrainUpgradeID", terrain, 0);
    });
    ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& a) { older.Serialize(a); }));
    EXPECT_EQ(older.ScriptSettings().GetSetting1(), 8);
    EXPECT_EQ(older.ScriptSettings().GetSetting2(), 4);
    EXPECT_EQ(older.ScriptSettings().GetTableEntry(5), Entry{});
}

} // namespace
