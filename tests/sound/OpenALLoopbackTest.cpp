// What OpenAL really renders, on its loopback device: a positional sound is heard on the side it
// lies, a sound beyond the audible limit is not played, and a stream runs on without a gap
// while its buffers are refilled.
#include "SoundTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sine waves go into an audio output whose device hands its mix back as floats instead of playing
// it, and the tests judge those samples by loudness and shape. The fixture opens the output, or
// skips the test where loopback is lacking. Time on such a device passes as frames are rendered,
// so each test sets up its sound first and then alternates updates or worker passes with
// rendering. The last test drops the fixture's output and goes through a sound manager instead.
constexpr int32_t kRate = 44100;

std::string SineWav(int32_t frames, double hz)
{
    std::vector<int16_t> pcm(size_t(frames), 0);
    // The amplitude of 20000 stays below the 16-bit limit of 32767, so the cast cannot overflow.
    for (int32_t i = 0; i < frames; ++i)
        pcm[size_t(i)] = int16_t(std::lround(20000.0 * std::sin(2.0 * 3.14159265358979 * hz * i / kRate)));
    const std::vector<uint8_t> wav = MakeWav(pcm, kRate, 1);
    return std::string(wav.begin(), wav.end());
}

struct Loudness {
    double left = 0.0;
    double right = 0.0;
};

// Sums the squares per side without dividing by the frame count, so results compare only between
// buffers of equal length. An empty buffer gives 0 for both sides.
Loudness Measure(const std::vector<float>& stereo)
{
    Loudness l;
    for (size_t i = 0; i + 1 < stereo.size(); i += 2) {
        l.left += double(stereo[i]) * stereo[i];
        l.right += double(stereo[i + 1]) * stereo[i + 1];
    }
    return l;
}

class OpenALLoopback : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip or a failed assertion in SetUp keeps the test body from running, so the tests can
        // use the output without checking it.
        if (!IsAudioLoopbackAvailable())
            GTEST_SKIP() << "OpenAL offers no ALC_SOFT_loopback here";
        out = CreateAudioOutput(AudioBackEnd::OpenALLoopback);
        ASSERT_TRUE(out->Init(kRate, 4)) << out->GetLastError();
    }
    std::vector<float> Render(int32_t frames)
    {
        std::vector<float> mix(size_t(frames) * 2);
        EXPECT_TRUE(out->RenderSamples(mix.data(), frames));
        return mix;
    }
    std::unique_ptr<IAudioOutput> out;
};

}  // namespace

