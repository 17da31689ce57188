// The real program heard through the null back end's call log (KORVANTH_AUDIO_LOG): the start
// page plays the menu music and its buttons click; on the demo level the camera scrolled onto
// the river brings the river's ambience, a positional splash among it, the listener follows
// the camera, and the nation's music plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SoundSynth.h"
#include "platform/Audio.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// The logo sequence takes 7.5 s; a pass lasts at least 1/60 s.
constexpr int kHeardStartPage = 470;

std::vector<std::string> HeardCalls(const fs::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The frames of a synthesised demo sound, as the null back end logs them.
std::string HeardFrames(const std::string& file)
{
    static const std::vector<SynthSound> sounds = SynthesiseAll();
    for (const SynthSound& s : sounds)
        if (s.name == file)
            return "frames=" + std::to_string(s.samples.size());
    ADD_FAILURE() << file << " is no demo sound";
    return "?";
}

size_t HeardCount(const std::vector<std::string>& calls, const std::string& part)
{
    size_t n = 0;
    for (const std::string& line : calls)
        n += line.find(part) != std::string::npos ? 1 : 0;
    return n;
}

class SoundEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_REAL_GAME_AND_ARCHIVE();
        LinkDemoData(m_Folder.Absolute());
        m_Folder.Write("Engine.ini", "LOG_FILE 1\nSCREEN_FORMAT 1\nSCREEN_XSIZE 640\nSCREEN_YSIZE 480\n");
    }
    std::vector<std::string> Run(const std::vector<std::string>& args, const std::string& script, int frames)
    {
        const fs::path log = m_Folder.Absolute() / "audio.log";
        RealGameRun run{args, frames, {{"KORVANTH_AUDIO", "null"}, {"KORVANTH_AUDIO_LOG", log.string()}}};
        EXPECT_EQ(RunRealGameScript(m_Folder.Absolute(), script, run, std::chrono::seconds(600)), 0);
        return HeardCalls(log);
    }

    ScratchFolder m_Folder{"sound_heard"};
};

}  // namespace

TEST_F(SoundEndToEnd, TheStartPagePlaysTheMenuMusicAndItsButtonsClick)
{
    // The single-player button; without a profile it leads to the profile page.
    const std::string script = std::to_string(kHeardStartPage + 10) + " click left 320 180\n";
    const std::vector<std::string> calls = Run({}, script, kHeardStartPage + 60);
    ASSERT_FALSE(calls.empty()) << "nothing was written to the call log";
    // The menu's own tune, looping, played on a channel and faded in from silence.
    const std::string music = "loop=1 " + HeardFrames("music_menu.wav");
    ASSERT_EQ(HeardCount(calls, music), 1u);
    EXPECT_GE(HeardCount(calls, "PlayStream"), 1u);
    size_t at = 0;
    while (at < calls.size() && calls[at].find(music) == std::string::npos)
        ++at;
    // Only the music's own channel counts: the start sets its full volume, the fade then drops
    // it to silence and raises it step by step; samples played meanwhile have channels of their own.
    // The sound thread may already fade the tune out as the program ends, so the fade-in is read
    // until it reaches the full volume.
    int musicChannel = -1;
    for (size_t i = at; i < calls.size() && musicChannel < 0; ++i)
        if (std::sscanf(calls[i].c_str(), "PlayStream ch=%d", &musicChannel) != 1)
            musicChannel = -1;
    ASSERT_GE(musicChannel, 0) << "the tune was opened but never played";
    int full = -1;
    std::vector<int> volumes;
    for (size_t i = at; i < calls.size(); ++i) {
        int channel = 0, volume = 0;
        if (std::sscanf(calls[i].c_str(), "SetVolume ch=%d %d", &channel, &volume) != 2 || channel != musicChannel)
            continue;
        if (full < 0)
            full = volume;
        else if (volume == 0 || !volumes.empty())
            volumes.push_back(volume);
        if (!volumes.empty() && volume >= full)
            break;
    }
    ASSERT_GT(full, 0) << "the tune starts at its group's volume";
    ASSERT_GT(volumes.size(), 10u) << "the fade starts from silence over many frames";
    std::string heard;
    for (int v : volumes)
        heard += " " + std::to_string(v);
    EXPECT_TRUE(std::is_sorted(volumes.begin(), volumes.end())) << "the music fades in:" << heard;
    EXPECT_EQ(volumes.front(), 0) << heard;
    EXPECT_EQ(volumes.back(), full) << "the fade ends at the full volume:" << heard;
    // The click, and the pages' opening and closing sounds, are 2D samples.
    EXPECT_EQ(HeardCount(calls, HeardFrames("click.wav") + " mode=" + std::to_string(AUDIO_2D)), 1u);
    EXPECT_GE(HeardCount(calls, HeardFrames("menu_open.wav")), 1u);
    EXPECT_GE(HeardCount(calls, "PlaySample"), 2u);
    EXPECT_EQ(HeardCount(calls, "Set3D"), 0u) << "the menus play nothing positional";
}

TEST_F(SoundEndToEnd, TheRiverIsHeardWhereTheCameraLooks)
{
    // The camera starts over the western camp, far from the river; scrolling east brings it
    // over the water.
    const std::vector<std::string> calls =
        Run({"-level", "multiplayer/riverford"}, "20 keydown Right\n200 keyup Right\n", 300);
    ASSERT_FALSE(calls.empty()) << "nothing was written to the call log";
    // The nation's music plays from the start.
    EXPECT_GE(HeardCount(calls, "OpenStream"), 1u);
    EXPECT_GE(HeardCount(calls, HeardFrames("music_loop.wav")), 1u);
    // The river's loop without a position, its splashes with one.
    EXPECT_EQ(HeardCount(calls, HeardFrames("river_loop.wav") + " mode=" + std::to_string(AUDIO_2D | AUDIO_LOOP)),
              1u);
    ASSERT_GE(HeardCount(calls, "Set3D"), 1u);
    float firstX = -1.0f, lastX = -1.0f;
    for (const std::string& line : calls) {
        float x = 0, y = 0, z = 0;
        int channel = 0;
        if (std::sscanf(line.c_str(), "Set3D ch=%d %f %f %f", &channel, &x, &y, &z) == 4) {
            // Sound units (world / 128) on the ground, near the river (cells 58 to 70).
            EXPECT_EQ(y, 0.0f) << line;
            EXPECT_GE(x, 58.0f) << line;
            EXPECT_LE(x, 70.0f) << line;
        }
        if (std::sscanf(line.c_str(), "Listener %f %f %f", &x, &y, &z) == 3 && (x != 0.0f || z != 0.0f)) {
            if (firstX < 0.0f)
                firstX = x;
            lastX = x;
        }
    }
    EXPECT_LT(firstX, 40.0f) << "the listener starts over the western camp";
    EXPECT_GT(lastX, firstX + 20.0f) << "the listener followed the camera east";
}
