#pragma once
// Platform audio: the sound library under the game's sound interface. Its semantics are those
// of a classic channel-based sound library, so the layer above maps one call to one call:
//
// Conventions:
// - Channels are numbers chosen by the caller: 0 .. software-1 are mixed in software, the
//   hardware channels follow (the OpenAL back end reports none). A channel plays one sample or
//   one stream at a time; playing something new on it replaces what played there.
// - Samples and streams get handles of this layer, > 0, never reused; -1 is failure, and
//   GetLastError says why.
// - Coordinates are left-handed (x right, y up, z into the screen), as the game's world; the
//   OpenAL back end turns them for its right-handed space. A positional sound is louder
//   towards the listener's side it lies on, attenuates with inverse distance from the
//   sample's min distance on and stops attenuating at its max distance.
// - Volumes are 0..255 per channel; 255 is the sample's own level.
// - Sample lengths are in sample frames at the sample's own rate; stream times in ms.
//
// Threads: no lock of its own. The sound manager calls it only under its lock, from the main
// thread and from its worker, whose Update refills the streams' queued buffers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AudioVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Mode bits of samples and streams.
inline constexpr uint32_t AUDIO_LOOP = 1;
// Not positional: plays at the listener, both sides alike.
inline constexpr uint32_t AUDIO_2D = 2;
inline constexpr uint32_t AUDIO_HW3D = 4;

struct AudioDriverInfo {
    int32_t number = 0;
    std::string name;
    std::string capabilities;
};

enum class AudioBackEnd {
    OpenAL,
    // OpenAL's loopback device: nothing is heard, the caller renders the mix (tests).
    OpenALLoopback,
    // Keeps the state on a virtual clock and logs every call.
    Null,
};

class IAudioOutput {
public:
    virtual ~IAudioOutput() = default;

    virtual bool GetDrivers(std::vector<AudioDriverInfo>& out) = 0;
    virtual bool SetDriver(int32_t number) = 0;
    // Opens the device; false with the reason in GetLastError when there is none.
    virtual bool Init(int32_t rate, int32_t softwareChannels) = 0;
    virtual int32_t GetNumHardwareChannels() const = 0;
    virtual int32_t GetOutputRate() const = 0;
    virtual const std::string& GetLastError() const = 0;

    // The bytes of a WAV, Ogg or other file libsndfile reads; the layer keeps its own copy.
    virtual int32_t LoadSample(const uint8_t* data, size_t size, uint32_t mode) = 0;
    virtual bool SetSampleMinMaxDistance(int32_t sample, float minDistance, float maxDistance) = 0;
    virtual int32_t GetSampleLength(int32_t sample) const = 0;
    virtual void FreeSample(int32_t sample) = 0;

    // A stream reads its file while it plays: offset and size name the bytes inside a
    // container file (size -1: to the end).
    virtual int32_t OpenStream(const std::string& path, int64_t offset, int64_t size, uint32_t mode) = 0;
    virtual int32_t OpenMemoryStream(std::vector<uint8_t> data, uint32_t mode) = 0;
    virtual int32_t GetStreamLengthMs(int32_t stream) const = 0;
    virtual int32_t GetStreamTimeMs(int32_t stream) const = 0;
    virtual bool SetStreamTimeMs(int32_t stream, int32_t ms) = 0;
    virtual void CloseStream(int32_t stream) = 0;

    // A sample starts paused when asked, so its volume and place can be set first.
    virtual bool PlaySample(int32_t channel, int32_t sample, bool paused) = 0;
    virtual bool PlayStream(int32_t channel, int32_t stream) = 0;
    virtual bool StopChannel(int32_t channel) = 0;
    // Paused counts as playing.
    virtual bool IsPlaying(int32_t channel) const = 0;
    virtual bool SetPaused(int32_t channel, bool paused) = 0;
    virtual bool SetVolume(int32_t channel, int32_t volume) = 0;
    virtual int32_t GetVolume(int32_t channel) const = 0;
    virtual bool Set3DAttributes(int32_t channel, const AudioVector& position, const AudioVector* velocity) = 0;
    virtual void SetListener(const AudioVector& position, const AudioVector& forward, const AudioVector& up) = 0;

    // Refills streams, notes ended channels and advances the null back end's clock.
    virtual void Update(int32_t elapsedMs) = 0;

    // The loopback device's mix: interleaved stereo floats. False on other devices.
    virtual bool RenderSamples(float* stereo, int32_t frames)
    {
        (void)stereo;
        (void)frames;
        return false;
    }
    // The null back end's record of calls, one line each; none elsewhere.
    virtual const std::vector<std::string>* GetCallLog() const { return nullptr; }
};

// The back end new outputs use: the environment's KORVANTH_AUDIO ("null", "openal",
// "loopback") until a caller chooses.
void SetAudioBackEnd(AudioBackEnd backEnd);
AudioBackEnd GetAudioBackEnd();
std::unique_ptr<IAudioOutput> CreateAudioOutput();
std::unique_ptr<IAudioOutput> CreateAudioOutput(AudioBackEnd backEnd);
// What the null back end reports (tests): its hardware channels and an output rate that
// overrides the one Init asked for (-1: that one).
struct NullAudioSettings {
    int32_t hardwareChannels = 0;
    int32_t outputRate = -1;
};
void SetNullAudioSettings(const NullAudioSettings& settings);
// Whether OpenAL offers its loopback device here.
bool IsAudioLoopbackAvailable();
