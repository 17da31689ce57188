// The real program on the demo level with sound: it says once whether a sound device opened,
// plays the nation's music when one did, and runs its frames to the end either way.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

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
    REQUIRE_REAL_GAME_AND_ARCHIVE();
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
        LinkDemoData(folder.Absolute());
        folder.Write("Engine.ini", "LOG_FILE 1\nSCREEN_FORMAT 1\nSCREEN_XSIZE 640\nSCREEN_YSIZE 480\n");
        RealGameRun run = Undrawn({{"-level", "multiplayer/riverford"}, 60, {}});
        // No name: the default back end.
        if (*r.audio)
            run.env.emplace_back("KORVANTH_AUDIO", r.audio);
        else
            run.env.emplace_back("KORVANTH_AUDIO", std::nullopt);
        const pid_t game = StartRealGame(folder.Absolute(), run);
        ASSERT_GT(game, 0);
        EXPECT_EQ(WaitForRealGame(game, std::chrono::seconds(300)), 0);
        const std::string log = RealGameLog(folder.Absolute());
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
