// The developer console: its line ring and view, keys and history, "cd" and completion,
// bindings, scripts (a level's refused commands), log filters and the open/close animation.
#include "input/Console.h"

#include "input/CommandGroup.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Each command prints what it was called with; "run" starts a script through the console.
class ScriptedGroup : public CCommandGroup {
public:
    // The ids that Execute() switches on follow the order of the AddCommand calls: say is 0, run
    // 1, dir 2 and status 3. AddParam belongs to the command added just before it, so a new
    // command goes at the end or the switch must be renumbered.
    ScriptedGroup(const std::string& name, CConsole* console, std::vector<std::string>* calls)
        : CCommandGroup(name), m_Console(console), m_Calls(calls)
    {
        AddCommand("say", 1);
        AddParam("text", PARAM_STRING);
        AddCommand("run", 1);
        AddParam("file", PARAM_STRING);
        AddCommand("dir", 0);
        AddCommand("status", 0);
    }

protected:
    std::string Execute(int32_t id) override
    {
        std::string text;
        // Only say and run have a string parameter. For the others the getter finds none and the
        // text stays empty.
        GetStringParam(0, text);
        switch (id) {
        case 0:
            // The group name in front tells which group answered. The root has no name and gives
            // ":x", while the group made as "KI" reports itself in lower case and gives "ki:x".
            m_Calls->push_back(GetName() + ":" + text);
            return "said " + text;
        case 1:
            // This calls back into the console while it is still running the line that brought us
            // here, which is how the script tests nest one file in another.
            m_Console->ExecuteScript(text);
            return std::string();
        case 2:
            m_Calls->push_back("dir");
            return std::string();
        default:
            // The trailing line feed must not produce a third, empty row: the paging test expects
            // "two" and "lines" as the last two rows.
            return "two\nlines\n";
        }
    }

private:
    // Neither pointer is owned. The fixture declares its root group after the console and the call
    // list, so the groups are destroyed before what they point to.
    CConsole* m_Console;
    std::vector<std::string>* m_Calls;
};

CKeyChord Key(uint32_t code, uint16_t character = 0)
{
    CKeyChord chord(code);
    chord.SetChar(character);
    return chord;
}

class ConsoleTest : public ::testing::Test {
protected:
    // Builds a root with one sub-group "KI", both with the same four commands, so a test can tell
    // from the recorded name where a line ran. The ten rows are the indexes 0 to 9 of Rows(), with
    // the newest line at 9.
    void SetUp() override
    {
        m_Console.Init(640, 12 * 11);  // ten rows
        m_Root = std::make_unique<ScriptedGroup>("", &m_Console, &m_Calls);
        m_Root->AddSubGroup(std::make_unique<ScriptedGroup>("KI", &m_Console, &m_Calls));
        // The console gets a plain pointer; m_Root remains the owner.
        m_Console.SetRootGroup(m_Root.get());
    }
    // The stop flag is set through a free function and not through the console object, so it would
    // outlive the fixture. Two tests leave it set, and without this reset the next test's scripts
    // would be held.
    void TearDown() override
    {
        m_Console.Hide(false);
        SetConsoleScriptStopped(false);
    }
    // Each character is sent under the same key code 'A'. The input line must therefore be built
    // from the chord's character and not from its code.
    void Type(const std::string& text)
    {
        for (char c : text)
            m_Console.OnKey(&(m_Chord = Key('A', static_cast<uint16_t>(c))));
    }
    // OnKey takes an address, so the chord is stored in a member first. Keys that write nothing,
    // such as Page Up (33), pass character 0.
    void Press(uint32_t code, uint16_t character = 0) { m_Console.OnKey(&(m_Chord = Key(code, character))); }
    void Enter() { Press(13, 13); }
    std::vector<std::string> Rows() { return m_Console.GetVisibleRows(); }

    CKeyChord m_Chord;
    CConsole m_Console;
    std::vector<std::string> m_Calls;
    std::unique_ptr<CCommandGroup> m_Root;
};

