#pragma once
// The real program started as a player starts it: in a folder of its own (its settings, log
// and savegames land there), under a virtual display when the test has none, and watched
// from outside as a separate process.
#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct RealGameRun {
    std::vector<std::string> args;
    // Frames until the game ends by itself (KORVANTH_FRAME_LIMIT).
    int frameLimit = 60;
    // Environment for the game only; no value: the variable is removed.
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
    // Paced time (KORVANTH_PASS_MS): every pass is this many milliseconds of the game's time,
    // the script's waits counted in it too, and the game never sleeps; the script's passes then
    // mean the same game on a slow, busy machine as on a fast one. 0: the wall clock.
    int passMs = 0;
    // Draws nothing (KORVANTH_GRAPHICS=null): for a run whose test looks at no picture.
    bool nullGraphics = false;
    // Draws only the frames the script takes screenshots of and those an AVI records
    // (KORVANTH_DRAWN=shots), at the window's size; the other passes build the scene and leave
    // out its pixels. For a run whose test looks at no picture but those (not at the game's own
    // screenshots).
    bool onlyScreenshotsDrawn = false;
};
// A pass of paced time as long as one of the frame limiter's 60 a second: the passes of a
// script written for the wall clock mean what they meant on a quick machine.
inline constexpr int kPacedPassMs = 17;
// A run for a test that looks at no picture: drawn by the null device, on paced time, so it
// takes only the passes' work (the scene is still built every pass, the sound still placed).
inline RealGameRun Undrawn(RealGameRun run)
{
    run.passMs = kPacedPassMs;
    run.nullGraphics = true;
    return run;
}
// A pass of paced time as long as a drawn frame of the software renderer at the tests' window
// size: the passes of a script written for the drawn wall clock mean what they meant there.
inline constexpr int kDrawnPassMs = 50;
// A run for a test that looks at no picture but the script's screenshots: only their frames are
// drawn, each whole and at the window's size, on paced time (kDrawnPassMs unless the run sets its
// own pass), so that each screenshot shows the same moment of the game on a slow machine as on a
// quick one.
inline RealGameRun OnlyScreenshotsDrawn(RealGameRun run)
{
    run.onlyScreenshotsDrawn = true;
    if (run.passMs == 0)
        run.passMs = kDrawnPassMs;
    return run;
}

// The program the build made, or the one KORVANTH_PROGRAM names.
std::filesystem::path RealGameProgram();
// Empty when the game can show a window here; otherwise why not (the test then skips).
std::string RealGameCannotShow();
// The demo archive the build made (empty path when it was not built).
std::filesystem::path DemoArchive();

// A real-program test needs the built program and a display; without a display it skips.
#define REQUIRE_REAL_GAME()                                                                         \
    do {                                                                                            \
        ASSERT_TRUE(std::filesystem::exists(RealGameProgram())) << "build the korvanth target first"; \
        if (const std::string cannotShow = RealGameCannotShow(); !cannotShow.empty())               \
            GTEST_SKIP() << cannotShow;                                                             \
    } while (false)
// The same, and the demo archive built.
#define REQUIRE_REAL_GAME_AND_ARCHIVE()                                                             \
    do {                                                                                            \
        REQUIRE_REAL_GAME();                                                                        \
        if (DemoArchive().empty())                                                                  \
            GTEST_SKIP() << "the demo archive is not built";                                        \
    } while (false)
// Links the source tree's data folder into folder, and the built archives unless the test
// writes archives of its own.
void LinkDemoData(const std::filesystem::path& folder, bool withArchives = true);
// The source tree's data linked into folder file by file, leaving out the multiplayer level
// files named in own, which the test writes itself; the other levels are linked whole.
void LinkDemoDataWithoutLevelFiles(const std::filesystem::path& folder, std::initializer_list<std::string> own);
// The source tree's data linked into folder, but the demo level's objects followed by
// extraObjects; the loose level file is newer than the archive's and wins.
void WriteDemoLevelWithObjects(const std::filesystem::path& folder, const std::string& extraObjects);
// The same, and in the level file the text `from` replaced by `to` (a test's own player set-up);
// false when the level no longer holds `from`.
bool WriteDemoLevelWithConfig(const std::filesystem::path& folder, const std::string& from, const std::string& to,
                              const std::string& extraObjects);
