// The sound output's conversions between the game's side and the sound library's, and its ids.
#include "SoundTestWorld.h"

#include <gtest/gtest.h>

// Checks the layer between the sound manager and the audio library directly: volume and length
// conversions, the handing out of ids, and the placing of a channel. The conversions are static
// and need no set-up. The other checks choose the null back end first, then call SetOutput and
// Init before they load or place anything.
TEST(SoundOutput, VolumesConvertToTheLibrarysRangeAndBack)
{
    struct Row {
        int32_t game;
        int32_t library;
    } rows[] = {{1000, 127}, {999, 127}, {1, 0}, {0, 0}, {500, 63}, {349, 44}, {2000, 255}};
    for (const Row& r : rows)
        EXPECT_EQ(CPlatformSoundInterface::ToLibraryVolume(r.game), r.library) << r.game;
    // The way back is not the inverse: 255 stands for 1000 here but for 2000 on the way out, so a
    // volume of 1000 goes out as 127 and returns as 498.
    struct Back {
        int32_t library;
        int32_t game;
    } back[] = {{127, 498}, {255, 1000}, {0, 0}, {1, 3}};
    for (const Back& b : back)
        EXPECT_EQ(CPlatformSoundInterface::FromLibraryVolume(b.library), b.game) << b.library;
}

TEST(SoundOutput, SampleLengthsComeFromTheOutputRate)
{
    // A rate of zero or less still gives a length: 22050 frames then count as 501 ms instead of
    // 500, which fits a rate of 44000.
    struct Row {
        int32_t frames;
        int32_t rate;
        int32_t ms;
    } rows[] = {{22050, 44100, 500}, {22050, 0, 501}, {22050, -5, 501}, {44100, 22050, 2000}, {0, 44100, 0}};
    for (const Row& r : rows)
        EXPECT_EQ(CPlatformSoundInterface::SampleLengthMs(r.frames, r.rate), r.ms) << r.frames << " at " << r.rate;

    // The same two results through a loaded sample, with the rate reported by the null back end.
    // Its settings are shared by the whole program, so each round puts the defaults back.
    for (int32_t rate : {44100, 0}) {
        SetAudioBackEnd(AudioBackEnd::Null);
        SetNullAudioSettings(NullAudioSettings{0, rate});
        CPlatformSoundInterface out;
        ASSERT_TRUE(out.SetOutput(0));
        bool hardware = false;
        ASSERT_TRUE(out.Init(44100, 32, 0, hardware));
        const std::string wav = ToneWav(22050);
        const int32_t id = out.LoadSample(reinterpret_cast<const uint8_t*>(wav.data()), wav.size(), 0);
        EXPECT_EQ(out.GetLength(id), rate == 0 ? 501 : 500);
        SetNullAudioSettings(NullAudioSettings{});
    }
}

TEST(SoundOutput, IdsStartAtOneAndAreNeverHandedOutTwice)
{
    SetAudioBackEnd(AudioBackEnd::Null);
    CPlatformSoundInterface out;
    ASSERT_TRUE(out.SetOutput(0));
    // Starts as true so that the check below proves Init wrote the answer.
    bool hardware = true;
    ASSERT_TRUE(out.Init(44100, 32, 0, hardware));
    EXPECT_FALSE(hardware);
    const std::string wav = ToneWav(100);
    const auto* bytes = reinterpret_cast<const uint8_t*>(wav.data());
    EXPECT_EQ(out.LoadSample(bytes, wav.size(), 0), 1);
    EXPECT_TRUE(out.FreeSound(1));
    EXPECT_EQ(out.LoadSample(bytes, wav.size(), 2), 2);
    EXPECT_FALSE(out.FreeSound(1));
    EXPECT_EQ(out.GetLastError(), "ID not found");
    // An unknown id and a loaded sample both answer 0, so only the error text tells them apart.
    EXPECT_EQ(out.GetStreamTime(77), 0);
    EXPECT_EQ(out.GetLastError(), "ID not found");
    EXPECT_FALSE(out.PlaySound(77, 0));
    // A sample has no stream time and takes one without effect.
    EXPECT_EQ(out.GetStreamTime(2), 0);
    EXPECT_TRUE(out.SetStreamTime(2, 500));
}

TEST(SoundOutput, APlacedSoundsHeightIsScaledDownInTheCallersVector)
{
    SetAudioBackEnd(AudioBackEnd::Null);
    CPlatformSoundInterface out;
    ASSERT_TRUE(out.SetOutput(0));
    bool hardware = false;
    ASSERT_TRUE(out.Init(44100, 32, 0, hardware));
    Vector3 position(128.0f, 64.0f, 256.0f);
    EXPECT_TRUE(out.SetChannelPosition(3, position, nullptr));
    // Only the height changes, 64 / 1000 = 0.064. Passing the same vector again would scale it a
    // second time.
    EXPECT_FLOAT_EQ(position.y, 0.064f);
    EXPECT_EQ(out.GetAudioOutput()->GetCallLog()->back(), "Set3D ch=3 128.000 0.064 256.000");
    EXPECT_TRUE(out.SetVolume(3, 1000));
    EXPECT_EQ(out.GetVolume(3), 498);
}