TEST_F(ConsoleTest, TheRingKeepsTheNewest1022LinesAndTheLogFileWritesThemOldestFirst)
{
    ScratchFolder folder("console_ring");
    ScopedWorkingFolder in(folder.Absolute());
    for (int i = 0; i < 1100; ++i)
        m_Console.AddLine("line " + std::to_string(i));
    // Of 1024 slots, the one to write next and the marker before the oldest show nothing.
    EXPECT_EQ(m_Console.GetStoredLineCount(), 1022);
    EXPECT_EQ(Rows().back(), "line 1099");
    ASSERT_TRUE(m_Console.WriteLogFile("out.log"));
    std::ifstream file("savegame/out.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 1022u);
    EXPECT_EQ(lines.front(), "line 78");
    EXPECT_EQ(lines.back(), "line 1099");
    // Two lines per text with line feeds; an empty text adds none.
    m_Console.AddText("a\nb\n");
    m_Console.AddText("");
    // "a" and "b" fill the last two rows. Had the final line feed or the empty text added a line,
    // both would have moved up.
    EXPECT_EQ(Rows()[8], "a");
    EXPECT_EQ(Rows()[9], "b");
}

TEST_F(ConsoleTest, TheLogFileGoesToItsOwnFolderAndReplacesNoFileOfTheGame)
{
    ScratchFolder folder("console_logname");
    ScopedWorkingFolder in(folder.Absolute());
    m_Console.AddLine("logged");
    struct Case {
        const char* name;
        const char* written; // under the run folder; null when refused
    };
    // A name is accepted when it has no folder part, something before the dot, and the extension
    // txt or log in either case. The accepted names stand first on purpose of order: log lines can
    // reach the console while a capture is alive, so a warning from a refused name could end up in
    // a file written later.
    const Case cases[] = {
        {"console.txt", "savegame/console.txt"}, {"Answers.LOG", "savegame/Answers.LOG"},
        {"profiles.ini", nullptr},               {"Engine.ini", nullptr},
        {"Console.ini", nullptr},                {"quick.sav", nullptr},
        {"../outside.log", nullptr},             {"a/b.txt", nullptr},
        {".txt", nullptr},                       {"log", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing is planted outside the scratch folder.
        const bool planted = std::string(c.name).find("..") == std::string::npos;
        if (planted) {
            // The same name is planted in both folders, so the checks below can tell a write to
            // the wrong folder from a write to the right one.
            folder.Write(std::string("savegame/") + c.name, "kept");
            folder.Write(c.name, "kept");
        }
        // A new capture for each name, so that the count of one warning belongs to this name
        // alone.
        LogCapture log;
        EXPECT_EQ(m_Console.WriteLogFile(c.name), c.written != nullptr);
        if (c.written) {
            // The planted "kept" is gone and only the console's line is there: an existing log
            // file is overwritten, not appended to.
            EXPECT_EQ(folder.Read(c.written), "logged\n");
            EXPECT_EQ(folder.Read(c.name), "kept") << "the run folder keeps its file";
        } else {
            EXPECT_EQ(log.Count(LOG_WARNING), 1u);
            if (planted) {
                EXPECT_EQ(folder.Read(c.name), "kept");
                EXPECT_EQ(folder.Read(std::string("savegame/") + c.name), "kept");
            }
        }
    }
}

TEST_F(ConsoleTest, PageUpStopsAtTheOldestLineAndAViewMovedBackStaysPut)
{
    m_Console.Show(false);
    for (int i = 0; i < 5; ++i)
        m_Console.AddLine("few " + std::to_string(i));
    Press(33);  // fewer lines than rows: nothing moves
    EXPECT_EQ(m_Console.GetScrollOffset(), 0);
    // Lines sit at the bottom of the view. Five lines fill rows 5 to 9 and leave row 0 empty.
    EXPECT_EQ(Rows()[0], "");
    for (int i = 5; i < 14; ++i)
        m_Console.AddLine("few " + std::to_string(i));
    // Ten presses are more than the view can move: the offset stops at stored lines minus rows, 14
    // - 10 = 4.
    for (int i = 0; i < 10; ++i)
        Press(33);
    EXPECT_EQ(m_Console.GetScrollOffset(), 4);  // 14 lines, 10 rows
    EXPECT_EQ(Rows()[0], "few 0");
    m_Console.AddLine("new");
    // With the view moved back, a new line raises the offset by one as well, from 4 to 5. That is
    // what keeps "few 0" in row 0 while output goes on arriving.
    EXPECT_EQ(m_Console.GetScrollOffset(), 5);
    EXPECT_EQ(Rows()[0], "few 0");
    // One press of Page Down moves by a single line, from 5 to 4.
    Press(34);
    EXPECT_EQ(m_Console.GetScrollOffset(), 4);
    Type("status");
    Enter();  // back to the newest lines
    EXPECT_EQ(m_Console.GetScrollOffset(), 0);
    // Enter first echoes the prompt with the typed line and then adds the command's output, so the
    // three newest rows are the echo and the two lines of status.
    EXPECT_EQ(Rows()[7], "/>status");
    EXPECT_EQ(Rows()[8], "two");
    EXPECT_EQ(Rows()[9], "lines");
}

TEST_F(ConsoleTest, HistoryKeysAndEditing)
{
    m_Console.Show(false);
    Press(38);  // Up on an empty history
    EXPECT_EQ(m_Console.GetInputLine(), "/>");
    Type("say(\"x\")");
    // Backspace takes off the closing bracket, which is then typed again. The call runs only if
    // exactly one character was removed.
    Press(8);
    Type(")");
    Enter();
    Type("status");
    Enter();
    // status records nothing, so the one entry comes from say, run in the unnamed root.
    ASSERT_EQ(m_Calls, std::vector<std::string>{":x"});
    Press(38);
    EXPECT_EQ(m_Console.GetInputLine(), "/>status");
    // The history holds two entries. The second Up reaches the older one and the third stays there
    // instead of wrapping round.
    Press(38);
    Press(38);
    EXPECT_EQ(m_Console.GetInputLine(), "/>say(\"x\")");
    // The first Down returns to "status", the second goes past the newest entry.
    Press(40);
    Press(40);
    EXPECT_EQ(m_Console.GetInputLine(), "/>");  // after the last entry: the prompt alone
    Press(8);
    EXPECT_EQ(m_Console.GetInputLine(), "/>");  // the prompt cannot be erased
}

TEST_F(ConsoleTest, CdMovesThroughTheGroupsAndLinesRunInTheCurrentOne)
{
    struct Case {
        const char* line;
        const char* path;
    };
    // The cases are one walk through the groups: each starts from the path the one before it left,
    // so their order matters. "cd.." in the root stays there, and a group that is not found or
    // written with a trailing slash leaves the path unchanged.
    const Case cases[] = {
        {"cd..", "/"},     {"cd KI", "/ki/"},  {"cd ..", "/"},      {"cd /KI", "/ki/"}, {"CD..", "/"},
        {"cd ki/", "/"},   {"cd nothing", "/"}, {"cd ", "/"},       {"cd ki", "/ki/"},  {"cd /", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The returned text is empty for a failed change of group too, so only the path shows
        // whether it worked.
        EXPECT_EQ(m_Console.ExecuteLine(c.line), "");
        EXPECT_EQ(m_Console.GetCurrentPath(), c.path);
    }
    m_Console.ExecuteLine("cd ki");
    EXPECT_EQ(m_Console.ExecuteLine("say(\"here\")"), "said here");
    // A leading slash runs the line in the root although the current group is still "/ki/". The
    // slash alone, below, calls nothing.
    EXPECT_EQ(m_Console.ExecuteLine("/say(\"root\")"), "said root");
    EXPECT_EQ(m_Console.ExecuteLine("/"), "");
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"ki:here", ":root"}));
}

