// The real program on the demo level with sound: it says once whether a sound device opened,
// plays the nation's music when one did, and runs its frames to the end either way.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

const char* const SOUND_GAME = KORVANTH_BINARY_DIR "/korvanth";

// The game in a folder of its own, with the audio back end named (empty: the default).
pid_t StartSoundGame(const std::string& folder, const std::string& audio)
{
    const bool ownDisplay = getenv("DISPLAY") && *getenv("DISPLAY");
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (chdir(folder.c_str()) != 0)
        _exit(120);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    setenv("KORVANTH_FRAME_LIMIT", "60", 1);
    if (audio.empty())
        unsetenv("KORVANTH_AUDIO");
    else
        setenv("KORVANTH_AUDIO", audio.c_str(), 1);
    std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
    setenv("ASAN_OPTIONS", (asan.empty() ? "detect_leaks=0" : asan + ":detect_leaks=0").c_str(), 1);
    std::vector<std::string> argv;
    if (!ownDisplay)
        argv = {"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"};
    argv.insert(argv.end(), {SOUND_GAME, "-level", "multiplayer/riverford"});
    std::vector<char*> raw;
    for (std::string& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    execvp(raw[0], raw.data());
    _exit(121);
}

int WaitForSoundGame(pid_t pid, std::chrono::seconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

std::string SoundGameLog(const ScratchFolder& folder)
{
    for (const auto& entry : fs::directory_iterator(folder.Absolute()))
        if (entry.path().extension() == ".log")
            return folder.Read(entry.path().filename().string());
    return std::string();
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

}  // namespace

TEST(SoundEndToEnd, TheGameSaysOnceWhetherItHasSoundAndPlaysOnEitherWay)
{
    ASSERT_TRUE(fs::exists(SOUND_GAME)) << "build the korvanth target first";
    const bool display = getenv("DISPLAY") && *getenv("DISPLAY");
    if (!display && system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no display and no xvfb-run";
    const fs::path archive = fs::path(KORVANTH_BINARY_DIR) / "data" / "kvt0.qma";
    if (!fs::exists(archive))
        GTEST_SKIP() << "the demo archive is not built";
    // The log file holds UTF-8.
    const std::string opened = "Soundausgabe ge\xC3\xB6" "ffnet";
    const std::string missing = "Kein Soundger\xC3\xA4t";
    struct Row {
        const char* audio;
        bool surelyOpens;
    } rows[] = {{"null", true}, {"", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string("KORVANTH_AUDIO=") + r.audio);
        ScratchFolder folder(std::string("sound_e2e_") + (*r.audio ? r.audio : "default"));
        fs::create_directory_symlink(fs::path(KORVANTH_SOURCE_DIR) / "data", folder.Absolute() / "data");
        fs::create_symlink(archive, folder.Absolute() / "kvt0.qma");
        folder.Write("Engine.ini", "LOG_FILE 1\nSCREEN_FORMAT 1\nSCREEN_XSIZE 640\nSCREEN_YSIZE 480\n");
        const pid_t game = StartSoundGame(folder.Absolute().string(), r.audio);
        ASSERT_GT(game, 0);
        EXPECT_EQ(WaitForSoundGame(game, std::chrono::seconds(90)), 0);
        const std::string log = SoundGameLog(folder);
        const size_t yes = Occurrences(log, opened);
        const size_t no = Occurrences(log, missing);
        EXPECT_EQ(yes + no, 1u) << log;
        if (r.surelyOpens) {
            EXPECT_EQ(yes, 1u) << log;
        }
        // The level ran to the frame limit: the game ended as the program did.
        EXPECT_NE(log.find("EndGame wurde ausgef"), std::string::npos) << log;
        // With a device the nation's music started (its stream channel says so).
        if (yes == 1) {
            EXPECT_NE(log.find("MusicHandle"), std::string::npos) << log;
        }
    }
}
