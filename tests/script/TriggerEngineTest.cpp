// Level scripts as the game runs them: the trigger file's lines become triggers, conditions and
// actions; a pass visits the triggers from the last to the first, runs the script's own actions,
// waits, counts its timers and count-down down, and keeps or deletes each trigger.
#include "game/GameEngine.h"
#include "script/Trigger.h"
#include "script/TriggerEngine.h"
#include "support/ArchiveText.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace {

// A script engine read from the given file text.
struct ScriptFixture {
    // The checks in here are EXPECT and not ASSERT, because a constructor cannot return early the
    // way ASSERT does. A test that depends on the file having been read asserts on loaded itself.
    explicit ScriptFixture(const std::string& text, CGameEngine* game = nullptr, int32_t id = 1)
        : folder("trigger_engine"), engine(game, id)
    {
        EXPECT_TRUE(folder.Write("level.abl", text));
        loaded = engine.LoadTriggerFile(folder.File("level.abl"));
        // As the game does for a script it adds (without the AI debugger's wait).
        engine.SetKiPaused(false);
    }
    // The bounds check of at() turns a wrong index into an exception, which the test reports,
    // instead of an invalid read.
    const CTrigger& Trigger(size_t i) const { return *engine.GetTriggers().at(i); }
    // Gives -12345 for a variable that was never set, so the tests can tell "not set" from "set to
    // 0".
    int32_t Var(const std::string& name) const
    {
        int32_t value = 0;
        return engine.GetVariable(name, value) ? value : -12345;
    }
    // The folder comes before the engine so that it exists when the constructor writes the script,
    // and is removed only after the engine is gone.
    ScratchFolder folder;
    CTriggerEngine engine;
    bool loaded = false;
};

// Every line passed in must end with a newline, since the closing brace is appended directly and
// has to start its own line.
std::string Block(const std::string& name, const std::string& lines)
{
    return "{\n[BESCHREIBUNG]=" + name + "\n" + lines + "}\n";
}

} // namespace