TEST_F(ConsoleTest, TabCompletesInTheCurrentGroupOrListsTheCandidates)
{
    m_Console.Show(false);
    m_Console.ExecuteLine("cd ki");
    Type("sa");
    Press(9);
    // Only say begins with "sa". It takes a parameter, so the bracket is left open for the
    // argument.
    EXPECT_EQ(m_Console.GetInputLine(), "/ki/>say(");
    m_Console.ExecuteLine("cd /");
    Press(9);  // empty line in the root: everything is listed
    const std::vector<std::string> rows = Rows();
    // Groups are listed before commands, and the commands by name: ki, dir, run, say and status
    // are five lines and fill rows 5 to 9.
    EXPECT_EQ(rows[5], "ki");
    EXPECT_EQ(rows[9], "status()");
}

TEST_F(ConsoleTest, BindingsRunOnTheirChordsAndAnOpenConsoleSwallowsOtherKeys)
{
    EXPECT_EQ(m_Console.Bind("CONTROL A", "say(\"bound\")"),
              "Das Kommando [say(\"bound\")] wurde an Tastenkombination [CONTROL A] gebunden\n");
    // The recorded calls below hold ":again" twice and never ":bound", so the second Bind replaced
    // the first and did not add to it.
    m_Console.Bind("CONTROL A", "say(\"again\")");  // the same chord: replaced
    m_Console.Bind("F5", "status");
    CKeyChord controlA("CONTROL A");
    CKeyChord controlB("CONTROL B");
    CKeyChord b = Key('B', 'b');
    // Closed: only bindings take keys.
    EXPECT_TRUE(m_Console.OnKey(&controlA));
    EXPECT_FALSE(m_Console.OnKey(&b));
    m_Console.Show(false);
    EXPECT_TRUE(m_Console.OnKey(&controlA));
    // Even an open console hands back a control chord that has no binding, whereas the plain 'b'
    // is consumed and typed.
    EXPECT_FALSE(m_Console.OnKey(&controlB));  // passed back to the main control
    EXPECT_TRUE(m_Console.OnKey(&b));
    EXPECT_EQ(m_Console.GetInputLine(), "/>b");
    EXPECT_EQ(m_Calls, (std::vector<std::string>{":again", ":again"}));
    // A stopped script holds the bindings too.
    SetConsoleScriptStopped(true);
    // The chord is still consumed while scripts are stopped, but its command does not run: the
    // number of calls stays at 2.
    EXPECT_TRUE(m_Console.OnKey(&controlA));
    EXPECT_EQ(m_Calls.size(), 2u);
}

