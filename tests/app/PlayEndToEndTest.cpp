// The real program on the demo level, driven as a player would, through injected input: the
// start view is the level's start camera over the west camp on every start (a fresh folder,
// then again with the settings the first run wrote), and keys, the screen edge, the wheel
// and the turn key move the camera; Home resets the view and End flies to the standard offset. KORVANTH_UPDATE_REFERENCES=1 writes a new start picture.
// The log of the running game stamps its lines with the game time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestLabels.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

const std::string kReference = std::string(KORVANTH_TEST_DATA) + "/app/riverford_start.bmp";
// Passes from the level's start until the first sight of the units has lifted the fog: three
// seconds of game time even at the frame limiter's 60 passes a second.
constexpr int kSettledPass = 200;
// Passes of the second start that lift the fog of war through the console.
constexpr int kFogLiftPasses = 30;

double BlackShare(const Picture& p)
{
    size_t black = 0;
    for (size_t i = 0; i < p.rgb.size(); i += 3)
        black += (p.rgb[i] | p.rgb[i + 1] | p.rgb[i + 2]) == 0 ? 1 : 0;
    return p.rgb.empty() ? 1.0 : double(black) / double(p.rgb.size() / 3);
}

class PlayEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_REAL_GAME();
        LinkDemoData(m_Folder.Absolute());
    }
    // The demo level with an input script whose passes count from the level's start; the exit
    // code, -1 when it hung.
    int RunLevel(const std::string& script)
    {
        const RealGameRun run{{"-level", "multiplayer/riverford"}, kRunUntilQuit, {}};
        return RunRealGameScript(m_Folder.Absolute(), kWaitForLevelStart + script, run, std::chrono::seconds(600));
    }
    Picture Shot(const std::string& name) const { return ReadBmp(m_Folder.Absolute() / name); }

    ScratchFolder m_Folder{"play"};
};

