/*
 * Plays the built game as a child process in a folder prepared by the test. The folder is first
 * filled with links to the source tree's data, or with changed copies of a level or of
 * property.ini. StartRealGame then forks and sets up the child's environment, and WaitForRealGame
 * polls for its end; RunRealGameScript joins the two around an input script. The log and the
 * pictures are afterwards picked up from the same folder.
 */
#include "support/RealGame.h"
#include "support/FileBytes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include "support/TestPaths.h"

namespace fs = std::filesystem;

fs::path RealGameProgram()
{
    // CI plays these tests with the optimised build's program (KORVANTH_PROGRAM): under the
    // sanitizers it took twice the processor time; everywhere else each build plays its own.
    if (const char* chosen = std::getenv("KORVANTH_PROGRAM"); chosen && *chosen)
        return chosen;
    return fs::path(KORVANTH_BINARY_DIR) / "korvanth";
}

static bool HasDisplay()
{
    const char* display = getenv("DISPLAY");
    return display && *display;
}

// An empty text means the game can be shown; otherwise it is the reason. Without a display the
// game needs xvfb-run, which StartRealGame then puts in front of it.
std::string RealGameCannotShow()
{
    if (!HasDisplay() && system("command -v xvfb-run >/dev/null 2>&1") != 0)
        return "no display and no xvfb-run";
    return std::string();
}

fs::path DemoArchive()
{
    // The path is empty when the archive has not been built, so callers can test for that.
    const fs::path archive = fs::path(KORVANTH_BINARY_DIR) / "data" / "kvt0.qma";
    return fs::exists(archive) ? archive : fs::path();
}

// The folder must not hold a data entry yet, as creating the link over one throws.
void LinkDemoData(const fs::path& folder, bool withArchives)
{
    fs::create_directory_symlink(fs::path(KORVANTH_SOURCE_DIR) / "data", folder / "data");
    const fs::path built = fs::path(KORVANTH_BINARY_DIR) / "data";
    if (!withArchives || !fs::is_directory(built))
        return;
    for (const auto& entry : fs::directory_iterator(built))
        if (entry.path().extension() == ".qma")
            fs::create_symlink(entry.path(), folder / entry.path().filename());
}

// Builds real data, levels and multiplayer folders and links their entries one by one, because a
// file written below a linked folder would land in the source tree. The names in own are left out
// of multiplayer, free for the test to write.
void LinkDemoDataWithoutLevelFiles(const fs::path& folder, std::initializer_list<std::string> own)
{
    const fs::path source = fs::path(KORVANTH_SOURCE_DIR) / "data";
    // Removes only the link LinkDemoData made, not the data it points to; a filled real folder
    // makes this throw.
    fs::remove(folder / "data");
    fs::create_directory(folder / "data");
    for (const auto& entry : fs::directory_iterator(source))
        if (entry.path().filename() != "levels")
            fs::create_symlink(entry.path(), folder / "data" / entry.path().filename());
    const fs::path levels = folder / "data" / "levels";
    fs::create_directories(levels / "multiplayer");
    for (const auto& entry : fs::directory_iterator(source / "levels"))
        if (entry.path().filename() != "multiplayer")
            fs::create_symlink(entry.path(), levels / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(source / "levels" / "multiplayer"))
        if (std::find(own.begin(), own.end(), entry.path().filename().string()) == own.end())
            fs::create_symlink(entry.path(), levels / "multiplayer" / entry.path().filename());
}

