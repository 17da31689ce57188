#pragma once
// A sound manager of its own on the null back end, its worker driven by the test (no thread),
// with synthesised samples as loose files of a scratch game folder.
#include <functional>
#include <string>
#include <vector>

#include "WavWriter.h"
#include "platform/Audio.h"
#include "sound/PlatformSoundInterface.h"
#include "sound/SoundManager.h"
#include "support/GameFolder.h"
#include "support/LogCapture.h"

// A mono tone of the given length, as a WAV file's bytes.
inline std::string ToneWav(int32_t frames, int32_t rate = 44100, int32_t channels = 1)
{
    std::vector<int16_t> pcm(size_t(frames * channels));
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t((i % 100) * 300 - 15000);
    const std::vector<uint8_t> wav = MakeWav(pcm, rate, channels);
    return std::string(wav.begin(), wav.end());
}

class SoundTestWorld {
public:
    // With the demo data the folder is the game's (the source tree's data/ and the built
    // archive); otherwise small samples of known lengths: s0 100 ms .. s5 600 ms, long 10 s.
    enum Data { FIXTURES, DEMO_DATA };
    explicit SoundTestWorld(const std::string& name, int32_t hardwareChannels = 0, Data data = FIXTURES)
        : folder(name, data == DEMO_DATA)
    {
        SetAudioBackEnd(AudioBackEnd::Null);
        SetNullAudioSettings(NullAudioSettings{hardwareChannels, -1});
        if (data == FIXTURES) {
            for (int i = 0; i < 6; ++i)
                folder.Write("data/sfx/s" + std::to_string(i) + ".wav", ToneWav(4410 * (i + 1)));
            folder.Write("data/sfx/long.wav", ToneWav(44100 * 10));
        }
        manager.SetWorkerThreadEnabled(false);
        manager.SetOutput(-1);
        manager.Init(-1, hardwareChannels > 0 ? 1 : 0);
        manager.SetDistanceLimits(4.0f, 20.0f);
    }
    ~SoundTestWorld()
    {
        manager.Shutdown();
        SetNullAudioSettings(NullAudioSettings{});
    }

    IAudioOutput& Output() const
    {
        return *static_cast<CPlatformSoundInterface*>(manager.GetInterface())->GetAudioOutput();
    }
    const std::vector<std::string>& Log() const { return *Output().GetCallLog(); }
    size_t CountLog(const std::string& part) const
    {
        size_t n = 0;
        for (const std::string& line : Log())
            n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

    GameFolder folder;
    CSoundManager manager;
};