TEST_F(ConsoleTest, ScriptsRunNestedScriptsFirstAndALevelScriptIsRefusedItsForbiddenCommands)
{
    ScratchFolder folder("console_scripts");
    ScopedWorkingFolder in(folder.Absolute());
    // The nested file must run at the point of its run line, between "1" and "4". Queueing it
    // behind the rest of outer.ini would give 1, 4, 2, 3.
    ASSERT_TRUE(folder.Write("outer.ini", "say(\"1\")\nrun(\"inner.ini\")\nsay(\"4\")\n"));
    ASSERT_TRUE(folder.Write("inner.ini", "say(\"2\")\nKI/say(\"3\")\n"));
    ASSERT_TRUE(folder.Write("level.ini", "say(\"a\")\ndir\n/net/host(2)\nbind(\"F1\", \"x\")\nrun(\"inner.ini\")\n"));
    ASSERT_TRUE(folder.Write("self.ini", "say(\"s\")\nrun(\"self.ini\")\n"));
    EXPECT_TRUE(m_Console.ExecuteScript("outer.ini"));
    EXPECT_EQ(m_Calls, (std::vector<std::string>{":1", ":2", "ki:3", ":4"}));
    EXPECT_FALSE(m_Console.ExecuteScript("missing.ini"));

    m_Calls.clear();
    LogCapture log;
    // The second argument marks a level script. A refused line is skipped with a warning and the
    // script goes on, so run still starts inner.ini after three refusals.
    EXPECT_TRUE(m_Console.ExecuteScript("level.ini", true));
    EXPECT_EQ(m_Calls, (std::vector<std::string>{":a", ":2", "ki:3"}));
    int refused = 0;
    for (const std::string& line : log.Texts(LOG_WARNING))
        refused += line.find("Levelskript nicht erlaubt") != std::string::npos ? 1 : 0;
    EXPECT_EQ(refused, 3);  // dir, the network and bind

    // A script that starts itself ends instead of running for ever.
    m_Calls.clear();
    EXPECT_TRUE(m_Console.ExecuteScript("self.ini"));
    EXPECT_GT(m_Calls.size(), 1u);
    // The first run records one call and each permitted nesting at most one more, hence the limit
    // plus one.
    EXPECT_LE(m_Calls.size(), static_cast<size_t>(CConsole::MAX_QUEUE_NESTING) + 1);

    // A stopped run goes on with ContinueScript.
    m_Calls.clear();
    SetConsoleScriptStopped(true);
    // A stopped run still reports success: the file was read and its lines wait. ContinueScript
    // alone sets them going, with no call here to clear the flag first.
    EXPECT_TRUE(m_Console.ExecuteScript("inner.ini"));
    EXPECT_TRUE(m_Calls.empty());
    m_Console.ContinueScript();
    EXPECT_EQ(m_Calls, (std::vector<std::string>{":2", "ki:3"}));
}

