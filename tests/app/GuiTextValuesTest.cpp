// The live values of the text markup in the running program: the counters of the demo level's
// players, the key names of the key bindings in the player's language, and the tags that show
// nothing when their numbers are missing or no game runs.
#include "app/MainControl.h"
#include "app/Settings.h"
#include "game/GameEngine.h"
#include "gui/TextLayout.h"
#include "gui/TextManager.h"
#include "gui/TextValueSource.h"
#include "hud/IngameGui.h"
#include "hud/ToolbarPanel.h"
#include "objects/HandleManagerEconomy.h"
#include "script/TriggerEngine.h"
#include "gui/KeyChord.h"
#include "objects/HandleManager.h"
#include "support/GameFolder.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace {

// The demo level's foot soldier.
constexpr GUID kSoldierGuid = 5101;
constexpr int32_t kBoundKeyId = 4711;

std::u16string Text(int id)
{
    const char16_t* text = nullptr;
    return TextManager().FindText(id, &text) ? std::u16string(text) : std::u16string(u"<none>");
}

class GuiTextValues : public ::testing::Test {
protected:
    void SetUp() override { g_pSettings = m_Settings.get(); }
    void TearDown() override
    {
        if (m_Control)
            m_Control->EndMainControl();
        m_Control.reset();
        g_pSettings = nullptr;
    }
    // The value source of the program's text manager, which the control fills in.
    CTextValueSource& Values()
    {
        CTextValueSource* source = TextManager().GetValueSource();
        EXPECT_NE(source, nullptr);
        return *source;
    }
    bool Expand(MarkupTag tag, const std::string& args, std::u16string& out)
    {
        CTextFormat format;
        out.clear();
        return Values().ExpandTag(tag, args, format, out);
    }

    GameFolder m_Folder{"gui_text_values"};
    ScopedWorkingFolder m_InFolder{m_Folder.Scratch().Absolute()};
    std::unique_ptr<CSettings> m_Settings = std::make_unique<CSettings>();
    std::unique_ptr<CMainControl> m_Control;
};

}  // namespace

TEST_F(GuiTextValues, CountersAndKeyNamesOfTheRunningGame)
{
    if (!m_Folder.HasArchive())
        GTEST_SKIP() << "demo archive not built";
    m_Settings->m_KeyMap.SetKeyText(kBoundKeyId, "CONTROL A");
    m_Control = std::make_unique<CMainControl>();
    m_Control->Init(nullptr);
    ASSERT_TRUE(m_Control->StartLevel(LevelFileOfName("multiplayer/riverford"), GAMETYPE_SINGLE_LEVEL, true));
    const CHandleManager& handles = *m_Control->GetGameEngine()->GetHandleManager();
    const int32_t soldiers = handles.GetGuidGroups().GetGuidCount(0, kSoldierGuid);
    EXPECT_GT(soldiers, 0) << "the demo level gives the first player soldiers";

    // The key names come from the text table of the chosen language.
    EXPECT_EQ(Text(50017), u"Strg");
    struct Case {
        MarkupTag tag;
        const char* args;
        bool inserts;
        std::u16string text;
    };
    const Case cases[] = {
        {MarkupTag::GUIDCOUNTER, "0 5101", true, ToWideString(std::to_string(soldiers))},
        {MarkupTag::BODYCOUNTER, "0 5101", true, u"0"},
        {MarkupTag::GUIDCOUNTER, "0", false, u""},         // the type is missing
        {MarkupTag::GUIDCOUNTER, "99 5101", true, u"0"},   // no such player
        {MarkupTag::KEYID, "4711", true, u"(Strg A)"},
        {MarkupTag::KEYID, "4712", false, u""},            // an id the key map does not know
        {MarkupTag::KEYID, "", false, u""},                // a missing id is 0, which is not bound
        {MarkupTag::ELITEUNIT, "7", false, u""},           // no tournament on the demo level
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::u16string out;
        EXPECT_EQ(Expand(c.tag, c.args, out), c.inserts);
        EXPECT_EQ(out, c.text);
    }
    // The markup shows the key only where the caller asks for key names.
    CTextLayout layout;
    CTextFormat format;
    format.m_Flags = CTextFormat::TF_KEYID;
    const int width = 1000;
    ASSERT_TRUE(TextManager().FormatText(u"[KEYID 4711]", &width, format, &layout));
    std::u16string shown;
    for (const auto& piece : layout.m_Pieces)
        shown += piece->m_Text;
    TextManager().ClearLayout(&layout);
    EXPECT_EQ(shown, u"(Strg A)");
}

