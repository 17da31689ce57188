// The sound manager on the null back end: failures before initialisation, the audible limit,
// the sample cache, volumes and their groups, fades, the listener and sound ids.
#include "SoundTestWorld.h"

#include <gtest/gtest.h>

namespace {

// Runs a real sound manager on the null back end and checks it through return values, its error
// text and the back end's call log. Apart from the first test, which uses a bare manager, the
// tests build a SoundTestWorld with short tones of known length. No sound thread runs there, so
// time passes only when a test calls WorkerPass with milliseconds, and fades, sound ends and
// listener updates are looked for after such calls. Expected volumes are written on the game's
// scale and converted to the library's before they are compared with the log.
int32_t LibraryVolume(int32_t volume) { return CPlatformSoundInterface::ToLibraryVolume(volume); }

// Builds the line the log should hold for a volume on the game's scale: 349 on channel 0 becomes
// "SetVolume ch=0 44". The conversion rounds down, so neighbouring volumes such as 999 and 1000
// give the same line.
std::string VolumeLine(int32_t channel, int32_t volume)
{
    return "SetVolume ch=" + std::to_string(channel) + " " + std::to_string(LibraryVolume(volume));
}

// Matches a whole line anywhere in the log, so it says nothing about order. Where order counts,
// the tests look at Log().back() or at the lines added since a noted size.
bool LogHas(const SoundTestWorld& w, const std::string& line)
{
    return std::find(w.Log().begin(), w.Log().end(), line) != w.Log().end();
}

}  // namespace

TEST(SoundManager, BeforeTheSettingsAreLoadedEveryPlayFails)
{
    CSoundManager manager;
    EXPECT_EQ(manager.PlayEventSound("SFX_KLICK", 20, 1, false), -1);
    EXPECT_EQ(manager.GetLastErrorText(), "SoundSystem nicht initalisiert");
    EXPECT_EQ(manager.PlayFileSound3D("data/sfx/s0.wav", 1, Vector3(), 1), -1);
    EXPECT_EQ(manager.PlayMusicStream("data/sfx/long.wav", 6, 0, false), -1);
    // SetListener writes to its first argument, so the eye has to be a named variable.
    Vector3 eye(1, 2, 3);
    EXPECT_FALSE(manager.SetListener(eye, Vector3()));
    // Without a channel table a volume is not even stored.
    manager.SetVolume(0, 10);
    EXPECT_EQ(manager.GetVolume(0), 349);
    EXPECT_EQ(manager.GetVolume(1), 599);
    EXPECT_EQ(manager.GetVolume(2), 799);
    EXPECT_EQ(manager.GetVolume(3), 1998);
    std::string usage;
    manager.GetChannelUsageText(usage, false);
    EXPECT_EQ(usage, "Channels used 0+0/0+0");
    // The text still holds the line from the call before, so this also shows that the call
    // replaces what it is given.
    manager.GetChannelUsageText(usage, true);
    EXPECT_EQ(usage, "");
}