// Runs alone. Full screen from the default settings, drawn on the wall clock: on the shared display another
// game's window takes the focus and the full-screen game pauses.
KORVANTH_RUNS_ALONE(PlayEndToEnd, StartViewEveryTimeAndTheCameraFollowsKeysEdgeWheelAndTurn);
TEST_F(PlayEndToEnd, StartViewEveryTimeAndTheCameraFollowsKeysEdgeWheelAndTurn)
{
    const std::string settle = std::to_string(kSettledPass);
    // A fresh folder: the game writes its settings from the defaults.
    ASSERT_EQ(RunLevel(settle + " screenshot first.bmp\n" + settle + " quit\n"), 0);
    ASSERT_TRUE(fs::exists(m_Folder.Absolute() / "Engine.ini"));
    const Picture first = Shot("first.bmp");
    ASSERT_TRUE(first.Ok()) << "no screenshot";

    // Again with the settings the first run wrote, now steered.
    const int p = kSettledPass + kFogLiftPasses;
    std::string script;
    auto at = [&](int pass, const std::string& command) { script += std::to_string(pass) + " " + command + "\n"; };
    at(kSettledPass, "screenshot second.bmp");
    // The moves are judged over ground the camp's people have never seen, which the fog of war
    // shows black: the console's game command lifts it first.
    int typed = kSettledPass + 1;
    at(typed, "key F12");
    typed += 5;
    for (char c : std::string("game/togglefog"))
        at(typed++, std::string("key ") + c);
    at(typed++, "key Return");
    at(typed + 1, "keydown Left Ctrl");
    at(typed + 2, "key F12");
    at(typed + 3, "keyup Left Ctrl");
    EXPECT_LT(typed + 3, p);
    // Few passes each: how far a pass moves the camera follows the machine's frame time.
    at(p + 1, "keydown Right");
    at(p + 5, "keyup Right");
    at(p + 6, "screenshot scrolled.bmp");
    // The wheel flies to its destination in a quarter second and takes no step while it flies.
    at(p + 7, "wheel 1");
    at(p + 30, "screenshot zoomed.bmp");
    at(p + 31, "wheel -1");
    at(p + 51, "wheel -1");
    at(p + 71, "wheel -1");
    at(p + 91, "wheel -1");
    at(p + 111, "screenshot farthest.bmp");
    at(p + 112, "keydown Insert");
    at(p + 118, "keyup Insert");
    at(p + 119, "screenshot turned.bmp");
    at(p + 120, "mousemove 0 300");
    at(p + 126, "mousemove 400 300");
    at(p + 128, "screenshot edge.bmp");
    // Far beyond the map's edge: the look-at point stops at the border.
    at(p + 129, "keydown Up");
    at(p + 329, "keyup Up");
    at(p + 330, "screenshot border.bmp");
    // Home resets the view over the map's middle, whose ground lies above the reset's look-at
    // height: the look-at point glides up onto it in under a second of game time, which takes
    // this many passes even on a fast machine. End flies back to the standard offset after a turn.
    const int glided = p + 331 + 120;
    at(p + 331, "keydown Home");
    at(p + 332, "keyup Home");
    at(glided, "screenshot reset.bmp");
    at(glided + 1, "keydown Insert");
    at(glided + 7, "keyup Insert");
    at(glided + 8, "screenshot reset_turned.bmp");
    at(glided + 9, "keydown End");
    at(glided + 10, "keyup End");
    at(glided + 44, "screenshot restored.bmp");
    at(glided + 45, "quit");
    ASSERT_EQ(RunLevel(script), 0);
    const Picture second = Shot("second.bmp");
    ASSERT_TRUE(second.Ok()) << "no screenshot of the second start";

    if (getenv("KORVANTH_UPDATE_REFERENCES"))
        fs::copy_file(m_Folder.Absolute() / "first.bmp", kReference, fs::copy_options::overwrite_existing);
    const Picture reference = ReadBmp(kReference);
    ASSERT_TRUE(reference.Ok()) << "missing reference " << kReference;
    // The same view every time, whatever llvmpipe's rounding and the units' idle animations do.
    // Beyond the camp lies ground nobody of it has seen, black under the fog of war.
    EXPECT_LT(BlackShare(first), 0.3) << "a black start";
    EXPECT_LT(BlackShare(second), 0.3) << "a black start";
    EXPECT_LT(ChangedShare(first, reference), 0.03);
    EXPECT_LT(ChangedShare(second, reference), 0.03);

    const char* moved[] = {"scrolled.bmp", "zoomed.bmp", "farthest.bmp", "turned.bmp", "edge.bmp"};
    Picture before = second;
    for (const char* name : moved) {
        SCOPED_TRACE(name);
        const Picture after = Shot(name);
        ASSERT_TRUE(after.Ok());
        EXPECT_GT(ChangedShare(before, after), 0.02) << "the camera moved";
        EXPECT_LT(BlackShare(after), 0.5);
        before = after;
    }
    const Picture border = Shot("border.bmp");
    ASSERT_TRUE(border.Ok());
    EXPECT_GT(GroundShare(border), 0.05) << "the camera stayed over the map";

    const Picture reset = Shot("reset.bmp");
    const Picture turned = Shot("reset_turned.bmp");
    const Picture restored = Shot("restored.bmp");
    ASSERT_TRUE(reset.Ok() && turned.Ok() && restored.Ok());
    EXPECT_GT(ChangedShare(border, reset), 0.02) << "Home reset the view";
    EXPECT_GT(GroundShare(reset), 0.05) << "the reset view looks at the map";
    EXPECT_GT(ChangedShare(reset, turned), 0.02) << "the turn key turned";
    EXPECT_GT(ChangedShare(turned, restored), 0.02) << "End flew back";
    EXPECT_LT(ChangedShare(reset, restored), ChangedShare(turned, restored)) << "back at the standard offset";
}

}  // namespace

