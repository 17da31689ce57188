// The developer displays the console switches on a headless game: the level scripts' overlay
// (which engine, its lines and where they lie, its scroll), the console's hold on the scripts,
// and the named areas' labels.
#include <gtest/gtest.h>

#include "game/GameEngine.h"
#include "script/TriggerEngine.h"
#include "support/GameEngineProbe.h"
#include "support/ScratchFolder.h"

#include <string>
#include <vector>

namespace {

// Writes small trigger scripts into a scratch folder, loads them into a headless game with
// AddFlowControl and ticks them, so that the displays have known switches, timers and variables to
// show. Block wraps action lines into one trigger, and Lines flattens the dumped overlay into
// strings that carry position and text together, so one comparison covers layout and content. The
// remaining tests hold and release the scripts and run through the area label modes.
std::string Block(const std::string& name, const std::string& lines)
{
    return "{\n[BESCHREIBUNG]=" + name + "\n" + lines + "}\n";
}

// The id must be in the map already: the lookup result is dereferenced twice, once for the map's
// entry and once for the engine it owns.
CTriggerEngine& Script(CGameEngine& game, int32_t id)
{
    return **game.GetTriggerEngineMap().Lookup(id);
}

// The overlay's lines as "x,y:text".
std::vector<std::string> Lines(const CGameEngine& game, int32_t lineHeight)
{
    std::vector<std::string> out;
    for (const CGameEngine::DebugTextLine& line : game.DumpScriptState(lineHeight))
        out.push_back(std::to_string(line.x) + "," + std::to_string(line.y) + ":" + line.text);
    return out;
}

class ScriptOverlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two switches, one timer, one variable; the second script holds one variable only.
        ASSERT_TRUE(m_Folder.Write("first.abl", Block("a", "[AKTION=x137;tor:auf]\n[AKTION=x137;mauer:auf]\n"
                                                           "[AKTION=x25;welle;120:setzen]\n"
                                                           "[AKTION=x360;gold;7:x]\n")));
        ASSERT_TRUE(m_Folder.Write("second.abl", Block("b", "[AKTION=x360;runde;3:x]\n")));
        ASSERT_TRUE(m_Game.AddFlowControl(m_Folder.File("first.abl")));
        ASSERT_TRUE(m_Game.AddFlowControl(m_Folder.File("second.abl")));
        // One tick lets the actions run; the overlay shows the values they set, not the script
        // text.
        m_Game.TickTriggerEngines(50);
    }
    ScratchFolder m_Folder{"developer_displays"};
    CGameEngine m_Game;
};

TEST_F(ScriptOverlay, ShowsEveryScriptInColumnsFromTheFirstEngineChosen)
{
    EXPECT_TRUE(Lines(m_Game, 10).empty()) << "no overlay before the console asks for it";
    m_Game.ToggleTriggerEngineDisplay();
    // The engines in the map's own order; the overlay names the first.
    std::vector<int32_t> order;
    for (const auto& [id, engine] : m_Game.GetTriggerEngineMap())
        order.push_back(id);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(m_Game.GetTriggerDisplayEngineID(), order[0]);
    // Each script's lines from its top y: name, then the three columns.
    auto block = [&](int32_t id, int32_t y) {
        // Row 0 is the heading at the script's top y. The step of 10 per row must match the line
        // height handed to Lines.
        const auto at = [y](int32_t x, int32_t row, const std::string& text) {
            return std::to_string(x) + "," + std::to_string(y + 10 * row) + ":" + text;
        };
        const std::string name = Script(m_Game, id).GetFileName();
        // Names are padded on the left to ten characters and sorted, so mauer stands above tor
        // although the script sets tor first.
        if (name == "first.abl")
            return std::vector<std::string>{at(0, 0, name), at(300, 0, "Schalter:"), at(300, 1, "     mauer=1"),
                                            at(300, 2, "       tor=1"), at(450, 0, "ActionTimer:"),
                                            at(450, 1, "     welle=120"), at(600, 0, "Variablen:"),
                                            at(600, 1, "      gold=7")};
        return std::vector<std::string>{at(0, 0, name), at(300, 0, "Schalter:"), at(450, 0, "ActionTimer:"),
                                        at(600, 0, "Variablen:"), at(600, 1, "     runde=3")};
    };
    // A script starts 15 below the longest column of the one before it.
    const bool firstFirst = Script(m_Game, order[0]).GetFileName() == "first.abl";
    std::vector<std::string> expected = block(order[0], 40);
    // first.abl has a heading and two switches, so the next script starts at 40 + 3 * 10 + 15 =
    // 85; second.abl has a heading and one variable, which gives 40 + 2 * 10 + 15 = 75.
    const std::vector<std::string> next = block(order[1], firstFirst ? 85 : 75);
    expected.insert(expected.end(), next.begin(), next.end());
    EXPECT_EQ(Lines(m_Game, 10), expected);

    m_Game.ToggleTriggerEngineDisplay();
    EXPECT_EQ(m_Game.GetTriggerDisplayEngineID(), 0);
    EXPECT_TRUE(Lines(m_Game, 10).empty());
}

