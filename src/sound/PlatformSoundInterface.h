/*
 * Binds the abstract sound calls to one owned IAudioOutput and keeps the state around it: a table
 * from id to kind and handle, the listener vectors and the results of Init. Callers name sounds by
 * id and channels by number, while the library's handles stay in the private table. Without an
 * output the object can still be called; OpenStream then answers -1 and GetVolume 0.
 */
#pragma once
// The sound output on platform audio (OpenAL or the null back end): this system's one
// SoundInterface. It keeps the conversions between the game's side and the sound library's:
// volumes 0..1000 against 0..255, sample lengths in ms, heights of placed sounds scaled down.
#include <map>
#include <memory>

#include "platform/Audio.h"
#include "sound/SoundInterface.h"

class CPlatformSoundInterface : public SoundInterface {
public:
    CPlatformSoundInterface() = default;
    ~CPlatformSoundInterface() override;

    void SetPaused(int32_t channel, bool paused) override;
    void GetChannelCounts(int32_t& software, int32_t& hardware) const override;
    int32_t OpenStream(const std::string& file, bool loop) override;
    int32_t OpenMemoryStream(std::vector<uint8_t> buffer, bool loop) override;
    bool StopChannel(int32_t channel) override;
    int32_t GetFileLength(const std::string& file) override;
    int32_t GetLength(int32_t id) override;
    void PauseChannel(int32_t channel, bool paused) override;
    bool PlaySound3D(int32_t channel, int32_t id, const Vector3& position, const Vector3* velocity) override;
    void Update(int32_t elapsedMs) override;
    int32_t LoadSample(const uint8_t* data, size_t length, int32_t flags) override;
    int32_t LoadSample3D(const uint8_t* data, size_t length, int32_t flags, float minDistance, float maxDistance) override;
    bool FreeSound(int32_t id) override;
    bool SetListener(const Vector3& position, const Vector3* velocity, const Vector3& forward, const Vector3& up) override;
    bool IsPlaying(int32_t channel) const override;
    bool SetChannelPosition(int32_t channel, Vector3& position, const Vector3* velocity) override;
    int32_t GetVolume(int32_t channel) const override;
    bool SetVolume(int32_t channel, int32_t volume) override;
    int32_t GetStreamTime(int32_t id) override;
    bool SetStreamTime(int32_t id, int32_t ms) override;
    bool SetOutput(int32_t type) override;
    bool PlaySound(int32_t id, int32_t channel) override;
    void CloseSound(int32_t id) override;
    bool Init(int32_t rate, int32_t softwareChannels, int32_t flags, bool& hardware) override;
    bool SetDriver(int32_t number) override;
    bool GetDrivers(std::vector<SoundDriverInfo>& list) override;

    // The platform output (tests render or read its call log through it).
    IAudioOutput* GetAudioOutput() const { return m_Output.get(); }

    // The conversions, also for the tests.
    static int32_t ToLibraryVolume(int32_t volume);
    static int32_t FromLibraryVolume(int32_t volume);
    static int32_t SampleLengthMs(int32_t frames, int32_t outputRate);

private:
    // Decides which library calls a handle goes to: samples have their own play, free and length
    // calls, while both stream kinds share theirs.
    enum Kind { KIND_FILE_STREAM = 1, KIND_SAMPLE = 2, KIND_MEMORY_STREAM = 3 };
    struct Entry {
        Kind kind;
        int32_t handle;
    };
    const Entry* Find(int32_t id);
    int32_t Add(Kind kind, int32_t handle);
    int32_t LoadSampleMode(const uint8_t* data, size_t length, uint32_t mode);

    // Null until SetOutput succeeds, then kept until destruction; a caller of GetAudioOutput
    // borrows it and must not delete it.
    std::unique_ptr<IAudioOutput> m_Output;
    // An entry stands for a handle still to be released, so removal goes through FreeSound, which
    // gives the handle back before erasing.
    std::map<int32_t, Entry> m_Sounds;
    int32_t m_NextId = 1;
    bool m_OutputSet = false;
    Vector3 m_ListenerPosition;
    // Until SetListener is called, Update passes on a listener facing +z with +y up.
    Vector3 m_ListenerForward{0.0f, 0.0f, 1.0f};
    Vector3 m_ListenerUp{0.0f, 1.0f, 0.0f};
    // After a successful Init, true means that hardware was asked for and at least 4 hardware
    // channels were found.
    bool m_HardwareOn = false;
    int32_t m_SoftwareChannels = 0;
    int32_t m_HardwareChannels = 0;
};