TEST(TriggerFile, LinesBecomeTriggersConditionsAndActions)
{
    // The umlaut literals are split in two because a hex escape takes in all hex digits that
    // follow: without the split, the c of "cke" would become part of the escape.
    ScriptFixture s("// a level script\r\n"
                    "{\r\n[BESCHREIBUNG]=Br\xFC" "cke\r\n"
                    "[BEDINGUNG=&5;Start:Schalter]\r\n"
                    "[BEDINGUNG=|45; Player 3 ;TRUE:oder]\r\n"
                    "[AKTION=w12;1;2:wartet]\r\n"
                    "[AKTION=12;1;2:ohne Flagge]\r\n"
                    "[AKTION=x7;:leer]\r\n"
                    "[AKTION=x7;;:leer zwei]\r\n"
                    "[AKTION=x9;dialog player camera X;Dialog Intro;\xC4RGER;FALSE:Vorsilben]\r\n"
                    "[AKTION=x11;5:\xA7 auskommentiert]\r\n"
                    "{ [AKTION=x11;5:in der Klammerzeile]\r\n"
                    "}\r\n"
                    "[DEACTIVATE]\n"
                    "[BESCHREIBUNG]=aus\n[AKTION=x11;1:fallen weg]\n"
                    "{\n[BESCHREIBUNG]=letzte\n[AKTION=x10:ohne Zeilenende]");
    ASSERT_TRUE(s.loaded);
    EXPECT_EQ(s.engine.GetFileName(), "level.abl");
    EXPECT_EQ(s.engine.GetFileDir(), s.folder.Path() + "/");
    // Only the first block and "letzte" count: the lines after [DEACTIVATE] make no trigger until
    // the next opening brace. The last block is kept although it has neither a newline nor a
    // closing brace.
    ASSERT_EQ(s.engine.GetTriggers().size(), 2u);
    const CTrigger& t = s.Trigger(0);
    EXPECT_EQ(t.m_TriggerName, "Br\xFC" "cke");
    // A trigger goes after its run unless its script says otherwise, and -1 means that no wait is
    // under way.
    EXPECT_TRUE(t.m_bDeleteMe);
    EXPECT_EQ(t.m_TimeoutCountdown, -1);
    ASSERT_EQ(t.m_arrayBedingungen.size(), 2u);
    // The character after the equals sign joins the condition to those before it: & gives false
    // here, | gives true.
    EXPECT_FALSE(t.m_arrayBedingungen[0]->m_ConditionOr);
    EXPECT_EQ(t.m_arrayBedingungen[0]->m_arrayParameter, (std::vector<std::string>{"start"}));
    EXPECT_EQ(t.m_arrayBedingungen[0]->m_strText, "Schalter]") << "all after the first colon";
    EXPECT_TRUE(t.m_arrayBedingungen[1]->m_ConditionOr);
    // Parameters are trimmed and lowered, words such as "Player" are cut off the front, and TRUE
    // becomes 1: " Player 3 " ends up as "3".
    EXPECT_EQ(t.m_arrayBedingungen[1]->m_arrayParameter, (std::vector<std::string>{"3", "1"}));

    struct ActionRow {
        int32_t id;
        bool wait;
        std::vector<std::string> params;
    };
    const ActionRow rows[] = {
        {12, true, {"1", "2"}},
        {2, false, {"1", "2"}}, // the flag character is always taken: "1" here
        {7, false, {"fehlerhafte_parameterliste"}},
        {7, false, {""}},
        {9, false, {"x", "intro", "\xE4rger", "0"}},
    };
    // Five of the seven action lines of the block remain: the one whose remark starts with the
    // \xA7 mark and the one behind the brace on the same line are dropped. In "12;1;2" the 1 is
    // used up as the flag, leaving id 2. "x7;" gets a placeholder parameter, while "x7;;" has one
    // empty parameter.
    ASSERT_EQ(t.m_arrayAktion.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.m_arrayAktion[i]->m_iID, rows[i].id);
        EXPECT_EQ(t.m_arrayAktion[i]->m_DoWait, rows[i].wait);
        EXPECT_EQ(t.m_arrayAktion[i]->m_arrayParameter, rows[i].params);
    }
    EXPECT_EQ(s.Trigger(1).m_TriggerName, "letzte");
    ASSERT_EQ(s.Trigger(1).m_arrayAktion.size(), 1u);
    EXPECT_EQ(s.Trigger(1).m_arrayAktion[0]->m_iID, 10);
}

TEST(TriggerFile, MalformedLinesRefuseTheirTriggerAndMissingFilesFailTheLoad)
{
    const std::pair<const char*, std::string> cases[] = {
        {"action without colon", Block("a", "[AKTION=x11;5]\n")},
        {"condition with nothing after =", Block("a", "[BEDINGUNG=:leer]\n")},
    };
    for (const auto& [name, text] : cases) {
        // The damaged block stands between two sound ones, so the test shows both that reading
        // goes on after it and that what was read before it is kept.
        ScriptFixture s(Block("first", "[AKTION=x10:gut]\n") + text + Block("last", "[AKTION=x10:gut]\n"));
        EXPECT_TRUE(s.loaded) << name;
        ASSERT_EQ(s.engine.GetTriggers().size(), 2u) << name << ": the triggers around the damaged one stay";
        EXPECT_EQ(s.Trigger(0).m_TriggerName, "first") << name;
        EXPECT_EQ(s.Trigger(1).m_TriggerName, "last") << name;
    }
    CTriggerEngine engine(nullptr, 1);
    EXPECT_FALSE(engine.LoadTriggerFile("no/such/level.abl"));
    // Lines before the first trigger are dropped without failing.
    ScriptFixture loose("[AKTION=x11;5]\n" + Block("a", ""));
    // The same kind of line refuses a trigger when it stands inside one; here no trigger is open
    // yet, so it has nothing to refuse.
    EXPECT_TRUE(loose.loaded);
}