TEST_F(ConsoleTest, ALevelScriptReachesNoRefusedCommandThroughCdOrAGroupNoOneHas)
{
    // A real "net" group is needed here. Without it the missing call could mean an unknown command
    // instead of a refused one.
    m_Root->AddSubGroup(std::make_unique<ScriptedGroup>("net", &m_Console, &m_Calls));
    ScratchFolder folder("console_level_paths");
    ScopedWorkingFolder in(folder.Absolute());
    // The refusal has to follow where a line really ends up. After "cd net" a bare say belongs to
    // the network group, and "x/dir" reaches the root's dir because a prefix naming no group is
    // dropped. "x/say" lands in the root the same way and is allowed.
    ASSERT_TRUE(folder.Write("level.ini", "cd net\nsay(\"n\")\ncd /\nx/dir\nx/say(\"ok\")\n"));
    LogCapture log;
    EXPECT_TRUE(m_Console.ExecuteScript("level.ini", true));
    EXPECT_EQ(m_Calls, (std::vector<std::string>{":ok"}));
    int refused = 0;
    for (const std::string& line : log.Texts(LOG_WARNING))
        refused += line.find("Levelskript nicht erlaubt") != std::string::npos ? 1 : 0;
    EXPECT_EQ(refused, 2);  // the network's command after cd, and dir behind "x/"

    // Typed or from a developer's script, the same lines run.
    m_Calls.clear();
    // The level script ended with "cd /", so this second run starts from the root again.
    EXPECT_TRUE(m_Console.ExecuteScript("level.ini"));
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"net:n", "dir", ":ok"}));
}

TEST(ConsoleLevelScript, RefusedCommands)
{
    struct Case {
        const char* line;
        bool refused;
    };
    // The command name is compared as a whole and without regard to case, so "directory" passes
    // although it begins with "dir". Arguments are not looked at: say("dir") passes too.
    const Case cases[] = {
        {"dir(\"a\", \"*\")", true}, {"/Exit", true},   {"quit", true},        {"BYE()", true},
        {"bind(\"F1\", \"x\")", true}, {"net/host(2)", true}, {"/NET/connect(\"x\")", true},
        {"writelog(\"profiles.ini\")", true}, {"/WriteLog", true},
        {"say(\"dir\")", false},      {"game/pause", false}, {"directory", false}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(CConsole::IsRefusedInLevelScript(c.line), c.refused);
    }
}