TEST_F(ScriptOverlay, TheOffsetScrollsByTwentyAndStartsAgainPastTwoHundred)
{
    std::vector<int32_t> offsets;
    for (int i = 0; i < 11; ++i) {
        m_Game.ChangeTriggerOffset();
        offsets.push_back(m_Game.GetTriggerDisplayOffset());
    }
    EXPECT_EQ(offsets, (std::vector<int32_t>{20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 0}));
    // The eleven changes above ended at 0, so this one gives 20 and lifts the first line from y 40
    // to y 20.
    m_Game.ChangeTriggerOffset();
    m_Game.ToggleTriggerEngineDisplay();
    const std::vector<std::string> lines = Lines(m_Game, 10);
    ASSERT_FALSE(lines.empty());
    // Only the position is compared, because either script may come first in the map.
    EXPECT_EQ(lines.front().substr(0, 5), "0,20:");
}

TEST_F(ScriptOverlay, AGameWithoutScriptsShowsNothing)
{
    CGameEngine empty;
    empty.ToggleTriggerEngineDisplay();
    EXPECT_EQ(empty.GetTriggerDisplayEngineID(), 0);
    EXPECT_TRUE(Lines(empty, 10).empty());
}

TEST(ScriptHold, HeldScriptsNeitherActNorCountUntilLetGo)
{
    ScratchFolder folder("developer_displays_hold");
    CGameEngine game;
    ASSERT_TRUE(folder.Write("clock.abl", Block("clock", "[AKTION=x11;90:anderthalb Minuten]\n[AKTION=x15:zeigen]\n")));
    ASSERT_TRUE(folder.Write("late.abl", Block("late", "[AKTION=x360;da;1:x]\n")));
    ASSERT_TRUE(game.AddFlowControl(folder.File("clock.abl")));
    game.TickTriggerEngines(50);
    // The clock is set to 90 and the same tick already counts it down once.
    ASSERT_EQ(GameEngineProbe(game).m_CountDown, 89);
    game.ToggleTriggerEnginesHalted();
    EXPECT_TRUE(game.AreTriggerEnginesHalted());
    ASSERT_TRUE(game.AddFlowControl(folder.File("late.abl")));
    // A hundred ticks of 50 ms make five seconds, long enough for a running clock to move.
    for (int i = 0; i < 100; ++i)
        game.TickTriggerEngines(50);
    EXPECT_EQ(GameEngineProbe(game).m_CountDown, 89) << "the clock stands while the scripts are held";
    int32_t value = 0;
    // The second script was loaded during the hold, so it has an engine with id 2 but its action
    // has not run and the variable is unknown.
    EXPECT_FALSE(Script(game, 2).GetVariable("da", value));
    game.ToggleTriggerEnginesHalted();
    game.TickTriggerEngines(1000);
    EXPECT_EQ(GameEngineProbe(game).m_CountDown, 88);
    EXPECT_TRUE(Script(game, 2).GetVariable("da", value));
}

TEST(AreaLabels, ShownHiddenAndToggledAsTheConsoleAsks)
{
    CGameEngine game;
    struct Case {
        int32_t mode;
        bool shown;
    } const cases[] = {{1, true}, {-1, false}, {-1, true}, {0, false}, {7, false}, {1, true}, {7, true}};
    // All cases share one game, so their order matters: 1 shows, 0 hides, -1 flips the current
    // state, and 7 leaves it alone, tried once while hidden and once while shown.
    for (const Case& c : cases) {
        game.SetRenderAreas(c.mode);
        EXPECT_EQ(game.IsRenderAreas(), c.shown) << c.mode;
    }
}

}  // namespace