TEST(TriggerEngine, APassRunsTheLastTriggerFirstAndKeepsOrDeletesThem)
{
    // The last block runs first: "b" is set before "a" tests it, and "once" goes after its run.
    ScriptFixture s(Block("keeper", "[BEDINGUNG=&5;b:b gesetzt]\n[AKTION=x361;n;1:zaehlt]\n[AKTION=x10:bleibt]\n") +
                    Block("once", "[AKTION=x12;b:setzt b]\n"));
    EXPECT_EQ(s.engine.Tick(50), 1);
    // Already 1 after the first pass, because "once" stands last in the file and has set b before
    // "keeper" tests it. With the visiting order reversed, the count would start one pass later.
    EXPECT_EQ(s.Var("n"), 1);
    EXPECT_EQ(s.engine.Tick(50), 1);
    EXPECT_EQ(s.Var("n"), 2);
    ASSERT_EQ(s.engine.GetTriggers().size(), 1u);
    EXPECT_EQ(s.Trigger(0).m_TriggerName, "keeper");
    // Action 10 clears the flag for the current run only. The flag is true again afterwards, so a
    // trigger stays for good only by running action 10 every time, as "keeper" does.
    EXPECT_TRUE(s.Trigger(0).m_bDeleteMe) << "re-armed for its next run";
    // Paused, nothing runs.
    s.engine.SetKiPaused(true);
    EXPECT_EQ(s.engine.Tick(50), -1);
    EXPECT_EQ(s.Var("n"), 2);
}

TEST(TriggerEngine, ConditionsFoldLeftToRightWithoutPrecedence)
{
    struct Row {
        const char* conditions;
        bool fires;
    };
    // Switch "on" is set, "off" is not: "a OR b AND c" is (a OR b) AND c.
    const Row rows[] = {
        {"", true},
        {"[BEDINGUNG=&5;on:x]\n", true},
        {"[BEDINGUNG=&5;off:x]\n", false},
        {"[BEDINGUNG=&18;off:x]\n", true},
        {"[BEDINGUNG=&5;on:x]\n[BEDINGUNG=|5;off:x]\n[BEDINGUNG=&5;off:x]\n", false},
        {"[BEDINGUNG=&5;off:x]\n[BEDINGUNG=&5;off:x]\n[BEDINGUNG=|5;on:x]\n", true},
        {"[BEDINGUNG=&45;v;7:x]\n", true},
        {"[BEDINGUNG=&46;v;7:x]\n", false},
        {"[BEDINGUNG=&47;v;6:x]\n", true},
        {"[BEDINGUNG=&45;unset;0:x]\n", false},
        {"[BEDINGUNG=&15:x]\n", false},
        {"[BEDINGUNG=&1:x]\n", true},
    };
    // For on, OR off, AND off the fold gives (1 or 0) and 0 = 0; with AND binding tighter it would
    // be 1 or (0 and 0) = 1, so this row tells the two apart. With v at 7, condition 45 holds for
    // 7, 46 does not hold for 7, and 47 holds for 6. A variable never set does not count as 0 for
    // condition 45.
    for (const Row& r : rows) {
        ScriptFixture s(Block("t", std::string(r.conditions) + "[AKTION=x360;fired;1:x]\n"));
        ASSERT_TRUE(s.loaded);
        s.engine.SetVariable("v", 7);
        // Sets the switch "on" by running action 12 from a trigger that is not in the engine's
        // list, so it is there before the pass tests the conditions and the script under test
        // stays at one block.
        CTrigger setter;
        auto set = std::make_unique<CTriggerAction>();
        set->m_iID = 12;
        set->m_arrayParameter = {"on"};
        setter.m_arrayAktion.push_back(std::move(set));
        s.engine.ExecuteActions(&setter, 50);
        s.engine.Tick(50);
        // A trigger that did not fire leaves the variable unset, which Var reports as -12345 and
        // the comparison turns into false.
        EXPECT_EQ(s.Var("fired") == 1, r.fires) << r.conditions;
    }
}