TEST(SoundManager, APositionalSoundAtTheAudibleLimitPlaysAndOneBeyondDoesNot)
{
    // The test world sets the far limit to 20 sound units, and one unit is 128 world units, so the
    // limit lies at 20 x 128 = 2560. The listener has not been moved, and distances count from the
    // origin over x and z: (-2000, 1500) is 2500 away and plays, (-2000, 1700) is about 2625 away
    // and does not.
    SoundTestWorld w("sound_limit");
    struct Row {
        Vector3 world;
        int32_t result;
    } rows[] = {
        {Vector3(2560.0f, 0.0f, 0.0f), 1},
        {Vector3(2561.0f, 0.0f, 0.0f), -1},
        // The height is not part of the distance.
        {Vector3(0.0f, 50000.0f, 2560.0f), 1},
        {Vector3(-2000.0f, -900.0f, 1500.0f), 1},
        {Vector3(-2000.0f, 0.0f, 1700.0f), -1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(w.manager.PlayFileSound3D("data/sfx/s0.wav", 0, r.world, 1), r.result)
            << r.world.x << " " << r.world.y << " " << r.world.z;
}

TEST(SoundManager, AFileKeepsTheSampleItWasFirstLoadedAs)
{
    SoundTestWorld w("sound_cache");
    EXPECT_GT(w.manager.PlayFileSound("data/sfx/s0.wav", 0, 1, false), 0);
    EXPECT_EQ(w.manager.PlayFileSound3D("data/sfx/s0.wav", 0, Vector3(128.0f, 0.0f, 0.0f), 1), 1);
    EXPECT_EQ(w.CountLog("LoadSample"), 1u);
    // The 2D sample's mode stays: no min and max distance were ever set.
    EXPECT_EQ(w.CountLog("SetMinMax"), 0u);
    // Two channels play at once but share the one loaded sample.
    EXPECT_EQ(w.manager.GetChannelObject(0)->GetSampleId(), w.manager.GetChannelObject(1)->GetSampleId());
}

TEST(SoundManager, AMissingFileFailsWithItsReasonAndIsLoggedOnce)
{
    SoundTestWorld w("sound_missing");
    LogCapture log;
    EXPECT_EQ(w.manager.PlayFileSound("data/sfx/none.wav", 0, 1, false), -1);
    // The literal is split after \xF6 because a hex escape takes in every hex digit that follows,
    // and the two letters f would become part of it.
    EXPECT_EQ(w.manager.GetLastErrorText(), "Sound data/sfx/none.wav konnte nicht ge\xF6" "ffnet werden");
    EXPECT_EQ(w.manager.PlayFileSound("data/sfx/none.wav", 0, 1, false), -1);
    EXPECT_EQ(log.Count(LOG_WARNING), 1u) << log.All();
    // This file exists, so the failure comes from loading its contents and carries a different
    // text from that of a missing file.
    w.folder.Write("data/sfx/bad.wav", "RIFF....WAVEfmt not a sound");
    EXPECT_EQ(w.manager.PlayFileSound("data/sfx/bad.wav", 0, 1, false), -1);
    EXPECT_EQ(w.manager.GetLastErrorText(), "error loading sample");
}

TEST(SoundManager, SoundIdsCountFromOneAndThePositionalOperationsAnswerOne)
{
    SoundTestWorld w("sound_ids");
    EXPECT_EQ(w.manager.PlayFileSound("data/sfx/s0.wav", 0, 1, false), 1);
    // The positional call answers 1 for success, not an id, yet it uses up id 2: the next 2D sound
    // gets 3. Its answer must therefore not be used as a sound id.
    EXPECT_EQ(w.manager.PlayFileSound3D("data/sfx/s1.wav", 0, Vector3(128.0f, 0, 0), 1), 1);
    EXPECT_EQ(w.manager.PlayFileSound("data/sfx/s2.wav", 0, 1, false), 3);
    EXPECT_TRUE(w.manager.IsSoundPlaying(3));
    EXPECT_EQ(w.manager.GetSoundLength(3), 300);
    EXPECT_TRUE(w.manager.StopSound(3));
    // The first stop already took the id out of the channel list, so a second one finds nothing
    // and fails.
    EXPECT_FALSE(w.manager.StopSound(3));
    EXPECT_EQ(w.manager.GetLastErrorText(), "id not found in channellist");
    EXPECT_FALSE(w.manager.FadeIn(99, 100, 0));
    EXPECT_EQ(w.manager.GetLastErrorText(), "SoundId not found in channellist");
}

TEST(SoundManager, ChannelVolumesFollowOffsetScaleAndGroup)
{
    SoundTestWorld w("sound_volumes");
    const int32_t id = w.manager.PlayFileSound("data/sfx/long.wav", 0, SOUND_GROUP_EFFECTS, false);
    // (0 + 1000) x 1000 / 1000 x 599 / 1000.
    EXPECT_TRUE(LogHas(w, VolumeLine(0, 599)));
    EXPECT_TRUE(w.manager.SetSoundVolumeScale(id, 300));
    // 1000 x 300 / 1000 x 599 / 1000 is 179.7, cut to 179.
    EXPECT_EQ(w.Log().back(), VolumeLine(0, 179));
    // A file played at a position has the factor 1000: the group's volume as it is.
    EXPECT_EQ(w.manager.PlayFileSound3D("data/sfx/s1.wav", 0, Vector3(128.0f, 0, 0), SOUND_GROUP_EFFECTS), 1);
    EXPECT_TRUE(LogHas(w, VolumeLine(1, 599)));
    const int32_t music = w.manager.PlayMusicStream("data/sfx/long.wav", 6, 0, false);
    ASSERT_GT(music, 0);
    EXPECT_EQ(w.Log().back(), VolumeLine(2, 349));
    // A group change reaches the positional and the music channel, not the 2D one.
    const size_t before = w.Log().size();
    w.manager.SetVolume(SOUND_GROUP_EFFECTS, 800);
    w.manager.SetVolume(SOUND_GROUP_MUSIC, 500);
    const std::vector<std::string> after(w.Log().begin() + long(before), w.Log().end());
    EXPECT_EQ(after, (std::vector<std::string>{VolumeLine(1, 800), VolumeLine(2, 500)}));
    EXPECT_EQ(w.manager.GetVolume(SOUND_GROUP_EFFECTS), 800);
}

TEST(SoundManager, MusicFadesInOverItsTimeAndFadesOutToItsRelease)
{
    SoundTestWorld w("sound_fades");
    const int32_t id = w.manager.PlayMusicStream("data/sfx/long.wav", 6, 0, false);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(w.manager.FadeIn(id, 2000, SOUND_GROUP_MUSIC));
    // FadeIn silences the channel at once, without waiting for the worker.
    EXPECT_EQ(w.Log().back(), VolumeLine(0, 0));
    w.manager.WorkerPass(1000);
    // After 1000 of 2000 ms the volume is half of 349, cut from 174.5 to 174.
    EXPECT_TRUE(LogHas(w, VolumeLine(0, 174)));
    // A fading channel does not take a group change.
    const size_t before = w.Log().size();
    w.manager.SetVolume(SOUND_GROUP_MUSIC, 900);
    EXPECT_EQ(w.Log().size(), before);
    w.manager.WorkerPass(1000);
    // The fade still ends at 349, the group's volume when it began, not at the 900 set meanwhile.
    EXPECT_TRUE(LogHas(w, VolumeLine(0, 349)));
    EXPECT_EQ(w.manager.GetStreamTime(id), 2000);

    ASSERT_TRUE(w.manager.FadeOut(id, 500, true));
    w.manager.WorkerPass(250);
    EXPECT_TRUE(w.manager.IsSoundPlaying(id));
    // The second 250 ms complete the 500 ms fade, and the same pass closes the stream and empties
    // the channel.
    w.manager.WorkerPass(250);
    EXPECT_EQ(w.manager.GetChannelObject(0), nullptr);
    EXPECT_FALSE(w.manager.IsSoundPlaying(id));
    EXPECT_EQ(w.CountLog("CloseStream"), 1u);
}

TEST(SoundManager, ASoundThatEndedIsReleasedByTheWorker)
{
    SoundTestWorld w("sound_end");
    const int32_t id = w.manager.PlayFileSound("data/sfx/s0.wav", 0, 1, false);
    w.manager.WorkerPass(90);
    EXPECT_TRUE(w.manager.IsSoundPlaying(id));
    // The sample lasts 100 ms, so 90 + 10 ms bring it exactly to its end. The worker gets one more
    // pass before the channel is expected to be empty.
    w.manager.WorkerPass(10);
    EXPECT_FALSE(w.manager.IsSoundPlaying(id));
    w.manager.WorkerPass(10);
    EXPECT_EQ(w.manager.GetChannelObject(0), nullptr);
    const int32_t loop = w.manager.PlayFileSound("data/sfx/s1.wav", 0, 1, true);
    // The looped sample is only 200 ms long, so it has come round many times and must still hold
    // its channel.
    w.manager.WorkerPass(5000);
    EXPECT_TRUE(w.manager.IsSoundPlaying(loop));
}

TEST(SoundManager, TheListenerStandsAtTheTargetAndTurnsWithTheView)
{
    SoundTestWorld w("sound_listener");
    Vector3 eye(1280.0f, 900.0f, 0.0f);
    ASSERT_TRUE(w.manager.SetListener(eye, Vector3(1280.0f, 0.0f, 1280.0f)));
    // The caller's eye is flattened to the ground, which keeps the view direction level: from
    // (1280, 0, 0) to (1280, 0, 1280) it is (0, 0, 1).
    EXPECT_EQ(eye.y, 0.0f);
    const Vector3 at = w.manager.GetListenerPosition();
    // The position is the target's, not the eye's, in sound units: 1280 / 128 = 10.
    EXPECT_EQ(at.x, 10.0f);
    EXPECT_EQ(at.y, 0.0f);
    EXPECT_EQ(at.z, 10.0f);
    w.manager.WorkerPass(10);
    EXPECT_TRUE(LogHas(w, "Listener 10.000 0.000 10.000 fwd 0.000 0.000 1.000 up 0 1 0"));
    w.manager.SetRevertChannels(true);
    Vector3 again(1280.0f, 900.0f, 0.0f);
    w.manager.SetListener(again, Vector3(1280.0f, 0.0f, 1280.0f));
    w.manager.WorkerPass(10);
    // Swapped channels show as an up vector pointing down, which exchanges the listener's left and
    // right.
    EXPECT_EQ(w.CountLog("up 0 -1 0"), 1u);
}

TEST(SoundManager, SpeechPlaysLouderThanItsGroupAndReportsItsLength)
{
    SoundTestWorld w("sound_speech");
    int32_t length = 0;
    const int32_t id = w.manager.PlaySpeechStream("data/sfx/s3.wav", 41, &length, SOUND_GROUP_SPEECH);
    ASSERT_GT(id, 0);
    EXPECT_EQ(length, 400);
    // Offset 1000 doubles the group's 799.
    EXPECT_EQ(w.Log().back(), VolumeLine(0, 1598));
    EXPECT_EQ(w.manager.PlaySpeechStream("data/sfx/none.wav", 41, &length, 2), -1);
    // A failed call overwrites the 400 left by the successful one, whereas GetFileLength answers 0
    // for a missing file.
    EXPECT_EQ(length, -1);
    EXPECT_EQ(w.manager.GetLastErrorText(), "Filedata/sfx/none.wav doest not exist");
    EXPECT_EQ(w.manager.GetFileLength("data/sfx/long.wav"), 10000);
    EXPECT_EQ(w.manager.GetFileLength("data/sfx/none.wav"), 0);
}