// After one of the above: the demo types with the first `from` after `after` (the start when
// empty) replaced by `to`, the other type files still linked; false when the types lack it.
bool WriteDemoTypesReplacing(const std::filesystem::path& folder, const std::string& after, const std::string& from,
                             const std::string& to);
// One level object: type, position on the ground (x, z), turn in degrees, player colour.
std::string LevelObject(int guid, int x, int z, int rot, int colour);

// The first line of an input script for a level: the script holds until the level has started,
// so that its passes count from there however long a loaded machine takes to get there.
inline const std::string kWaitForLevelStart = "0 waitlog 180 Versuche, LevelScript\n";
// Passes after the level's start before a console script begins: the first frames have settled.
constexpr int kGameSettled = 60;
// The frame limit of a run that its script ends: the passes a wait holds count against it too.
constexpr int kRunUntilQuit = 1000000;
// Settings lines for a window of the size the tests' clicks are placed for: a full-screen game
// pauses when another window takes the focus, and CI runs several games on one display.
inline constexpr const char* kWindowedSettings = "SCREEN_FORMAT 1\nSCREEN_XSIZE 800\nSCREEN_YSIZE 600\n";

pid_t StartRealGame(const std::filesystem::path& folder, const RealGameRun& run);
// Exit code (128 + signal when killed by one), or -1 when it did not end in time; it is then
// killed.
int WaitForRealGame(pid_t pid, std::chrono::milliseconds timeout);
bool RealGameRunning(pid_t pid);
// Writes the input script into folder, runs the game with it (KORVANTH_INPUT_SCRIPT) and
// waits: the exit code, or -1 when it hung.
int RunRealGameScript(const std::filesystem::path& folder, const std::string& script, RealGameRun run,
                      std::chrono::milliseconds timeout);
// The text of the log file the game wrote into folder; empty when there is none.
std::string RealGameLog(const std::filesystem::path& folder);
// With the environment variable envName set to a folder, copies the screenshots and logs of
// folder there, each name with prefix before it, so that a person can look at them.
void KeepShotsForALook(const std::filesystem::path& folder, const char* envName, const std::string& prefix = "");
// Script lines that type text as a player does, one key a pass from pass on, Shift held for the
// shifted characters of a US keyboard, then Return; pass ends after the last line.
std::string TypedLine(const std::string& text, int& pass);

// An input script written step by step, each command some passes after the one before, as a
// player would act once the game has shown what it waits for.
class StepScript {
public:
    StepScript& After(int passes, const std::string& command)
    {
        m_Pass += passes;
        m_Text << m_Pass << " " << command << "\n";
        return *this;
    }
    // A line typed into the open console some passes on; the typing takes a pass per key.
    StepScript& Typed(int passes, const std::string& line)
    {
        m_Pass += passes;
        m_Text << TypedLine(line, m_Pass);
        return *this;
    }
    // A line of the developer console: opened with F12, typed, and closed at once (Ctrl+F12
    // closes it without its slide).
    StepScript& Console(const std::string& line)
    {
        After(2, "key F12").Typed(1, line);
        return After(2, "keydown Left Ctrl").After(1, "key F12").After(1, "keyup Left Ctrl");
    }
    int Pass() const { return m_Pass; }
    std::string Text() const { return m_Text.str(); }

private:
    int m_Pass = 0;
    std::ostringstream m_Text;
};

// An input script for the menus, whose pages are laid out in design coordinates (1280 x 1024)
// and scaled to the window; a click may name another window size (after a resolution change).
class MenuInputScript {
public:
    MenuInputScript(int width, int height) : m_Width(width), m_Height(height) {}
    MenuInputScript& At(int pass, const std::string& command)
    {
        m_Text << pass << " " << command << "\n";
        return *this;
    }
    MenuInputScript& Click(int pass, int x, int y) { return Click(pass, x, y, m_Width, m_Height); }
    MenuInputScript& Click(int pass, int x, int y, int width, int height)
    {
        return At(pass, "click left " + std::to_string(x * width / 1280) + " " + std::to_string(y * height / 1024));
    }
    MenuInputScript& Type(int pass, const std::string& letters)
    {
        for (size_t i = 0; i < letters.size(); ++i)
            At(pass + int(i), std::string("key ") + letters[i]);
        return *this;
    }
    std::string Text() const { return m_Text.str(); }

private:
    int m_Width, m_Height;
    std::ostringstream m_Text;
};