TEST_F(OpenALLoopback, APositionalSoundIsLouderOnTheSideItLies)
{
    const std::string wav = SineWav(kRate, 440.0);
    const int32_t sample = out->LoadSample(reinterpret_cast<const uint8_t*>(wav.data()), wav.size(), 0);
    ASSERT_GT(sample, 0) << out->GetLastError();
    out->SetSampleMinMaxDistance(sample, 4.0f, 20.0f);
    // With up at +y, looking along +z with +x on the right is a left-handed frame, while OpenAL's
    // own is right-handed. The third row turns the listener, so a fixed swap of the sides would
    // not pass.
    struct Row {
        const char* name;
        AudioVector forward;
        float x;
        bool leftLouder;
    } rows[] = {
        {"looking along +z, the sound at -x is on the left", {0, 0, 1}, -5.0f, true},
        {"looking along +z, the sound at +x is on the right", {0, 0, 1}, 5.0f, false},
        {"turned round, the sound at -x is on the right", {0, 0, -1}, -5.0f, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        out->SetListener(AudioVector{}, r.forward, AudioVector{0, 1, 0});
        ASSERT_TRUE(out->PlaySample(0, sample, true));
        out->Set3DAttributes(0, AudioVector{r.x, 0.0f, 0.0f}, nullptr);
        out->SetVolume(0, 255);
        // Unpausing comes last, once place and volume are set, so the sound is not heard from a
        // stale position.
        out->SetPaused(0, false);
        // These 512 frames, about 12 ms, are thrown away to keep the onset out of the measurement.
        Render(512);
        const Loudness l = Measure(Render(4096));
        ASSERT_GT(l.left + l.right, 1.0);
        if (r.leftLouder)
            EXPECT_GT(l.left, 2.0 * l.right) << l.left << " against " << l.right;
        else
            EXPECT_GT(l.right, 2.0 * l.left) << l.right << " against " << l.left;
        out->StopChannel(0);
    }
}

TEST_F(OpenALLoopback, AStreamPlaysWithoutAGapAcrossItsBufferRefills)
{
    // Two seconds: many more frames than the queued buffers hold at once.
    const int32_t frames = 2 * kRate;
    // At 441 Hz one cycle is exactly 100 frames, so the wave has 882 whole cycles.
    const std::string wav = SineWav(frames, 441.0);
    const int32_t stream = out->OpenMemoryStream(std::vector<uint8_t>(wav.begin(), wav.end()), AUDIO_2D);
    ASSERT_GT(stream, 0) << out->GetLastError();
    EXPECT_EQ(out->GetStreamLengthMs(stream), 2000);
    out->SetVolume(0, 255);
    ASSERT_TRUE(out->PlayStream(0, stream));
    std::vector<float> left;
    // The worker's 10 ms passes, rendered in between.
    const int32_t step = kRate / 100;
    // The 20 extra steps add 200 ms after the wave, enough for the stream to run dry and report
    // that it has stopped.
    for (int32_t rendered = 0; rendered < frames + 20 * step; rendered += step) {
        out->Update(10);
        const std::vector<float> mix = Render(step);
        for (size_t i = 0; i < mix.size(); i += 2)
            left.push_back(mix[i]);
    }
    EXPECT_FALSE(out->IsPlaying(0));
    size_t first = 0;
    while (first < left.size() && left[first] == 0.0f)
        ++first;
    size_t last = left.size();
    while (last > first && left[last - 1] == 0.0f)
        --last;
    // If all samples were zero, both indexes would meet at the end and the test stops here.
    ASSERT_LT(first, last);
    float peak = 0.0f;
    for (size_t i = first; i < last; ++i)
        peak = std::max(peak, std::fabs(left[i]));
    // A 441 Hz sine crosses zero every 50 frames; a gap shows as a silent run or a jump.
    size_t longestSilence = 0, run = 0;
    float biggestStep = 0.0f;
    for (size_t i = first + 1; i < last; ++i) {
        // Near a crossing the sine moves about 6% of its peak per frame, so hardly more than one
        // sample falls under the 1% threshold. Three in a row are still allowed.
        run = std::fabs(left[i]) < peak * 0.01f ? run + 1 : 0;
        longestSilence = std::max(longestSilence, run);
        biggestStep = std::max(biggestStep, std::fabs(left[i] - left[i - 1]));
    }
    EXPECT_LE(longestSilence, 3u);
    // The steepest step of the sine is 2 * pi / 100, about 0.063 of the peak. The limit of 0.1
    // leaves room for that but catches a break in the wave.
    EXPECT_LT(biggestStep, peak * 0.1f) << "peak " << peak;
    // The tolerance is 441 frames, or one 10 ms step.
    EXPECT_NEAR(double(last - first), double(frames), frames * 0.005);
}

TEST_F(OpenALLoopback, TheManagerPlaysNothingBeyondTheAudibleLimit)
{
    out.reset();
    GameFolder folder("loopback_limit", false);
    folder.Write("data/sfx/tone.wav", SineWav(kRate / 2, 440.0));
    SetAudioBackEnd(AudioBackEnd::OpenALLoopback);
    CSoundManager manager;
    manager.SetWorkerThreadEnabled(false);
    ASSERT_TRUE(manager.SetOutput(-1));
    ASSERT_TRUE(manager.Init(-1, 0)) << manager.GetLastErrorText();
    manager.SetDistanceLimits(4.0f, 20.0f);
    IAudioOutput& device = *static_cast<CPlatformSoundInterface*>(manager.GetInterface())->GetAudioOutput();
    std::vector<float> mix(4096 * 2);
    // Positions count 128 units to one unit of the distance limit: 21 * 128 = 2688 lies beyond 20
    // * 128 = 2560, and 19 * 128 = 2432 lies within it.
    EXPECT_EQ(manager.PlayFileSound3D("data/sfx/tone.wav", 0, Vector3(21.0f * 128.0f, 0, 0), 1), -1);
    manager.WorkerPass(10);
    device.RenderSamples(mix.data(), 4096);
    EXPECT_EQ(Measure(mix).left + Measure(mix).right, 0.0);
    // The handle 1 also shows that the refused call used up none.
    EXPECT_EQ(manager.PlayFileSound3D("data/sfx/tone.wav", 0, Vector3(-19.0f * 128.0f, 0, 0), 1), 1);
    manager.WorkerPass(10);
    device.RenderSamples(mix.data(), 4096);
    const Loudness l = Measure(mix);
    EXPECT_GT(l.left, 2.0 * l.right);
    manager.Shutdown();
    // The back end is a global choice, so it is set back for tests that run later in the same
    // process.
    SetAudioBackEnd(AudioBackEnd::Null);
}