TEST_F(ConsoleTest, LogLinesFollowTheLevelObjectAndPropertyFilters)
{
    LogCapture capture;  // switches the listeners on
    // Only the ten visible rows are searched. Each message needs a mark of its own, and the test
    // must not print so many lines that an expected one scrolls out.
    const auto shows = [&](const std::string& mark) {
        for (const std::string& row : Rows())
            if (row.find(mark) != std::string::npos)
                return true;
        return false;
    };
    Logger().Info("plain info\n");
    Logger().DebugTagged(7, -1, "tagged debug\n");
    // Property 0 is a real tag, unlike -1, which means none. Its lines stay hidden until that
    // property is enabled.
    Logger().DebugTagged(7, 0, "property zero\n");
    EXPECT_TRUE(shows("plain info"));
    EXPECT_TRUE(shows("tagged debug"));
    EXPECT_FALSE(shows("property zero"));
    m_Console.EnablePropertyTraces(0, true);
    Logger().DebugTagged(7, 0, "zero now\n");
    EXPECT_TRUE(shows("zero now"));
    // The mask leaves out the debug level; -1 as the object lets every object through.
    m_Console.SetLogFilter(LOG_ERROR | LOG_WARNING | LOG_INFO, -1);
    Logger().DebugTagged(7, -1, "debug hidden\n");
    EXPECT_FALSE(shows("debug hidden"));
    // With an object chosen, lines that carry no object are hidden as well, not just those of
    // other objects.
    m_Console.SetLogFilter(0xFF, 9);
    Logger().InfoObject(9, "object nine\n");
    Logger().InfoObject(8, "object eight\n");
    Logger().Info("untagged\n");
    EXPECT_TRUE(shows("object nine"));
    EXPECT_FALSE(shows("object eight"));
    EXPECT_FALSE(shows("untagged"));
    m_Console.EnablePropertyTraces(-1, false);  // only untagged property lines
    // The object filter has to be lifted again. With 9 still set, a line of object 7 would be
    // hidden anyway and the check would prove nothing about properties.
    m_Console.SetLogFilter(0xFF, -1);
    Logger().DebugTagged(7, 3, "property three\n");
    EXPECT_FALSE(shows("property three"));
}

TEST_F(ConsoleTest, OpeningFadesInAndClosingNarrowsThenShrinks)
{
    using Corners = std::array<std::pair<float, float>, 4>;
    Corners corners;
    uint32_t colour = 0;
    EXPECT_FALSE(m_Console.GetQuad(0, corners, colour));  // closed
    m_Console.Show(true);
    // Times are passed to GetQuad, so the test steps through the animation from this start value
    // without waiting.
    const uint32_t opened = m_Console.GetStateTime();
    m_Console.Show(true);  // already opening: nothing changes
    EXPECT_EQ(m_Console.GetStateTime(), opened);
    // Half of the 500 units of fading have passed: 0.5 * 153 = 76.5, cut to 76, which is 0x4C in
    // the top byte.
    ASSERT_TRUE(m_Console.GetQuad(opened + 250, corners, colour));
    EXPECT_EQ(colour, 0x4C808080u);  // alpha 250 * 0.002 * 153
    EXPECT_EQ(corners, (Corners{{{0, 0}, {0, 132}, {640, 0}, {640, 132}}}));
    // The query itself moves the state on: asked for a time past 500, it turns opening into open.
    ASSERT_TRUE(m_Console.GetQuad(opened + 501, corners, colour));
    EXPECT_EQ(m_Console.GetState(), CConsole::STATE_OPEN);
    EXPECT_EQ(colour, CConsole::BACKGROUND_COLOUR);

    m_Console.Hide(true);
    const uint32_t closing = m_Console.GetStateTime();
    // Closing has two halves of 500. Halfway through the first, a quarter of the width is gone on
    // each side: 640 / 4 = 160 leaves 160 to 480 at full height.
    ASSERT_TRUE(m_Console.GetQuad(closing + 250, corners, colour));
    EXPECT_EQ(corners, (Corners{{{160, 0}, {160, 132}, {480, 0}, {480, 132}}}));  // narrows
    // Halfway through the second half the width is down to two pixels round the middle, and 132 /
    // 4 = 33 is taken off both top and bottom.
    ASSERT_TRUE(m_Console.GetQuad(closing + 750, corners, colour));
    EXPECT_EQ(corners, (Corners{{{319, 33}, {319, 99}, {321, 33}, {321, 99}}}));  // then shrinks
    EXPECT_FALSE(m_Console.GetQuad(closing + 1001, corners, colour));
    EXPECT_EQ(m_Console.GetState(), CConsole::STATE_CLOSED);
    m_Console.Show(false);
    EXPECT_EQ(m_Console.GetState(), CConsole::STATE_OPEN);
}

}  // namespace