// Leaves riverford as the only multiplayer level. Its .lvl and .prj stay links, while the .wld is
// written as a new file with extraObjects, such as LevelObject texts, after the original content.
void WriteDemoLevelWithObjects(const fs::path& folder, const std::string& extraObjects)
{
    const fs::path source = fs::path(KORVANTH_SOURCE_DIR) / "data";
    fs::remove(folder / "data");
    fs::create_directory(folder / "data");
    for (const auto& entry : fs::directory_iterator(source))
        if (entry.path().filename() != "levels")
            fs::create_symlink(entry.path(), folder / "data" / entry.path().filename());
    const fs::path levels = folder / "data" / "levels" / "multiplayer";
    fs::create_directories(levels);
    for (const char* name : {"riverford.lvl", "riverford.prj"})
        fs::create_symlink(source / "levels" / "multiplayer" / name, levels / name);
    std::ifstream in(source / "levels" / "multiplayer" / "riverford.wld", std::ios::binary);
    const std::string wld((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(levels / "riverford.wld", std::ios::binary) << wld << extraObjects;
}

// Replaces the first occurrence of from in the level's .lvl. When from is not found it returns
// false, and the level stays in place with the extra objects but its settings unchanged.
bool WriteDemoLevelWithConfig(const fs::path& folder, const std::string& from, const std::string& to,
                              const std::string& extraObjects)
{
    WriteDemoLevelWithObjects(folder, extraObjects);
    const fs::path lvlPath = folder / "data" / "levels" / "multiplayer" / "riverford.lvl";
    std::ifstream in(fs::path(KORVANTH_SOURCE_DIR) / "data" / "levels" / "multiplayer" / "riverford.lvl", std::ios::binary);
    std::string lvl((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = lvl.find(from);
    if (at == std::string::npos)
        return false;
    lvl.replace(at, from.size(), to);
    // The link has to go first: writing through it would overwrite the source tree's
    // riverford.lvl.
    fs::remove(lvlPath);
    std::ofstream(lvlPath, std::ios::binary) << lvl;
    return true;
}

// Needs folder/data to be a real folder with gifcon linked inside it, as the level writers above
// leave it. On false, gifcon has been rebuilt without a property.ini.
bool WriteDemoTypesReplacing(const fs::path& folder, const std::string& after, const std::string& from,
                             const std::string& to)
{
    const fs::path source = fs::path(KORVANTH_SOURCE_DIR) / "data" / "gifcon";
    const fs::path gifcon = folder / "data" / "gifcon";
    fs::remove(gifcon);
    fs::create_directory(gifcon);
    for (const auto& entry : fs::directory_iterator(source))
        if (entry.path().filename() != "property.ini")
            fs::create_symlink(entry.path(), gifcon / entry.path().filename());
    std::ifstream in(source / "property.ini", std::ios::binary);
    std::string types((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The search for from starts where after begins, so a value that many types share can be
    // changed in one type alone. A missing after passes npos on and ends in the same false as a
    // missing from.
    const size_t start = after.empty() ? 0 : types.find(after);
    const size_t at = start == std::string::npos ? start : types.find(from, start);
    if (at == std::string::npos)
        return false;
    types.replace(at, from.size(), to);
    std::ofstream(gifcon / "property.ini", std::ios::binary) << types;
    return true;
}

std::string LevelObject(int guid, int x, int z, int rot, int colour)
{
    // Level files give the turn in radians.
    const double radians = rot * 3.14159265358979323846 / 180.0;
    char text[160];
    // A rot of 90 is written as 1.5708. The height is fixed at 560.0, and x and z are whole
    // numbers with .0 added.
    std::snprintf(text, sizeof text, "[OBJECT]\n{\nOBJ_GUID %d\nOBJ_POSITION %d.0 560.0 %d.0\nOBJ_YROT %.4f\nOBJ_COLOR %d\n}\n",
                  guid, x, z, radians, colour);
    return text;
}

// Returns the child's pid to the test at once, or -1 when the fork fails; the child never returns
// from here. All setenv calls come after the fork, so the test's own environment stays as it was.
pid_t StartRealGame(const fs::path& folder, const RealGameRun& run)
{
    const bool ownDisplay = HasDisplay();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // _exit skips the exit handlers and stream buffers copied from the test process. Code 120
    // means the folder could not be entered, 121 below that the program could not be started.
    if (chdir(folder.c_str()) != 0)
        _exit(120);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    setenv("KORVANTH_FRAME_LIMIT", std::to_string(run.frameLimit).c_str(), 1);
    // In a sanitizer build the system libraries under the window layer (D-Bus) keep memory to
    // the end of the process; heap errors still end the game, and the program's own leaks are
    // checked by the in-process tests.
    const std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
    setenv("ASAN_OPTIONS", (asan.empty() ? "detect_leaks=0" : asan + ":detect_leaks=0").c_str(), 1);
    if (run.passMs > 0)
        setenv("KORVANTH_PASS_MS", std::to_string(run.passMs).c_str(), 1);
    if (run.nullGraphics)
        setenv("KORVANTH_GRAPHICS", "null", 1);
    if (run.onlyScreenshotsDrawn)
        setenv("KORVANTH_DRAWN", "shots", 1);
    // Applied last, so a test's entries override the settings above; an entry without a value
    // removes the variable.
    for (const auto& [name, value] : run.env) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    std::vector<std::string> argv;
    // With -a, xvfb-run picks a free display number, so tests can run side by side. The pid is
    // then that of xvfb-run, which hands on the game's exit code.
    if (!ownDisplay)
        argv = {"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"};
    argv.push_back(RealGameProgram().string());
    argv.insert(argv.end(), run.args.begin(), run.args.end());
    std::vector<char*> raw;
    // These pointers lead into the strings of argv, so argv must not change before execvp.
    for (std::string& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    execvp(raw[0], raw.data());
    _exit(121);
}

// Gives the exit code, 128 plus the signal number when a signal ended the process (139 for
// SIGSEGV, 11), or -1 when the time ran out.
int WaitForRealGame(pid_t pid, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    // Collects the killed child so that it does not stay behind as a zombie.
    waitpid(pid, nullptr, 0);
    return -1;
}

int RunRealGameScript(const fs::path& folder, const std::string& script, RealGameRun run,
                      std::chrono::milliseconds timeout)
{
    const fs::path file = folder / "input.txt";
    {
        // The stream is closed, and the script so fully written, before the game starts. run is a
        // copy, so the entry added below does not reach the caller's.
        std::ofstream(file) << script;
    }
    run.env.emplace_back("KORVANTH_INPUT_SCRIPT", file.string());
    return WaitForRealGame(StartRealGame(folder, run), timeout);
}

// Once the process has ended, this call itself collects the exit status, so a later
// WaitForRealGame can no longer report it.
bool RealGameRunning(pid_t pid)
{
    return waitpid(pid, nullptr, WNOHANG) == 0;
}

// Reads the first .log file the directory listing gives, in no set order, so the folder should
// hold just one. Without any the text is empty.
std::string RealGameLog(const fs::path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".log") {
            return ReadWholeFile(entry.path());
        }
    return std::string();
}

// Does nothing unless the variable envName names a folder. The prefix keeps equal file names from
// different tests apart, and a repeated run replaces its earlier copies.
void KeepShotsForALook(const fs::path& folder, const char* envName, const std::string& prefix)
{
    const char* keep = getenv(envName);
    if (!keep)
        return;
    // A folder named for the look need not exist yet.
    std::error_code error;
    fs::create_directories(keep, error);
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".bmp" || entry.path().extension() == ".log")
            fs::copy_file(entry.path(), fs::path(keep) / (prefix + entry.path().filename().string()),
                          fs::copy_options::overwrite_existing);
}

// Writes one script line per pass and leaves pass one beyond the last. From pass 10 the text "a?"
// gives key a at 10, Left Shift down at 11, key / at 12, Left Shift up at 13 and Return at 14, and
// pass ends as 15.
std::string TypedLine(const std::string& text, int& pass)
{
    // Both tables follow the US keyboard and must stay aligned: the sign at an index of kShifted
    // is typed with the key at the same index of kPlain, as ? and / at 19.
    static const char kPlain[] = "1234567890-=[]\\;',./`";
    static const char kShifted[] = "!@#$%^&*()_+{}|:\"<>?~";
    std::string script;
    auto line = [&](const std::string& what) { script += std::to_string(pass++) + " " + what + "\n"; };
    for (char c : text) {
        // strchr also finds the closing zero of the table, so the test of c keeps a zero character
        // in the text from counting as shifted.
        if (const char* shifted = std::strchr(kShifted, c); shifted && c) {
            line("keydown Left Shift");
            line(std::string("key ") + kPlain[shifted - kShifted]);
            line("keyup Left Shift");
        } else {
            line(std::string("key ") + c);
        }
    }
    line("key Return");
    return script;
}