TEST(TriggerEngine, TheCountDownIsSetLoweredAndShownByTheScript)
{
    CGameEngine game;
    ScriptFixture s(Block("start", "[AKTION=x11;2:zwei Sekunden]\n[AKTION=x15:zeigen]\n") +
                        Block("ended", "[BEDINGUNG=&4;0:abgelaufen]\n[AKTION=x16:verstecken]\n[AKTION=x360;done;1:x]\n"),
                    &game, 6);
    EXPECT_EQ(s.engine.GetCountdown(), -1);
    // The fixture owns the engine, so the game's map only gets an entry for id 6 that holds no
    // engine.
    game.GetTriggerEngineMap()[6] = nullptr;
    s.engine.Tick(50);
    EXPECT_EQ(game.GetCountDownTriggerEngineID(), 6);
    // 2000 - 50: the count-down is lowered after the triggers of a pass have run. For the same
    // reason a trigger sees the value 0 one pass after it was reached.
    EXPECT_EQ(s.engine.GetCountdown(), 1950) << "lowered in the pass that set it";
    int32_t passes = 1;
    // The limit of 100 passes makes a count-down that never ends fail the test instead of hanging
    // it.
    while (s.Var("done") != 1 && passes < 100) {
        s.engine.Tick(50);
        ++passes;
    }
    // 2000 ms reach 0 in the 40th pass; the 41st sees it run out.
    EXPECT_EQ(passes, 41);
    EXPECT_EQ(s.engine.GetCountdown(), 0);
    // Action 16 sets the shown engine back to 0, which stands for no count-down on display.
    EXPECT_EQ(game.GetCountDownTriggerEngineID(), 0);
}

TEST(TriggerEngine, TheGameShowsTheChosenScriptsCountDownInSeconds)
{
    CGameEngine game;
    ScratchFolder folder("trigger_engine_game");
    ASSERT_TRUE(folder.Write("clock.abl", Block("clock", "[AKTION=x11;90:anderthalb Minuten]\n[AKTION=x15:zeigen]\n")));
    ASSERT_TRUE(game.AddFlowControl(folder.File("clock.abl")));
    game.TickTriggerEngines(50);
    EXPECT_EQ(game.GetCountDownTriggerEngineID(), 1);
    // 90 seconds less one pass leave 89950 ms, shown as 89 whole seconds: the rest is cut off, not
    // rounded up. 89 = 1 * 60 + 29 gives the clock text.
    EXPECT_EQ(game.GetCountDown(), 89);
    const auto clocks = game.GetCountDownClocks(1280, 1024);
    ASSERT_EQ(clocks.size(), 1u);
    EXPECT_EQ(clocks[0].text, "1:29");
}

TEST(TriggerEngine, WaitsHoldTheTriggerThenGoOnWithTheNextAction)
{
    // A wait of 600 ms under 50 ms passes: skipped 11 times, the next action in the 12th pass.
    ScriptFixture s(Block("w", "[AKTION=x360;step;1:x]\n[AKTION=x40;600:warten]\n[AKTION=x360;step;2:x]\n"));
    s.engine.Tick(50);
    EXPECT_EQ(s.Var("step"), 1);
    // The trigger stays marked as running between passes, so the next pass goes on at its current
    // action instead of starting again with the first.
    EXPECT_TRUE(s.Trigger(0).m_IsRunning);
    for (int i = 0; i < 11; ++i)
        s.engine.Tick(50);
    EXPECT_EQ(s.Var("step"), 1);
    // After 11 more passes 600 - 11 * 50 = 50 ms are left; this pass uses them up and carries out
    // the next action at once, not one pass later.
    s.engine.Tick(50);
    EXPECT_EQ(s.Var("step"), 2);
    // The trigger goes only once its last action is done; the wait in between does not count as
    // the end of its run.
    EXPECT_TRUE(s.engine.GetTriggers().empty());

    // A wait without time never ends.
    ScriptFixture forever(Block("w", "[AKTION=x40;-1:ewig]\n[AKTION=x360;after;1:x]\n"));
    for (int i = 0; i < 50; ++i)
        forever.engine.Tick(50);
    EXPECT_EQ(forever.Var("after"), -12345);
    EXPECT_EQ(forever.engine.GetTriggers().size(), 1u);
}