TEST_F(GuiTextValues, MarketWorkerSharesScriptValuesAndTasksOfTheRunningGame)
{
    if (!m_Folder.HasArchive())
        GTEST_SKIP() << "demo archive not built";
    m_Control = std::make_unique<CMainControl>();
    m_Control->Init(nullptr);
    // Before a game the game's tags insert nothing.
    std::u16string out;
    EXPECT_FALSE(Expand(MarkupTag::SELLWOOD, "", out));
    EXPECT_FALSE(Expand(MarkupTag::WOODPERCENTAGE, "", out));
    EXPECT_EQ(Values().GetTaskStatus(5), 0);

    ASSERT_TRUE(m_Control->StartLevel(LevelFileOfName("multiplayer/riverford"), GAMETYPE_SINGLE_LEVEL, true));
    CGameEngine& game = *m_Control->GetGameEngine();
    // Wood at two gold, ore at a half, stone at its start price of one.
    CHandleManagerEconomy& economy = game.GetHandleManager()->GetEconomy();
    economy.SetMarketPrice(MARKET_WOOD, 2 * 4096);
    economy.SetMarketPrice(MARKET_ORE, 2048);
    // The shares the worker-pool panel shows.
    ASSERT_NE(m_Control->GetIngameGui(), nullptr);
    CToolbarPanel* toolbar = m_Control->GetIngameGui()->GetToolbarPanel();
    ASSERT_NE(toolbar, nullptr);
    int32_t shares[] = {270, 3, 50, 30, 20};
    ASSERT_TRUE(toolbar->HandleMessage(shares)) << "the start view shows the worker-pool panel";
    auto& engines = game.GetTriggerEngineMap();
    engines[1] = std::make_unique<CTriggerEngine>(&game, 1);
    engines[1]->SetVariable("wolves", 12);
    game.AddCountDown(CGameEngine::COUNTDOWN_CLOCK, 61999, 3, 0, IntXY{0, 40});
    game.SetQuestTask(5, 1);
    game.SetQuestTask(6, 0);

    struct Case {
        MarkupTag tag;
        const char* args;
        std::u16string text;
    };
    const Case cases[] = {
        {MarkupTag::SELLWOOD, "", u"250"},  // 100 x 2 x 1.25
        {MarkupTag::BUYWOOD, "", u"62"},    // 100 / 2 x 1.25
        {MarkupTag::SELLORE, "", u"62"},
        {MarkupTag::BUYORE, "", u"250"},
        {MarkupTag::SELLSTONE, "", u"125"},
        {MarkupTag::BUYSTONE, "", u"125"},
        {MarkupTag::WOODPERCENTAGE, "", u"50"},
        {MarkupTag::STONEPERCENTAGE, "", u"30"},
        {MarkupTag::OREPERCENTAGE, "", u"20"},
        {MarkupTag::VARIABLE, "Wolves", u"12"},
        {MarkupTag::VARIABLE, "sheep", u"0"},
        {MarkupTag::UPGRADETARGETS, "", u"[CR]"},  // type 0 upgrades nothing
        {MarkupTag::COUNTDOWN, "3", u"61"},
        {MarkupTag::COUNTDOWN, "4", u"0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.tag));
        EXPECT_TRUE(Expand(c.tag, c.args, out));
        EXPECT_EQ(out, c.text);
    }
    EXPECT_EQ(Values().GetTaskStatus(5), 1);
    EXPECT_EQ(Values().GetTaskStatus(6), 2);
    EXPECT_EQ(Values().GetTaskStatus(7), 0);

    // The head-hunter reward of a slot without a hunter: the price alone, here beyond the
    // player's silver or not.
    CTextFormat hunter;
    hunter.m_Guid = 4100;
    out.clear();
    ASSERT_TRUE(Values().ExpandTag(MarkupTag::HEADHUNTERREWARD, "", hunter, out));
    EXPECT_EQ(out, game.GetHeadHunterCostText(4100));
    EXPECT_NE(out.find(u"[ICON INFOICONS 0]"), std::u16string::npos);
}

TEST_F(GuiTextValues, TheEditFieldsKeyNamesFollowTheTextTable)
{
    if (!m_Folder.HasArchive())
        GTEST_SKIP() << "demo archive not built";
    m_Control = std::make_unique<CMainControl>();
    m_Control->Init(nullptr);
    // German key names; a code without a text shows its text id.
    EXPECT_EQ(CKeyChord("SHIFT F5").GetDisplayText(), u"Umschalt F5");
    EXPECT_EQ(CKeyChord("DELETE").GetDisplayText(), u"Entf");
    EXPECT_EQ(CKeyChord(uint32_t(7)).GetDisplayText(), u"50007");
}

TEST_F(GuiTextValues, TheLevelInfosNameTheChosenMapItsSizePlayersResourcesAndGame)
{
    if (!m_Folder.HasArchive())
        GTEST_SKIP() << "demo archive not built";
    m_Settings->Resourcen = 2;
    m_Control = std::make_unique<CMainControl>();
    m_Control->Init(nullptr);
    ASSERT_TRUE(m_Control->StartLevel(LevelFileOfName("multiplayer/riverford"), GAMETYPE_SINGLE_LEVEL, true));
    const std::u16string start = u"[COLOR FFE0C080]", middle = u"[DEFAULTCOLOR]", end = u"[CR]";
    auto line = [&](const std::u16string& label, const std::u16string& value) {
        return start + label + middle + value + end;
    };
    // The level's size and player count as the level set-up gives them.
    LevelInfo& level = m_Control->GetCurLevel();
    level.MapSize = 1;
    level.SpielerCount = 2;
    std::u16string out;
    ASSERT_TRUE(Expand(MarkupTag::CURLEVELINFOS, "", out));
    EXPECT_EQ(out, line(u"Karte: ", u"riverford") + line(u"Größe: ", u"Mittel") + line(u"Spieler: ", u"2 Spieler") +
                       line(u"Rohstoffe: ", u"Viele Rohstoffe") + line(u"Spiel: ", u"Einzelkarte"));

    // A number without a text shows the text table's number mark; one past the ids, nothing.
    level.MapSize = 5;
    level.SpielerCount = INT32_MAX;
    ASSERT_TRUE(Expand(MarkupTag::CURLEVELINFOS, "", out));
    EXPECT_NE(out.find(line(u"Größe: ", u"15455")), std::u16string::npos) << "a missing text shows its number";
    EXPECT_NE(out.find(line(u"Spieler: ", u"")), std::u16string::npos);
}

TEST_F(GuiTextValues, TheChosenLevelsSizeAndPlayersComeFromItsFiles)
{
    if (!m_Folder.HasArchive())
        GTEST_SKIP() << "demo archive not built";
    m_Control = std::make_unique<CMainControl>();
    m_Control->Init(nullptr);
    ASSERT_TRUE(m_Control->StartLevel(LevelFileOfName("multiplayer/riverford"), GAMETYPE_SINGLE_LEVEL, true));
    // The demo level: two player sections and a map 128 tiles wide.
    EXPECT_EQ(m_Control->GetCurLevel().SpielerCount, 2);
    EXPECT_EQ(m_Control->GetCurLevel().MapSize, 1);
    EXPECT_NE(m_Control->GetCurLevel().LevelCheckSum, 0);
    std::u16string out;
    ASSERT_TRUE(Expand(MarkupTag::CURLEVELSIZE, "", out));
    EXPECT_EQ(out, u"Mittel");
    ASSERT_TRUE(Expand(MarkupTag::CURLEVELPLAYERS, "", out));
    EXPECT_EQ(out, u"2 Spieler");
}

TEST_F(GuiTextValues, LevelInfosReadPlayerSectionsChecksumAndMapSize)
{
    m_Control = std::make_unique<CMainControl>();
    const std::string players = "[PLAYER]\n{\nPLAYER_PLAYER \"1\"\nPLAYER_COLOR 4\n}\n[PLAYER]\n{\n}\n[PLAYER]\n{\nPLAYER_COLOR 2\n}\n";
    const std::string level = "PROJECT_FILE \"x.prj\"\n" + players;
    struct Row {
        const char* name;
        std::string lvl, wld;
        bool ok;
        int32_t players, size;
    };
    const Row rows[] = {
        {"three players, small map", level, "TERRAIN\nTERRAIN_DIM_X 128\n", true, 3, 1},
        {"medium map", level, "  TERRAIN_DIM_X 256\n", true, 3, 2},
        {"other width", level, "TERRAIN_DIM_X 192\n", true, 3, 0},
        {"no .wld", level, "", false, 3, 0},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string base = "lv/l" + std::to_string(n++);
        ASSERT_TRUE(m_Folder.Scratch().Write(base + ".lvl", r.lvl));
        if (!r.wld.empty()) {
            ASSERT_TRUE(m_Folder.Scratch().Write(base + ".wld", r.wld));
        }
        LevelInfo info;
        EXPECT_EQ(m_Control->FillLevelInfos(base + ".lvl", info, true), r.ok);
        EXPECT_EQ(info.GetPath(), base + ".lvl");
        EXPECT_EQ(info.SpielerCount, r.players);
        EXPECT_EQ(info.MapSize, r.size);
    }
    // The registered slots: netcom ids from -1, the colour of a section without one taken over.
    LobbyPlayerRecord slot;
    ASSERT_TRUE(m_Control->Menus().GetLobbyPlayer(1, slot));
    EXPECT_EQ(slot.colour, 2);
    ASSERT_TRUE(m_Control->Menus().GetLobbyPlayer(0, slot));
    EXPECT_EQ(slot.colour, 4);
    EXPECT_EQ(m_Control->Menus().GetLobbyPlayerCount(), 3);

    // The checksum: a change outside the player sections counts, one inside does not.
    auto sum = [&](const std::string& name, const std::string& text) {
        EXPECT_TRUE(m_Folder.Scratch().Write("lv/" + name + ".lvl", text));
        EXPECT_TRUE(m_Folder.Scratch().Write("lv/" + name + ".wld", "TERRAIN_DIM_X 128\n"));
        LevelInfo info;
        EXPECT_TRUE(m_Control->FillLevelInfos("lv/" + name + ".lvl", info, false));
        return info.LevelCheckSum;
    };
    const int32_t base = sum("base", level);
    EXPECT_EQ(sum("inside", "PROJECT_FILE \"x.prj\"\n" + std::string("[PLAYER]\n{\nPLAYER_COLOR 7\n}\n")),
              sum("inside2", "PROJECT_FILE \"x.prj\"\n" + std::string("[PLAYER]\n{\nPLAYER_COLOR 5\n}\n")));
    EXPECT_NE(sum("outside", "PROJECT_FILE \"y.prj\"\n" + players), base);
    // Bytes above 0x7F count as negative.
    EXPECT_EQ(CMainControl::LineChecksum("a\xE4"), 'a' - 28);
}