namespace {

// Mouse look: the middle button held, the mouse moved, the view turns and the pointer is put
// back where the look began; moving it there again turns nothing more, and the view stays
// turned after the button is let go.
// Runs alone. Full screen from the default settings, drawn on the wall clock: on the shared display another
// game's window takes the focus and the full-screen game pauses.
KORVANTH_RUNS_ALONE(PlayEndToEnd, TheHeldMiddleButtonTurnsTheViewWithTheMouse);
TEST_F(PlayEndToEnd, TheHeldMiddleButtonTurnsTheViewWithTheMouse)
{
    const int p = kSettledPass;
    std::string script;
    auto at = [&](int pass, const std::string& command) { script += std::to_string(pass) + " " + command + "\n"; };
    at(p - 2, "mousemove 400 300");
    at(p, "screenshot before.bmp");
    at(p + 1, "buttondown middle 400 300");
    at(p + 3, "mousemove 520 300");
    at(p + 8, "screenshot turned.bmp");
    at(p + 9, "mousemove 400 300");
    at(p + 14, "screenshot back.bmp");
    at(p + 15, "buttonup middle 400 300");
    at(p + 16, "mousemove 420 300");
    at(p + 21, "screenshot released.bmp");
    at(p + 22, "quit");
    ASSERT_EQ(RunLevel(script), 0);
    const Picture before = Shot("before.bmp");
    const Picture turned = Shot("turned.bmp");
    const Picture back = Shot("back.bmp");
    const Picture released = Shot("released.bmp");
    ASSERT_TRUE(before.Ok() && turned.Ok() && back.Ok() && released.Ok());
    EXPECT_GT(ChangedShare(before, turned), 0.05) << "the view turned with the mouse";
    EXPECT_LT(ChangedShare(turned, back), ChangedShare(before, turned) / 2)
        << "the pointer was put back: moving it to the start again turns nothing";
    EXPECT_LT(ChangedShare(back, released), ChangedShare(before, turned) / 2)
        << "a plain move after the button is let go leaves the view";
}

}  // namespace

namespace {

// Seconds of the "[mm:ss:hh]" prefix at the start of line, or -1 when it has none.
double PrefixSeconds(const std::string& line)
{
    int m = 0, s = 0, h = 0;
    if (line.size() < 10 || line[0] != '[' || std::sscanf(line.c_str(), "[%2d:%2d:%2d]", &m, &s, &h) != 3)
        return -1.0;
    return m * 60.0 + s + h / 100.0;
}

// The log of a running game: each line after the level's start carries the game time, which
// grows with the game and never runs ahead of the clock on the wall; the per-tick debug lines
// (the worker pools') are written only at the log level that asks for them.
TEST(PlayLogEndToEnd, LinesCarryTheGameTimeAndDebugLinesOnlyWhenAskedFor)
{
    REQUIRE_REAL_GAME();
    struct Row {
        int logLevel;
        bool debugLines;
    };
    for (const Row row : {Row{1, false}, Row{3, true}}) {
        SCOPED_TRACE("LOG_FILE " + std::to_string(row.logLevel));
        ScratchFolder folder("play_log");
        folder.Write("Engine.ini", "INITFILE V1.0\nLOG_FILE " + std::to_string(row.logLevel) + "\n" + kWindowedSettings);
        LinkDemoData(folder.Absolute());
        const auto started = std::chrono::steady_clock::now();
        // The wall clock: the log's game times are checked against it.
        RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
        run.passMs = 0;
        ASSERT_EQ(RunRealGameScript(folder.Absolute(), kWaitForLevelStart + "300 quit\n", run, std::chrono::seconds(600)), 0);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const std::string log = RealGameLog(folder.Absolute());
        const size_t levelStart = log.find("Versuche, LevelScript");
        ASSERT_NE(levelStart, std::string::npos) << log;

        std::istringstream lines(log.substr(log.rfind('\n', levelStart) + 1));
        double last = 0.0;
        int stamped = 0, debug = 0, pools = 0;
        for (std::string line; std::getline(lines, line);) {
            const double t = PrefixSeconds(line);
            if (t < 0.0)
                continue;
            ++stamped;
            EXPECT_GE(t, last) << line;
            last = std::max(last, t);
            debug += line.find("] DEBUG  :") != std::string::npos ? 1 : 0;
            pools += line.find("waitingWorkers") != std::string::npos ? 1 : 0;
        }
        EXPECT_GT(stamped, 0);
        // 300 passes of the game: some of its time, never twice the time it ran (a tick
        // counter shown as seconds would be ten times it).
        EXPECT_GT(last, 0.5);
        EXPECT_LT(last, 2.0 * wall);
        if (row.debugLines) {
            EXPECT_GT(debug, 0);
            EXPECT_GT(pools, 0) << "the worker pools' lines";
        } else {
            EXPECT_EQ(debug, 0);
            EXPECT_EQ(pools, 0);
        }
    }
}

}  // namespace