TEST(TriggerEngine, TimersAndVariables)
{
    // There is no action 10 in this block, so it runs in the first pass only and later passes
    // change nothing but the timer.
    ScriptFixture s(Block("t", "[AKTION=x25;t;120:setzen]\n[AKTION=x361;plus;5:x]\n[AKTION=x362;minus;5:x]\n"
                               "[AKTION=x360;v;2147483647:x]\n[AKTION=x361;v;1:x]\n[AKTION=x369;zero;0:x]\n"
                               "[AKTION=x364;50;absent:x]\n[AKTION=x360;a;6:x]\n[AKTION=x512;a;absent:x]\n"));
    // Timers are lowered at a pass's start: 120, 70, 20, then 0 for good.
    for (int32_t expected : {120, 70, 20, 0, 0}) {
        s.engine.Tick(50);
        // The first pass shows the full 120 because timers are lowered before the triggers run. 20
        // - 50 stops at 0 instead of going negative.
        EXPECT_EQ(s.engine.GetActionTimers().at("t"), expected);
    }
    EXPECT_EQ(s.Var("plus"), 5);
    EXPECT_EQ(s.Var("minus"), 5) << "an unset variable takes +p1";
    EXPECT_EQ(s.Var("v"), INT32_MIN) << "32-bit wrap-around";
    EXPECT_EQ(s.Var("zero"), 0);
    // The actions that take "absent" as their source must not create it, and a keeps its 6.
    EXPECT_EQ(s.Var("absent"), -12345);
    EXPECT_EQ(s.Var("a"), 6);
}

TEST(TriggerEngine, AScriptMidWaitLoadsBackTheSame)
{
    ScriptFixture s(Block("w", "[AKTION=x12;s:x]\n[AKTION=x11;30:x]\n[AKTION=x40;1000:x]\n[AKTION=x360;v;3:x]\n"));
    s.engine.SetVariable("k", 4);
    // One pass sets the switch, starts the count-down (30000 - 50 = 29950) and stops in the wait,
    // so the saved text holds a trigger halfway through its actions.
    s.engine.Tick(50);
    const std::string text = SaveArchiveText([&](CTextArchive& a) { s.engine.Serialize(a); });
    // Built with id 0 so that the 1 checked below can only come from the saved text.
    CTriggerEngine loaded(nullptr, 0);
    ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& a) { loaded.Serialize(a); }));
    EXPECT_EQ(loaded.GetEngineID(), 1);
    EXPECT_EQ(loaded.GetCountdown(), 29950);
    EXPECT_TRUE(loaded.HasSwitch("s"));
    ASSERT_EQ(loaded.GetTriggers().size(), 1u);
    EXPECT_TRUE(loaded.GetTriggers()[0]->m_IsRunning);
    EXPECT_EQ(SaveArchiveText([&](CTextArchive& a) { loaded.Serialize(a); }), text);
    // 20 passes of 50 ms cover the whole wait of 1000 ms; the restored trigger must then go on
    // behind the wait and set v without running its earlier actions again.
    for (int i = 0; i < 20; ++i)
        loaded.Tick(50);
    int32_t v = 0;
    EXPECT_TRUE(loaded.GetVariable("v", v));
    EXPECT_EQ(v, 3);
}
